#pragma once
// Requests to the water agency's query services: the monthly mean flows of a
// gauging station, the monthly rainfall of a rain gauge and the consumptive
// uses of an Otto basin. Each service answers an HTTP GET with an XML data
// set whose top-level element is "NewDataSet"; each child of it is a record,
// each child of a record a field.
//
// TDocumentoXMLWeb is the document behind the requests: it fetches the answer
// with a GET waited in a local event loop that takes no user input, under an
// inactivity timeout, a total deadline and a size cap, refuses any answer but
// 200, and keeps it only when the whole body is well-formed XML without a
// document type declaration. Every failure throws Exception with a message
// and leaves the document inactive.
//
// The base addresses of the two hosts and the limits come from the settings
// file "webservices.ini" beside the program (see TConfiguracaoWebService).
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "sondrik/DocumentoXML.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

// Settings of the web services.
struct TConfiguracaoWebService {
    // Base addresses (scheme http or https, a host, an optional port and
    // path; no query, fragment or user). The flow and rainfall operations go
    // to HostHidrologico, the consumptive-use ones to HostUsos.
    QString HostHidrologico;
    QString HostUsos;
    // No byte for this long ends the request.
    int TempoInatividadeMs = 30000;
    // The whole request (connection, headers and body) within this time.
    int PrazoTotalMs = 180000;
    // Largest answer accepted, in bytes.
    qint64 TamanhoMaximo = 32 * 1024 * 1024;
    // Problems met while reading the file (one text each); the values of a
    // line that had one stay at their defaults.
    QStringList Erros;

    // The settings file: "webservices.ini" in the program's folder.
    static QString ArquivoPadrao();
    // Reads an INI text:
    //   [Servicos]  HostHidrologico=http://...  HostUsos=https://...
    //   [Limites]   InatividadeMs=30000  PrazoTotalMs=180000  TamanhoMaximo=33554432
    // A missing file gives the defaults (no host).
    static TConfiguracaoWebService Ler(const QString& arquivo);
    // The checked base address: its text without the final "/", or an empty
    // text when `texto` is not an http/https address with a host and
    // without query, fragment or user.
    static QString ValidarBase(const QString& texto);
};

// The settings used by every request of this process: read from
// ArquivoConfiguracaoWebService() on first use and again by
// RecarregarConfiguracaoWebService().
TConfiguracaoWebService& ConfiguracaoWebService();
// The settings file (TConfiguracaoWebService::ArquivoPadrao() unless a test
// names another).
QString& ArquivoConfiguracaoWebService();
// Reads the settings file again; every command that queries the services
// calls it first, so a corrected file works without restarting the program.
void RecarregarConfiguracaoWebService();

// The request text of an operation: address, then "?" before the first
// parameter and "&" before the others, name "=" value, each percent-encoded
// except for the unreserved characters and "/" (so "01/1950" goes out as it
// stands and "a&b c" as "a%26b%20c").
QString MontarConsulta(const QString& endereco, const QList<QPair<QString, QString>>& parametros);

// A number of the answers: the first "." becomes "," and the text is read
// with a comma as decimal separator, whatever the process's separator is.
// Throws EConvertError.
double LerNumeroServico(const QString& texto);

// The "Data" of a record (an ISO date-time) as "mm/yyyy": characters 6-7, "/",
// characters 1-4. An empty text gives an empty text.
QString DataServicoMesAno(const QString& texto);

// "01/" + a "mm/yyyy" text read as day/month/year; throws EConvertError when
// it is not a date.
TDateTime LerDataMesAno(const QString& mesAno);

// The XML document component of the forms.
class TDocumentoXMLWeb : public QObject {
    Q_OBJECT
public:
    explicit TDocumentoXMLWeb(QObject* parent = nullptr);
    ~TDocumentoXMLWeb() override;

    // Limits of this document's requests; those not set are taken from
    // ConfiguracaoWebService() at each request.
    std::optional<int> TempoInatividadeMs;
    std::optional<int> PrazoTotalMs;
    std::optional<qint64> TamanhoMaximo;

    // Forgets the last answer.
    void Desativar();
    bool Ativo() const { return m_ativo; }
    // GET of `url` (http or https only) and parsing of the whole body. The
    // document becomes active only when everything went well; otherwise it
    // throws Exception with the reason and stays inactive.
    void Carregar(const QUrl& url);
    // Parses an answer already received (`origem` names it in messages), as
    // Carregar does after the GET.
    void CarregarResposta(const QByteArray& corpo, const QString& origem);
    const TDocumentoXML& Documento() const { return m_documento; }
    // The address of the last request.
    QUrl UltimaUrl() const { return m_url; }
    // The bytes of the body the last request took in, also when the answer
    // was refused: a refused answer stops a little past TamanhoMaximo.
    qint64 BytesLidos() const { return m_bytesLidos; }

    QNetworkAccessManager& Gerenciador();

    // The message of each failure (Portuguese, with the address).
    static QString MensagemSemResposta(const QString& url);
    static QString MensagemPrazo(const QString& url);
    static QString MensagemTamanho(const QString& url);

private:
    QByteArray Baixar(const QUrl& url);

    std::unique_ptr<QNetworkAccessManager> m_gerenciador;
    TDocumentoXML m_documento;
    QUrl m_url;
    qint64 m_bytesLidos = 0;
    bool m_ativo = false;
};

// One query parameter.
class TParametro {
public:
    TParametro(const QString& nome, const QString& valor) : Nome(nome), Valor(valor) {}
    QString Nome;
    QString Valor;
};

// A request and its answer. The document is not owned.
class TWebSrviceDocument {
public:
    explicit TWebSrviceDocument(TDocumentoXMLWeb* documento);
    virtual ~TWebSrviceDocument();
    TWebSrviceDocument(const TWebSrviceDocument&) = delete;
    TWebSrviceDocument& operator=(const TWebSrviceDocument&) = delete;

    // Sends the request; true when the document holds an answer. A failed
    // request throws (see TDocumentoXMLWeb::Carregar).
    bool Executar();
    // Takes the document's current answer as the last answer (Executar does
    // it after each request).
    void LerDataSet();
    // Number of records of the last answer; 0 without "NewDataSet".
    int ObterQuantidade() const;
    // Record i (from 0); nullptr when missing.
    const TNoXML* ObterRegistro(int i) const;
    // The first record of that element name; nullptr when none.
    const TNoXML* ObterRegistroPorNome(const QString& nome) const;
    void LimparParametros();
    void AdicionarParametro(const QString& nome, const QString& valor);
    // Gives the value to every parameter of that name (exact comparison);
    // appends one when there is none.
    void AtribuirParametro(const QString& nome, const QString& valor);

    // The request text of the current address and parameters.
    QString Consulta() const;
    QString Endereco() const { return m_endereco; }
    const std::vector<std::unique_ptr<TParametro>>& Parametros() const { return m_parametros; }
    const TNoXML* DataSet() const { return m_dataSet; }

    // The text of field `campo` of a record; false when the record or the
    // field is missing.
    static bool ObterCampo(const TNoXML* registro, const QString& campo, QString& valor);

protected:
    // The base address (checked) + path; throws when the base is not set.
    void AtribuirEndereco(const QString& base, const QString& caminho);

    TDocumentoXMLWeb* m_documento;
    const TNoXML* m_dataSet = nullptr;
    // The records of the data set, listed once per answer.
    std::vector<const TNoXML*> m_registros;
    QString m_endereco;
    std::vector<std::unique_ptr<TParametro>> m_parametros;
};

class TWebServiceVazoesPostoFlu : public TWebSrviceDocument {
public:
    using TWebSrviceDocument::TWebSrviceDocument;
    bool Consultar(const QString& estacao, const QString& dataInicial, const QString& dataFinal);
    // "Media" of record i; -1 when the record or the field is missing.
    double ObterVazao(int i) const;
    // "Data" of record i as "mm/yyyy"; empty when missing.
    QString ObterData(int i) const;
};

class TWebServiceChuvasPostoPlu : public TWebSrviceDocument {
public:
    using TWebSrviceDocument::TWebSrviceDocument;
    bool Consultar(const QString& estacao, const QString& dataInicial, const QString& dataFinal);
    double ObterChuva(int i) const;
    QString ObterData(int i) const;
};

class TWebServiceUsosConsuntivos : public TWebSrviceDocument {
public:
    using TWebSrviceDocument::TWebSrviceDocument;
    bool ConsultarPorBaciaData(const QString& bacia, const QString& anoMes);
    bool ConsultarPorBacia(const QString& bacia);
    // Sum of the "VazVzCons*" fields of the record "UsosConsuntivos"; -1 when
    // there is no such record or field.
    double ObterVazaoConsumida() const;
    // Sum of the "VazVzCons*" fields of every record whose "VazAnoMes" is
    // `anoMes`; -1 when none matches or they have no such field.
    double ObterVazaoConsumidaMes(const QString& anoMes) const;

private:
    static bool SomarConsumos(const TNoXML* registro, double& soma);
};

// Paths of the operations.
namespace CaminhosWebService {
inline const char* Vazoes = "/fcthservices/mma.asmx/Vazoes";
inline const char* Chuvas = "/fcthservices/mma.asmx/Chuvas";
inline const char* UsosPorBaciaData = "/pnrhservices/UsosConsuntivos.asmx/UsosPorBaciaData";
inline const char* UsosPorBacia = "/pnrhservices/UsosConsuntivos.asmx/UsosPorBacia";
}  // namespace CaminhosWebService
