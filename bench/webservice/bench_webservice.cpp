// Web-service answers.
//
//  1. Memory: a server thread on 127.0.0.1 sends a 256 MiB body without
//     Content-Length as fast as the client takes it; the document refuses it
//     at its 32 MiB cap. Prints the growth of the peak resident memory during
//     the request and its ratio to the cap (the body's own bytes are the cap,
//     so a ratio near 1 means the network layer buffered little beyond it).
//  2. Converting an answer (the import's ConverterRegistros over the records
//     of a parsed answer, two fields read per record) of 16,000 and 64,000
//     records; prints the ratio of the two times: linear is 4.
#include "merrowin/Excecoes.h"
#include "torvelin/ImportacaoWeb.h"
#include "torvelin/WebService.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Relogio = std::chrono::steady_clock;

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 Corpo = 256 * MiB;
constexpr qint64 Limite = 32 * MiB;

// Peak resident memory of the process (VmHWM), in bytes; -1 when unknown.
qint64 PicoResidente()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Resets the peak to the present resident size (Linux 4.0 and later).
bool ZerarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Sends the big body to every connection, never holding more than 4 MiB
// unsent; lives in its own thread.
class Servidor : public QTcpServer {
public:
    Servidor()
    {
        bloco.fill('x', int(MiB));
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                auto enviado = std::make_shared<qint64>(0);
                auto cabecalho = std::make_shared<bool>(false);
                auto escrever = [this, s, enviado] {
                    while (*enviado < Corpo && s->bytesToWrite() < 4 * MiB
                           && s->state() == QAbstractSocket::ConnectedState) {
                        s->write(bloco);
                        *enviado += bloco.size();
                    }
                    if (*enviado >= Corpo && s->bytesToWrite() == 0)
                        s->disconnectFromHost();
                };
                connect(s, &QTcpSocket::readyRead, s, [s, cabecalho, escrever] {
                    s->readAll();
                    if (*cabecalho)
                        return;
                    *cabecalho = true;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n<NewDataSet>");
                    escrever();
                });
                connect(s, &QTcpSocket::bytesWritten, s, escrever);
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QByteArray bloco;
};

void Memoria()
{
    QThread linha;
    auto* servidor = new Servidor;
    servidor->moveToThread(&linha);
    quint16 porta = 0;
    linha.start();
    QMetaObject::invokeMethod(
        servidor, [&] { servidor->listen(QHostAddress::LocalHost, 0); porta = servidor->serverPort(); },
        Qt::BlockingQueuedConnection);
    TDocumentoXMLWeb doc;
    doc.Gerenciador().setProxy(QNetworkProxy::NoProxy);
    doc.TamanhoMaximo = Limite;
    doc.TempoInatividadeMs = 10000;
    doc.PrazoTotalMs = 120000;
    const bool zerou = ZerarPico();
    const qint64 antes = PicoResidente();
    QString motivo;
    const auto t0 = Relogio::now();
    try {
        doc.Carregar(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(porta)));
        motivo = QStringLiteral("aceita (!)");
    } catch (const Exception& e) {
        motivo = e.Mensagem();
    }
    const double s = std::chrono::duration<double>(Relogio::now() - t0).count();
    const qint64 depois = PicoResidente();
    QMetaObject::invokeMethod(servidor, [&] { servidor->close(); delete servidor; }, Qt::BlockingQueuedConnection);
    linha.quit();
    linha.wait();
    std::printf("body without Content-Length, %lld MiB against a %lld MiB cap: %s (%.2f s)\n", Corpo / MiB,
                Limite / MiB, motivo.toUtf8().constData(), s);
    if (zerou && antes > 0 && depois > 0)
        std::printf("peak resident growth: %.1f MiB; growth / cap: %.2f (the body alone is 1; an unbounded network buffer made it about 6)\n",
                    double(depois - antes) / MiB, double(depois - antes) / double(Limite));
    else
        std::printf("peak resident growth: not measurable here\n");
}

QByteArray Resposta(int registros)
{
    QByteArray r = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<NewDataSet>";
    for (int i = 0; i < registros; ++i)
        r += "<Table><Data>" + QByteArray::number(1900 + i / 12) + "-" + QByteArray::number(i % 12 + 101).right(2)
             + "-01T00:00:00</Data><Media>" + QByteArray::number(i % 997) + ".25</Media></Table>";
    return r + "</NewDataSet>";
}

// Best of three conversions, in seconds.
double Converter(int registros)
{
    TDocumentoXMLWeb doc;
    doc.CarregarResposta(Resposta(registros), QStringLiteral("bench"));
    TWebServiceVazoesPostoFlu servico(&doc);
    servico.LerDataSet();
    double melhor = 1e300;
    for (int vez = 0; vez < 3; ++vez) {
        const auto t0 = Relogio::now();
        const std::vector<TValorImportado> valores = ConverterRegistros(
            servico.ObterQuantidade(), [&](int i) { return servico.ObterVazao(i); },
            [&](int i) { return servico.ObterData(i); });
        const double t = std::chrono::duration<double>(Relogio::now() - t0).count();
        if (int(valores.size()) != registros)
            throw Exception(QStringLiteral("conversão incompleta"));
        melhor = std::min(melhor, t);
    }
    return melhor;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        Memoria();
        const double t16 = Converter(16000);
        const double t64 = Converter(64000);
        std::printf("converting 16,000 records: %.4f s; 64,000 records: %.4f s\n", t16, t64);
        std::printf("64,000 / 16,000 records: %.2f (linear is 4)\n", t64 / t16);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
