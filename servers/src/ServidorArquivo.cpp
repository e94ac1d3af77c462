/*
 * Exchanges data through files that sit next to a data file. The server writes the request to that
 * name with the suffix .pedido and waits until a flag file with the suffix .resposta appears. It
 * then reads the data file itself as the reply. The wait polls every 100 ms against TimeoutMs and
 * ends early on cancellation or termination; the flag is deleted after every attempt, and reading
 * is capped at TAMANHO_MAXIMO_RESPOSTA bytes.
 */
#include "pexlor/Servidor.h"

#include "merrowin/Texto.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <algorithm>

namespace {
// The data file as Latin-1 text, read in slices and refused as soon as it
// passes the cap: a file that grows after its size was seen (or a pipe,
// whose size says nothing) never takes more memory than one reply.
QString LerRespostaLimitada(const QString& arquivo)
{
    const auto acimaDoLimite = [&arquivo] {
        return EInOutError(QStringLiteral("O arquivo %1 passa do limite de %2 bytes de uma resposta.")
                               .arg(arquivo)
                               .arg(TAMANHO_MAXIMO_RESPOSTA));
    };
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, f.errorString()));
    // A regular file already over the cap fails before any read; sequential devices rely on the
    // check in the loop.
    if (!f.isSequential() && f.size() > TAMANHO_MAXIMO_RESPOSTA)
        throw acimaDoLimite();
    constexpr qint64 FATIA = 1024 * 1024;
    QByteArray dados;
    for (;;) {
        const qsizetype antes = dados.size();
        // Each read asks for at most one byte past the cap, so reaching cap + 1 bytes proves the
        // source too large, while a file of exactly the cap ends with a read of 0 bytes.
        const qint64 quanto = std::min<qint64>(FATIA, TAMANHO_MAXIMO_RESPOSTA + 1 - antes);
        dados.resize(antes + quanto);
        const qint64 lidos = f.read(dados.data() + antes, quanto);
        if (lidos < 0)
            throw EInOutError(QStringLiteral("Erro ao ler o arquivo %1: %2").arg(arquivo, f.errorString()));
        // Shrinks back to what was actually read before the checks.
        dados.resize(antes + lidos);
        if (dados.size() > TAMANHO_MAXIMO_RESPOSTA)
            throw acimaDoLimite();
        if (lidos == 0)
            break;  // end of the file (or of the pipe)
    }
    return DeLatin1(dados);
}
}  // namespace

TServidorArquivo::TServidorArquivo(QObject* parent)
    : TServidor(parent)
{
}

TServidorArquivo::~TServidorArquivo()
{
    // Stops the worker while this class's overrides still exist; the base destructor's call then
    // finds nothing to wait for.
    Terminar();
}

QString TServidorArquivo::Arquivo() const
{
    QMutexLocker l(&FDadosArquivo);
    return FArquivo;
}

void TServidorArquivo::AtribuirArquivo(const QString& arquivo)
{
    QMutexLocker l(&FDadosArquivo);
    FArquivo = arquivo;
}

QString TServidorArquivo::ArquivoComExtensao(const QString& arquivo, const QString& extensao)
{
    // Replaces only the last suffix: "dados.xml" with ".resposta" becomes "dados.resposta", and
    // "dados" becomes "dados.resposta" too.
    const QString sufixo = QFileInfo(arquivo).suffix();
    if (sufixo.isEmpty())
        return arquivo + extensao;
    return arquivo.chopped(sufixo.size() + 1) + extensao;
}

void TServidorArquivo::Cancelar()
{
    FCancelado = true;
    AtribuirEstadoConexao(ecParado);
}

bool TServidorArquivo::ExecutarComunicacao(QString& resposta)
{
    // The periodic exchange writes an empty request.
    return EnviarMensagem(QString(), resposta);
}

bool TServidorArquivo::EnviarMensagem(const QString& mensagem, QString& resposta)
{
    const QString arquivo = Arquivo();
    // With no file configured there is no exchange and no state change.
    if (arquivo.isEmpty())
        return false;
    const QString arquivoResposta = ArquivoComExtensao(arquivo, QStringLiteral(".resposta"));
    const QString arquivoPedido = ArquivoComExtensao(arquivo, QStringLiteral(".pedido"));

    bool lido = false;
    try {
        AtribuirEstadoConexao(ecConectando);
        // A flag left from an earlier exchange must not pass for the reply.
        if (QFileInfo::exists(arquivoResposta) && !QFile::remove(arquivoResposta))
            throw EInOutError(QStringLiteral("Não foi possível apagar o arquivo %1.").arg(arquivoResposta));
        GravarArquivo(arquivoPedido, ParaLatin1(mensagem));

        QElapsedTimer inicio;
        inicio.start();
        const int64_t limite = TimeoutMs();
        bool apareceu = false;
        for (;;) {
            if (QFileInfo::exists(arquivoResposta)) {
                AtribuirEstadoConexao(ecConectado);
                apareceu = true;
                break;
            }
            if (Cancelado())
                break;
            if (inicio.elapsed() >= limite) {
                AtribuirEstadoConexao(ecSemConexao);
                break;
            }
            Dormir(100);
        }
        if (apareceu && !Cancelado()) {
            // Both states are reported in turn before the read.
            AtribuirEstadoConexao(ecEnviando);
            AtribuirEstadoConexao(ecRecebendo);
            resposta = LerRespostaLimitada(arquivo);
            lido = true;
        }
    } catch (const std::exception&) {
        AtribuirEstadoConexao(ecSemConexao);
        lido = false;
    }
    // Removed after success and failure alike, so the next exchange waits for a fresh flag.
    QFile::remove(arquivoResposta);
    return lido;
}
