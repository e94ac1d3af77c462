// The spreadsheet reader of the imports: an input that begins as an OLE2
// file is read as ".xls", any other as ".xlsx" and as ".ods". Every cell of
// the used range (up to a bound) is looked at.
#include "Fuzz.h"

#include "merrowin/Planilha.h"

namespace {

void Ler(const QString& nome, const QByteArray& bytes)
{
    const QString arquivo = fuzz::Gravar(nome, bytes);
    TPlanilha p;
    if (!fuzz::SoNossas([&] { p.Ler(arquivo); }))
        return;
    fuzz::Verificar(p.Linhas() >= 0 && p.Colunas() >= 0, QStringLiteral("a negative used range"));
    for (int l = 1; l <= p.Linhas() && l <= 300; ++l)
        for (int c = 1; c <= p.Colunas() && c <= 60; ++c) {
            const TCelulaPlanilha& celula = p.Celula(l, c);
            if (celula.Tipo == TTipoCelulaPlanilha::Data)
                (void)TPlanilha::TextoData(celula.Valor);
            (void)p.TextoPonto(l, c);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
        Ler(QStringLiteral("e.xls"), bytes);
    } else {
        Ler(QStringLiteral("e.xlsx"), bytes);
        Ler(QStringLiteral("e.ods"), bytes);
    }
    return 0;
}
