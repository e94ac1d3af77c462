#include "merrowin/Planilha.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "PacoteZip.h"
#include "QuadrosPlanilha.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <vector>

namespace {

namespace qp = quadros_planilha;

// The reader program, beside the running program, and the time it is given.
constexpr const char* NomeLeitor = "leitor_planilha";
constexpr int PrazoLeitorMs = 60000;

TCelulaPlanilha Celula(qp::TTipoValor tipo, double valor, QString texto)
{
    TCelulaPlanilha c;
    switch (tipo) {
    case qp::TTipoValor::Numero:
        c.Tipo = TTipoCelulaPlanilha::Numero;
        c.Valor = valor;
        c.Texto = FloatToStr(valor);
        break;
    case qp::TTipoValor::Data:
        c.Tipo = TTipoCelulaPlanilha::Data;
        c.Valor = valor;
        c.Texto = TPlanilha::TextoData(valor);
        break;
    case qp::TTipoValor::Texto:
        c.Tipo = TTipoCelulaPlanilha::Texto;
        c.Texto = std::move(texto);
        break;
    }
    return c;
}

QString CaminhoLeitor()
{
    const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return pasta.isEmpty() ? QString() : QDir(pasta).filePath(QLatin1String(NomeLeitor));
}

} // namespace

// Runs the reader program on the file and keeps the cells of its reply. The
// reply is read as it comes, a block at a time: nothing is kept but the
// cells, the cap stops the read (and the program) as soon as it is passed,
// and so does a reply that breaks the form.
struct TLeitorPlanilha {
    static void Ler(TPlanilha& p, const QString& arquivo, const QString& formato)
    {
        const QString programa = CaminhoLeitor();
        if (programa.isEmpty() || !QFileInfo(programa).isExecutable())
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas (%1) não foi encontrado")
                                            .arg(programa.isEmpty() ? QLatin1String(NomeLeitor) : programa));
        QProcess processo;
        processo.setProgram(programa);
        processo.setArguments({formato, arquivo});
        processo.setStandardInputFile(QProcess::nullDevice());
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(QIODevice::ReadOnly);
        if (!processo.waitForStarted(PrazoLeitorMs))
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas não pôde ser iniciado (%1)")
                                            .arg(processo.errorString()));

        qp::TDecodificadorQuadros resposta([&p](int l, int c, qp::TTipoValor tipo, double v, QString texto) {
            p.Guardar(l, c, Celula(tipo, v, std::move(texto)));
        });
        const QDeadlineTimer prazo(PrazoLeitorMs);
        bool esgotado = false;
        std::vector<char> bloco(64 * 1024);
        for (;;) {
            while (processo.bytesAvailable() > 0 && resposta.Estado() != qp::TDecodificadorQuadros::TEstado::Invalido &&
                   resposta.Estado() != qp::TDecodificadorQuadros::TEstado::GrandeDemais) {
                const qint64 n = processo.read(bloco.data(), qint64(bloco.size()));
                if (n <= 0)
                    break;
                resposta.Acrescentar(bloco.data(), std::size_t(n));
            }
            const auto estado = resposta.Estado();
            if (estado == qp::TDecodificadorQuadros::TEstado::Invalido ||
                estado == qp::TDecodificadorQuadros::TEstado::GrandeDemais ||
                processo.state() == QProcess::NotRunning)
                break;
            if (prazo.hasExpired()) {
                esgotado = true;
                break;
            }
            processo.waitForReadyRead(int(std::min<qint64>(prazo.remainingTime(), 1000)));
        }
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished(-1);
        }
        using TEstado = qp::TDecodificadorQuadros::TEstado;
        if (esgotado)
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas excedeu o limite de tempo (%1 s)")
                                            .arg(PrazoLeitorMs / 1000));
        switch (resposta.Estado()) {
        case TEstado::GrandeDemais:
        case TEstado::ErroDoLeitor: throw ErroPlanilha(arquivo, resposta.Motivo());
        case TEstado::Invalido:
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas deu uma resposta inválida: %1")
                                            .arg(resposta.Motivo()));
        default: break;
        }
        if (processo.exitStatus() == QProcess::CrashExit) {
            // Qt gives the signal as the exit code of a process that was killed.
            if (processo.exitCode() == SIGXCPU)
                throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas excedeu o limite de tempo (%1 s)")
                                                .arg(PrazoLeitorMs / 1000));
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas terminou com erro (sinal %1)")
                                            .arg(processo.exitCode()));
        }
        if (processo.exitCode() != 0)
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas terminou com erro (código %1)")
                                            .arg(processo.exitCode()));
        resposta.Terminar();
        if (resposta.Estado() != TEstado::Fim)
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas deu uma resposta inválida: %1")
                                            .arg(resposta.Motivo()));
    }
};

QString TPlanilha::TextoData(double serial)
{
    if (!std::isfinite(serial))
        return QString();
    const double dia = std::floor(serial);
    const qint64 ms = qint64(std::llround((serial - dia) * 86400000.0));
    const QTime hora = QTime(0, 0).addMSecs(ms >= 86400000 ? 86399999 : ms);
    const QString horaTexto = hora.toString(QStringLiteral("HH:mm:ss"));
    if (serial >= 0 && serial < 1)
        return horaTexto;
    const QString data = SerialToDate(dia).toString(QStringLiteral("yyyy-MM-dd"));
    return ms == 0 ? data : data + QLatin1Char(' ') + horaTexto;
}

void TPlanilha::Guardar(int linha, int coluna, TCelulaPlanilha celula)
{
    m_linhas = std::max(m_linhas, linha);
    m_colunas = std::max(m_colunas, coluna);
    m_celulas.insert((qint64(linha) << 32) | qint64(coluna), std::move(celula));
}

const TCelulaPlanilha& TPlanilha::Celula(int linha, int coluna) const
{
    static const TCelulaPlanilha vazia;
    const auto it = m_celulas.constFind((qint64(linha) << 32) | qint64(coluna));
    return it == m_celulas.constEnd() ? vazia : *it;
}

QString TPlanilha::TextoPonto(int linha, int coluna) const
{
    const TCelulaPlanilha& c = Celula(linha, coluna);
    return c.Tipo == TTipoCelulaPlanilha::Numero ? FloatToStrPonto(c.Valor) : c.Texto;
}

void TPlanilha::Ler(const QString& arquivo)
{
    m_linhas = m_colunas = 0;
    m_celulas.clear();
    const QFileInfo info(arquivo);
    if (!info.isFile())
        throw ErroPlanilha(arquivo, QStringLiteral("o arquivo não existe"));
    const QString extensao = info.suffix().toLower();
    QString formato;
    if (extensao == QLatin1String("xls"))
        formato = QStringLiteral("xls");
    else if (extensao == QLatin1String("xlsx") || extensao == QLatin1String("xlsm"))
        formato = QStringLiteral("xlsx");
    else if (extensao == QLatin1String("ods"))
        formato = QStringLiteral("ods");
    else
        throw ErroPlanilha(arquivo, QStringLiteral("formato de planilha não reconhecido (use .xls, .xlsx ou .ods)"));
    if (formato != QLatin1String("xls"))
        VerificarPacoteZip(arquivo);
    TPlanilha lida;
    TLeitorPlanilha::Ler(lida, arquivo, formato);
    *this = std::move(lida);
}
