// The answers of the water agency's web services: a server on 127.0.0.1
// answers every request with the input, and each of the three services reads
// it (every record's values, up to a bound).
#include "Fuzz.h"

#include "ServidorHTTPTeste.h"
#include "torvelin/WebService.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace {

// The body each request gets. The server's handler reads it when a request arrives, so it is set
// for each input before any service is queried.
QByteArray g_resposta;

// The server starts once per process, and that first call points the shared configuration's
// hydrological and uses hosts at it, so it must run before any service is queried.
TServidorHTTPTeste& Servidor()
{
    static auto* s = [] {
        auto* servidor = new TServidorHTTPTeste([](const QByteArray&) {
            TRespostaTeste r;
            r.Corpo = g_resposta;
            return r;
        });
        // Without a listening port no request could reach the input, so the run stops.
        if (!servidor->Escutando())
            fuzz::Falha(QStringLiteral("no port on 127.0.0.1"));
        ConfiguracaoWebService().HostHidrologico = servidor->Base();
        ConfiguracaoWebService().HostUsos = servidor->Base() + QStringLiteral("/usos");
        return servidor;
    }();
    return *s;
}

// Records read per service are capped, so a reply announcing a huge count cannot make one input
// run long.
const int REGISTROS = 500;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    Servidor();
    g_resposta = QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    TDocumentoXMLWeb doc;
    doc.Gerenciador().setProxy(QNetworkProxy::NoProxy);
    // Limits of 2 s idle and 5 s in total bound how long one input can wait.
    doc.TempoInatividadeMs = 2000;
    doc.PrazoTotalMs = 5000;

    TWebServiceVazoesPostoFlu vazoes(&doc);
    // Each value is read inside its own SoNossas, so one bad value does not stop the reading of
    // the rest.
    if (fuzz::SoNossas([&] { vazoes.Consultar(QStringLiteral("1"), QStringLiteral("01/1990"), QStringLiteral("12/1990")); }))
        for (int i = 0; i < vazoes.ObterQuantidade() && i < REGISTROS; ++i) {
            fuzz::SoNossas([&] { (void)vazoes.ObterVazao(i); });
            (void)vazoes.ObterData(i);
        }
    TWebServiceChuvasPostoPlu chuvas(&doc);
    if (fuzz::SoNossas([&] { chuvas.Consultar(QStringLiteral("2"), QStringLiteral("01/1990"), QStringLiteral("12/1990")); }))
        for (int i = 0; i < chuvas.ObterQuantidade() && i < REGISTROS; ++i) {
            fuzz::SoNossas([&] { (void)chuvas.ObterChuva(i); });
            (void)chuvas.ObterData(i);
        }
    TWebServiceUsosConsuntivos usos(&doc);
    if (fuzz::SoNossas([&] { usos.ConsultarPorBacia(QStringLiteral("7")); })) {
        fuzz::SoNossas([&] { (void)usos.ObterVazaoConsumida(); });
        fuzz::SoNossas([&] { (void)usos.ObterVazaoConsumidaMes(QStringLiteral("199001")); });
    }
    return 0;
}
