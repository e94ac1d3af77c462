// The spreadsheet reading, on both sides of the reader program's pipe:
// - an input that begins as a reply of the reader program ("MWPL") goes to
//   the decoder of the importing program, in pieces whose sizes the input's
//   last byte chooses;
// - an input that begins as an OLE2 file is read as ".xls" by the reading
//   code itself, in this process, and once through the reader program, as
//   the programs do (a fault there must come back as our error);
// - any other is read as ".xlsx" and as ".ods" by the reading code itself,
//   in this process, behind the zip check, as the reader program does.
// Every cell handed on is checked: in the sheet, in order, a finite number
// (a time of day within its day) or a non-empty UTF-8 text, inside the cap.
#include "Fuzz.h"

#include "LeitorPlanilha.h"
#include "PacoteZip.h"
#include "QuadrosPlanilha.h"
#include "merrowin/Planilha.h"
#include "merrowin/Texto.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

namespace qp = quadros_planilha;

void LerPeloLeitor(const QString& nome, const QByteArray& bytes)
{
    const QString arquivo = fuzz::Gravar(nome, bytes);
    TPlanilha p;
    if (!fuzz::SoNossas([&] { p.Ler(arquivo); }))
        return;
    fuzz::Verificar(p.Linhas() >= 0 && p.Colunas() >= 0, QStringLiteral("a negative used range"));
    for (int l = 1; l <= p.Linhas() && l <= 300; ++l)
        for (int c = 1; c <= p.Colunas() && c <= 60; ++c) {
            const TCelulaPlanilha& celula = p.Celula(l, c);
            if (celula.Tipo == TTipoCelulaPlanilha::Data || celula.Tipo == TTipoCelulaPlanilha::Hora)
                (void)TPlanilha::TextoData(celula.Valor);
            (void)p.TextoPonto(l, c);
        }
}

void LerAqui(leitor_planilha::TFormato formato, const QString& nome, const QByteArray& bytes)
{
    const QString arquivo = fuzz::Gravar(nome, bytes);
    std::uint32_t ultimaLinha = 0, ultimaColuna = 0, maiorColuna = 0;
    std::int64_t celulas = 0;
    auto destino = [&](std::uint32_t l, std::uint32_t c, qp::TTipoValor tipo, double v, std::string_view t) {
        fuzz::Verificar(l >= 1 && l <= qp::MaximoLinhas && c >= 1 && c <= qp::MaximoColunas,
                        QStringLiteral("a cell outside the sheet"));
        fuzz::Verificar(l > ultimaLinha || (l == ultimaLinha && c > ultimaColuna),
                        QStringLiteral("cells out of order"));
        fuzz::Verificar(++celulas <= qp::MaximoCelulas, QStringLiteral("more cells than the cap"));
        if (tipo == qp::TTipoValor::Texto)
            fuzz::Verificar(!t.empty() && t.size() <= qp::MaximoTextoCelula &&
                                QString::fromUtf8(t.data(), qsizetype(t.size())).toUtf8() ==
                                    QByteArray(t.data(), qsizetype(t.size())),
                            QStringLiteral("an empty, oversized or non-UTF-8 text"));
        else
            fuzz::Verificar(std::isfinite(v) && t.empty(), QStringLiteral("a non-finite number"));
        if (tipo == qp::TTipoValor::Hora)
            fuzz::Verificar(v >= 0 && v < 1, QStringLiteral("a time of day outside its day"));
        ultimaLinha = l;
        ultimaColuna = c;
        maiorColuna = std::max(maiorColuna, c);
    };
    leitor_planilha::TArea area;
    try {
        const TArquivoAberto aberto(arquivo);
        if (formato != leitor_planilha::TFormato::Xls)
            VerificarPacoteZip(arquivo, aberto.Descritor());
        area = leitor_planilha::Ler(formato, aberto.Descritor(), destino);
    } catch (const Exception&) {
        return;
    } catch (const leitor_planilha::TErroLeitura&) {
        return;
    }
    // The used range is the cells' own, whatever its size.
    fuzz::Verificar(area.Linhas == ultimaLinha && area.Colunas == maiorColuna,
                    QStringLiteral("a used range other than the cells'"));
}

void Decodificar(const QByteArray& bytes)
{
    const std::size_t passo = bytes.isEmpty() ? 1 : std::size_t(static_cast<unsigned char>(bytes.back())) + 1;
    int ultimaLinha = 0, ultimaColuna = 0;
    std::int64_t celulas = 0;
    qp::TDecodificadorQuadros d([&](int l, int c, qp::TTipoValor tipo, double v, QString t) {
        fuzz::Verificar(l >= 1 && l <= int(qp::MaximoLinhas) && c >= 1 && c <= int(qp::MaximoColunas),
                        QStringLiteral("a decoded cell outside the sheet"));
        fuzz::Verificar(l > ultimaLinha || (l == ultimaLinha && c > ultimaColuna),
                        QStringLiteral("decoded cells out of order"));
        fuzz::Verificar(++celulas <= qp::MaximoCelulas, QStringLiteral("a decoded cell past the cap"));
        fuzz::Verificar(tipo == qp::TTipoValor::Texto ? !t.isEmpty() : (std::isfinite(v) && t.isEmpty()),
                        QStringLiteral("a decoded cell of the wrong form"));
        ultimaLinha = l;
        ultimaColuna = c;
    });
    for (qsizetype i = 0; i < bytes.size(); i += qsizetype(passo))
        d.Acrescentar(bytes.constData() + i, std::size_t(std::min<qsizetype>(qsizetype(passo), bytes.size() - i)));
    d.Terminar();
    using TEstado = qp::TDecodificadorQuadros::TEstado;
    fuzz::Verificar(d.Estado() != TEstado::Lendo, QStringLiteral("a reply neither finished nor refused"));
    fuzz::Verificar(d.Estado() == TEstado::Fim || !d.Motivo().isEmpty(), QStringLiteral("a refusal without a reason"));
    if (d.Estado() == TEstado::Fim)
        fuzz::Verificar(d.Linhas() >= ultimaLinha && d.Colunas() >= 0, QStringLiteral("a range short of the cells"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    if (bytes.startsWith(QByteArray("MWPL"))) {
        Decodificar(bytes);
    } else if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
        LerAqui(leitor_planilha::TFormato::Xls, QStringLiteral("e.xls"), bytes);
        LerPeloLeitor(QStringLiteral("e.xls"), bytes);
    } else {
        LerAqui(leitor_planilha::TFormato::Xlsx, QStringLiteral("e.xlsx"), bytes);
        LerAqui(leitor_planilha::TFormato::Ods, QStringLiteral("e.ods"), bytes);
    }
    return 0;
}
