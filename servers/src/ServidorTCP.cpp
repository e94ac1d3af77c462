/*
 * Exchanges length-framed messages with a TCP peer, opening a fresh socket for each exchange. The
 * request goes out as a decimal byte count with CR LF, followed by the Latin-1 bytes in 1024-byte
 * pieces, and the reply, framed the same way, is read through TLeitorQuadro. Connecting, sending
 * and receiving all poll in 100 ms slices against one deadline of TimeoutMs and check Cancelado
 * between slices. Host and port are kept as text under FDadosTCP; the IP is never stored but
 * derived from the host name. A separate persistent socket, FClienteTeste, serves the connect and
 * disconnect test calls.
 */
#include "pexlor/Servidor.h"

#include "merrowin/DataHora.h"
#include "merrowin/Texto.h"
#include "merrowin/util.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutexLocker>
#include <QStringList>
#include <QTcpSocket>

namespace {
const QString MSG_TIMEOUT = QStringLiteral("TimeOut: Erro ao tentar receber dados!");

// "010.001.002.003" -> "10.1.2.3" (a text a resolver reads as an address).
QString IPSemZeros(const QString& ip)
{
    QStringList partes = ip.split(QLatin1Char('.'));
    for (QString& p : partes)
        p = QString::number(p.toInt());
    return partes.join(QLatin1Char('.'));
}
}  // namespace

TServidorTCP::TServidorTCP(QObject* parent)
    : TServidor(parent)
{
}

TServidorTCP::~TServidorTCP()
{
    // Cancelling first makes a running exchange stop at its next slice, so Terminar does not wait
    // for the deadline.
    Cancelar();
    Terminar();
    delete FClienteTeste;
}

QString TServidorTCP::ObterNomeServidor() const
{
    QMutexLocker l(&FDadosTCP);
    return FHost;
}

void TServidorTCP::AtribuirNomeServidor(const QString& nome)
{
    QMutexLocker l(&FDadosTCP);
    FHost = nome;
}

QString TServidorTCP::ObterPorta() const
{
    QMutexLocker l(&FDadosTCP);
    return FPorta;
}

void TServidorTCP::AtribuirPorta(const QString& porta)
{
    QMutexLocker l(&FDadosTCP);
    FPorta = porta.trimmed();
}

QString TServidorTCP::UltimoErro() const
{
    QMutexLocker l(&FDadosTCP);
    return FUltimoErro;
}

void TServidorTCP::PedacoRecebido(int64_t, const QDeadlineTimer&)
{
}

double TServidorTCP::TaxaTransferencia() const
{
    QMutexLocker l(&FDadosTCP);
    return FTaxaTransferencia;
}

void TServidorTCP::AtribuirIP(const QString& ip)
{
    const QString ajustado = AjustarIP(ip);
    // Texts of six characters or fewer after AjustarIP, and the all-zero address, leave the host
    // name as it was.
    if (ajustado.size() <= 6 || ajustado == QLatin1String("000.000.000.000"))
        return;
    // Blocking reverse lookup; a name it yields replaces the host, which is how an IP is kept.
    const QString nome = QHostInfo::fromName(IPSemZeros(ajustado)).hostName().trimmed();
    if (!nome.isEmpty())
        AtribuirNomeServidor(nome);
}

QString TServidorTCP::EnderecoIPv4(const QString& host)
{
    const QString nome = host.trimmed();
    QHostAddress literal;
    // A literal address is returned as is when IPv4 and refused when IPv6: "::1" gives an empty
    // string.
    if (literal.setAddress(nome))
        return literal.protocol() == QAbstractSocket::IPv4Protocol ? literal.toString() : QString();
    if (nome.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost).toString();
    if (nome.isEmpty())
        return QString();
    // Otherwise a blocking lookup decides: the first IPv4 address wins, and none gives an empty
    // string.
    for (const QHostAddress& a : QHostInfo::fromName(nome).addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return QString();
}

QString TServidorTCP::ObterIP() const
{
    return AjustarIP(EnderecoIPv4(ObterNomeServidor()));
}

bool TServidorTCP::ConectaFTP()
{
    if (!FClienteTeste)
        FClienteTeste = new QTcpSocket();
    // An open test connection is reused.
    if (FClienteTeste->state() == QAbstractSocket::ConnectedState)
        return true;
    FClienteTeste->abort();
    bool ok = false;
    const uint porta = ObterPorta().toUInt(&ok);
    if (!ok || porta == 0 || porta > 65535)
        return false;
    FClienteTeste->connectToHost(ObterNomeServidor(), quint16(porta));
    // Waits the time-out, but never longer than 30 seconds.
    return FClienteTeste->waitForConnected(int(qMin<int64_t>(TimeoutMs(), 30000)));
}

bool TServidorTCP::DisconectaFTP()
{
    if (!FClienteTeste)
        return true;
    FClienteTeste->abort();
    return FClienteTeste->state() == QAbstractSocket::UnconnectedState;
}

void TServidorTCP::Cancelar()
{
    FCancelado = true;
}

QString TServidorTCP::MensagemPedido() const
{
    QString m = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
    const QDateTime data = DataUltimaAtualizacao();
    if (data.isValid()) {
        // The peer reads a colon between the time fields whatever the
        // process's time separator is.
        m += QStringLiteral("<ObterDados DataInicio=\"") +
             FormatDateTime(QStringLiteral("yyyy-mm-dd hh\":\"nn\":\"ss"), data) + QStringLiteral("\"/>");
    } else {
        m += QStringLiteral("<ObterDados/>");
    }
    return m;
}

QList<QByteArray> TServidorTCP::Pedacos(const QByteArray& bytes)
{
    QList<QByteArray> r;
    // E.g. 2500 bytes give pieces of 1024, 1024 and 452; an empty message gives none.
    for (qsizetype i = 0; i < bytes.size(); i += 1024)
        r.append(bytes.mid(i, 1024));
    return r;
}

bool TServidorTCP::ExecutarComunicacao(QString& resposta)
{
    return EnviarMensagem(MensagemPedido(), resposta);
}

void TServidorTCP::EsperarEscrita(QTcpSocket& s, const QDeadlineTimer& prazo)
{
    // Returns quietly on cancellation; the caller's own checks then end the exchange.
    while (s.bytesToWrite() > 0) {
        if (Cancelado())
            return;
        if (s.state() != QAbstractSocket::ConnectedState)
            throw EErroComunicacao(QStringLiteral("A conexão foi fechada durante o envio."));
        if (prazo.hasExpired())
            throw EErroComunicacao(QStringLiteral("TimeOut: Erro ao tentar enviar dados!"));
        s.waitForBytesWritten(100);
    }
}

bool TServidorTCP::EnviarMensagem(const QString& mensagem, QString& resposta)
{
    const tEstadoConexao estado = EstadoConexao();
    // Only starts from a resting state, so a second caller cannot start while an exchange is under
    // way or the server is deactivated; ComunicarSemSecao resets the state to ecParado first.
    if (estado != ecParado && estado != ecComDados && estado != ecSemConexao)
        return false;

    QTcpSocket s;  // this exchange's own connection, on the calling thread
    {
        QMutexLocker l(&FDadosTCP);
        FUltimoErro.clear();
    }
    try {
        AtribuirEstadoConexao(ecConectando);
        QElapsedTimer inicio;
        inicio.start();
        const QString host = ObterNomeServidor();
        const QString textoPorta = ObterPorta();
        bool ok = false;
        const uint porta = textoPorta.toUInt(&ok);
        if (!ok || porta == 0 || porta > 65535)
            throw EErroComunicacao(QStringLiteral("Porta inválida: \"%1\".").arg(textoPorta));
        // One deadline for the whole exchange: a peer that trickles its
        // reply byte by byte cannot keep it alive past the time-out.
        const QDeadlineTimer prazo(TimeoutMs());

        s.connectToHost(host, quint16(porta));
        while (s.state() != QAbstractSocket::ConnectedState) {
            if (Cancelado()) {
                s.abort();
                return false;
            }
            // A refused connection drops back to UnconnectedState and fails at once instead of
            // waiting for the deadline.
            if (s.state() == QAbstractSocket::UnconnectedState || prazo.hasExpired())
                throw EErroComunicacao(QStringLiteral("Não conseguiu conectar ao servidor %1:%2.").arg(host).arg(porta));
            s.waitForConnected(100);
        }

        AtribuirEstadoConexao(ecConectado);
        AtribuirEstadoConexao(ecEnviando);
        const QByteArray bytes = ParaLatin1(mensagem);
        // The byte count, not the character count, so the length line matches what follows.
        s.write(QByteArray::number(bytes.size()) + "\r\n");
        EsperarEscrita(s, prazo);
        for (const QByteArray& pedaco : Pedacos(bytes)) {
            // After a cancelled send the receive loop is skipped and the exchange ends with no
            // reply.
            if (Cancelado())
                break;
            s.write(pedaco);
            EsperarEscrita(s, prazo);
        }

        AtribuirEstadoConexao(ecRecebendo);
        resposta.clear();
        TLeitorQuadro leitor;
        while (!leitor.Completo() && !Cancelado()) {
            // Between pieces too: while the peer keeps more waiting than the
            // client has taken in, the wait below is never reached.
            if (prazo.hasExpired())
                throw EErroComunicacao(MSG_TIMEOUT);
            while (s.bytesAvailable() == 0 && !Cancelado()) {
                if (s.state() != QAbstractSocket::ConnectedState)
                    throw EErroComunicacao(QStringLiteral("A conexão foi fechada antes do fim da resposta."));
                if (prazo.hasExpired())
                    throw EErroComunicacao(MSG_TIMEOUT);
                s.waitForReadyRead(100);
            }
            if (Cancelado())
                break;
            // At most 1024 bytes per round; bytes past the reply's end are not taken by leitor and
            // go with the aborted socket.
            const QByteArray pedaco = s.read(1024);
            if (pedaco.isEmpty())
                throw EErroComunicacao(MSG_TIMEOUT);
            leitor.Alimentar(pedaco);
            PedacoRecebido(int64_t(leitor.Corpo().size()), prazo);
        }
        s.abort();
        // A reply cut short by termination or cancellation is no reply.
        if (!leitor.Completo())
            return false;
        resposta = leitor.Texto();
        const double segundos = double(inicio.nsecsElapsed()) / 1e9;
        if (segundos > 0) {
            QMutexLocker l(&FDadosTCP);
            // 131072 bytes are 2^20 bits, so this is mebibits per second over the whole exchange,
            // connect included: 262144 bytes in 0.5 s give 4.
            FTaxaTransferencia = (double(leitor.Tamanho()) / 131072.0) / segundos;
        }
        return true;
    } catch (const std::exception& e) {
        {
            QMutexLocker l(&FDadosTCP);
            FUltimoErro = QString::fromUtf8(e.what());
        }
        AtribuirEstadoConexao(ecSemConexao);
        // Marks the exchange cancelled; ComunicarSemSecao clears the flag before the next one.
        Cancelar();
        s.abort();
        return false;
    }
}
