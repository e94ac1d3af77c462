/*
 * Reads the web-service settings (two base addresses and three limits) from an INI file beside the
 * executable, then queries those services over HTTP and turns their XML answers into records.
 * TConfiguracaoWebService::Ler checks each value and gathers problems in Erros instead of
 * throwing, and ConfiguracaoWebService keeps that result until RecarregarConfiguracaoWebService
 * reads the file again. TDocumentoXMLWeb downloads one URL synchronously inside a local event
 * loop, bounded by an inactivity timer, a total deadline and a size cap, then decodes the bytes
 * and loads them as its XML document. TWebSrviceDocument builds the query from its parameter list,
 * drives that download and lists the records under the NewDataSet element. Its subclasses pick
 * host and path, set the parameters and read fields from those records.
 */
#include "torvelin/WebService.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Settings

namespace {
// The settings file holds two addresses and a few limits: a few hundred
// bytes. A larger one is no settings file of this program.
constexpr qint64 MaximoBytesConfiguracao = 64 * 1024;
} // namespace

// The directory of the executable, not the working directory, so the file is found wherever the
// program is started from.
QString TConfiguracaoWebService::ArquivoPadrao()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("webservices.ini"));
}

// Returns the normalized base or an empty string for anything unusable. Trailing slashes are cut
// so a path beginning with '/' can be appended: a base ending in "//" loses both.
QString TConfiguracaoWebService::ValidarBase(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QString();
    // StrictMode makes malformed text invalid instead of having it repaired.
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return QString();
    const QString esquema = url.scheme().toLower();
    if (esquema != QLatin1String("http") && esquema != QLatin1String("https"))
        return QString();
    if (url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QString();
    QString r = url.toString(QUrl::FullyEncoded);
    while (r.endsWith(QLatin1Char('/')))
        r.chop(1);
    return r;
}

// A missing file gives the defaults with no errors. A bad key adds a message to Erros and leaves
// that field as the rules of the lambdas below decide.
TConfiguracaoWebService TConfiguracaoWebService::Ler(const QString& arquivo)
{
    TConfiguracaoWebService c;
    if (!QFileInfo::exists(arquivo))
        return c;
    // Read through the one open (a pipe or a device there is named, never
    // waited on), and handed to the settings reader as a private copy.
    QTemporaryFile copia;
    try {
        const QByteArray texto = LerArquivo(arquivo, MaximoBytesConfiguracao);
        // A short write or a failed flush counts as an unreadable file.
        if (!copia.open() || copia.write(texto) != texto.size() || !copia.flush()) {
            c.Erros << QStringLiteral("Não foi possível ler %1.").arg(arquivo);
            return c;
        }
        // Closed so the settings reader sees the whole copy. QTemporaryFile removes the file only
        // when `copia` goes out of scope at the end of Ler.
        copia.close();
    } catch (const EInOutError& e) {
        c.Erros << e.Mensagem();
        return c;
    }
    QSettings s(copia.fileName(), QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        c.Erros << QStringLiteral("Não foi possível ler %1.").arg(arquivo);
        return c;
    }
    // A blank key keeps the default. A non-blank value that ValidarBase rejects leaves the field
    // empty rather than at its default, and adds a message.
    auto host = [&](const char* chave, QString& destino) {
        const QString texto = s.value(QStringLiteral("Servicos/%1").arg(QLatin1String(chave))).toString();
        if (texto.trimmed().isEmpty())
            return;
        destino = ValidarBase(texto);
        if (destino.isEmpty())
            c.Erros << QStringLiteral("%1: o endereço \"%2\" não é um endereço http ou https válido.")
                           .arg(QLatin1String(chave), texto);
    };
    host("HostHidrologico", c.HostHidrologico);
    host("HostUsos", c.HostUsos);
    // An absent key keeps the default. Text that is not an integer, such as "1e3", or a value out
    // of range adds a message and keeps the default: InatividadeMs = 50 is below 100.
    auto limite = [&](const char* chave, qint64 minimo, qint64 maximo, auto& destino) {
        const QVariant v = s.value(QStringLiteral("Limites/%1").arg(QLatin1String(chave)));
        if (!v.isValid())
            return;
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok || n < minimo || n > maximo) {
            c.Erros << QStringLiteral("%1: o valor \"%2\" deve ser um inteiro de %3 a %4.")
                           .arg(QLatin1String(chave), v.toString())
                           .arg(minimo)
                           .arg(maximo);
            return;
        }
        // Converts to the integer type of whichever field is passed in.
        destino = static_cast<std::remove_reference_t<decltype(destino)>>(n);
    };
    // Allowed ranges: 100 ms to one hour (3,600,000 ms), 100 ms to 24 hours (86,400,000 ms), and 1
    // KiB to 4 GiB (2^32 = 4,294,967,296 bytes).
    limite("InatividadeMs", 100, 3600000, c.TempoInatividadeMs);
    limite("PrazoTotalMs", 100, 24 * 3600000, c.PrazoTotalMs);
    limite("TamanhoMaximo", 1024, qint64(1) << 32, c.TamanhoMaximo);
    return c;
}

// A mutable reference: changing it redirects the first ConfiguracaoWebService call and every later
// reload to another file.
QString& ArquivoConfiguracaoWebService()
{
    static QString arquivo = TConfiguracaoWebService::ArquivoPadrao();
    return arquivo;
}

// Read lazily on the first call. Later calls return the same object until it is reloaded.
TConfiguracaoWebService& ConfiguracaoWebService()
{
    static TConfiguracaoWebService configuracao = TConfiguracaoWebService::Ler(ArquivoConfiguracaoWebService());
    return configuracao;
}

void RecarregarConfiguracaoWebService()
{
    // Assigns into the same static object, so references already obtained see the new values.
    ConfiguracaoWebService() = TConfiguracaoWebService::Ler(ArquivoConfiguracaoWebService());
}

// ---------------------------------------------------------------------------
// Texts of the requests and answers

QString MontarConsulta(const QString& endereco, const QList<QPair<QString, QString>>& parametros)
{
    // The parameters are appended in list order, and the first one gets '?'. Names and values are
    // percent-encoded with '/' left as is: name "a b" and value "1/2" give "?a%20b=1/2".
    QString r = endereco;
    bool primeiro = true;
    for (const auto& [nome, valor] : parametros) {
        r += primeiro ? QLatin1Char('?') : QLatin1Char('&');
        primeiro = false;
        r += QString::fromLatin1(QUrl::toPercentEncoding(nome, "/"));
        r += QLatin1Char('=');
        r += QString::fromLatin1(QUrl::toPercentEncoding(valor, "/"));
    }
    return r;
}

// Accepts either '.' or ',' as the decimal mark. The first '.' becomes ',' before parsing with a
// comma decimal, so "12.5" and "12,5" both give 12.5.
double LerNumeroServico(const QString& texto)
{
    static const TFormatSettings virgula = [] {
        TFormatSettings fs;
        fs.DecimalSeparator = QLatin1Char(',');
        fs.ThousandSeparator = QLatin1Char('.');
        return fs;
    }();
    QString t = texto;
    const qsizetype i = t.indexOf(QLatin1Char('.'));
    if (i >= 0)
        t[i] = QLatin1Char(',');
    // Finite in the type that is stored: "1e999" fits the long double of
    // the conversion but not a double.
    const double v = double(StrToFloat(t, virgula));
    // Infinity and NaN are rejected here with the same message as unparsable text.
    if (!std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
    return v;
}

// Takes characters 5–6 and 0–3, so "YYYY-MM…" becomes "MM/YYYY". Empty text stays empty, and
// shorter text yields partial pieces without error.
QString DataServicoMesAno(const QString& texto)
{
    if (texto.isEmpty())
        return QString();
    return texto.mid(5, 2) + QLatin1Char('/') + texto.left(4);
}

// Prepends "01/" to "M/YYYY" or "MM/YYYY" to get the first day of that month. The regex rejects
// any extra text, and QDate rejects a month such as 13.
TDateTime LerDataMesAno(const QString& mesAno)
{
    const QString texto = QStringLiteral("01/") + mesAno;
    static const QRegularExpression formato(QStringLiteral("^\\d{2}/\\d{1,2}/\\d{4}$"));
    const QDate d = formato.match(texto).hasMatch() ? QDate::fromString(texto, QStringLiteral("dd/M/yyyy"))
                                                    : QDate();
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(texto));
    return DateToSerial(d);
}

// ---------------------------------------------------------------------------
// The document

TDocumentoXMLWeb::TDocumentoXMLWeb(QObject* parent) : QObject(parent) {}

TDocumentoXMLWeb::~TDocumentoXMLWeb() = default;

// Created on the first download and owned here, then reused by every later request of this object.
QNetworkAccessManager& TDocumentoXMLWeb::Gerenciador()
{
    if (!m_gerenciador)
        m_gerenciador = std::make_unique<QNetworkAccessManager>();
    return *m_gerenciador;
}

// Called first by every load, so a load that throws leaves the object inactive and without the
// previous document.
void TDocumentoXMLWeb::Desativar()
{
    m_ativo = false;
    m_documento.Limpar();
}

QString TDocumentoXMLWeb::MensagemSemResposta(const QString& url)
{
    return QStringLiteral("O serviço não respondeu a tempo: %1").arg(url);
}

QString TDocumentoXMLWeb::MensagemPrazo(const QString& url)
{
    return QStringLiteral("A consulta ao serviço excedeu o prazo: %1").arg(url);
}

QString TDocumentoXMLWeb::MensagemTamanho(const QString& url)
{
    return QStringLiteral("A resposta do serviço é grande demais: %1").arg(url);
}

namespace {

// Deleter for the reply. Disconnecting first keeps the signals that abort emits from reaching
// handlers that capture Baixar's locals.
struct ApagarResposta {
    void operator()(QNetworkReply* r) const
    {
        if (r) {
            r->disconnect();
            if (!r->isFinished())
                r->abort();
            delete r;
        }
    }
};

// The text of an XML answer: a byte-order mark or the encoding of the XML
// declaration decides; UTF-8 otherwise. Bytes that do not fit the encoding
// are an error.
QString Decodificar(const QByteArray& bytes, const QString& url)
{
    std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decodificador;
    // A detected encoding is used only when the bytes really begin with a UTF-8 or UTF-16
    // byte-order mark; FF FE also begins a UTF-32 LE mark. Anything else falls through to the
    // declaration.
    if (bom && (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
        decodificador = QStringDecoder(*bom);
    } else {
        static const QRegularExpression declaracao(
            QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
        // Only the first 512 bytes are searched. Latin-1 maps each byte to one character, so the
        // ASCII declaration is readable whatever the encoding.
        const auto m = declaracao.match(QString::fromLatin1(bytes.left(512)));
        const QString nome = m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8");
        decodificador = QStringDecoder(nome.toLatin1().constData());
        // An unknown encoding name gives an invalid decoder, reported instead of decoded as
        // something else.
        if (!decodificador.isValid())
            throw Exception(QStringLiteral("A resposta de %1 usa a codificação desconhecida \"%2\".").arg(url, nome));
    }
    QString texto = decodificador.decode(bytes);
    // Any byte sequence that is invalid for the chosen encoding makes the whole answer an error.
    if (decodificador.hasError())
        throw Exception(QStringLiteral("A resposta de %1 tem caracteres inválidos para a sua codificação.").arg(url));
    return texto;
}

}  // namespace

// Synchronous GET. The object's optional TamanhoMaximo, TempoInatividadeMs and PrazoTotalMs
// override the configured values. Every failure throws Exception, and the body is returned only
// for status 200 with no network error.
QByteArray TDocumentoXMLWeb::Baixar(const QUrl& url)
{
    const QString texto = url.toString(QUrl::FullyEncoded);
    const TConfiguracaoWebService& configuracao = ConfiguracaoWebService();
    const qint64 tamanhoMaximo = TamanhoMaximo.value_or(configuracao.TamanhoMaximo);
    QNetworkRequest pedido(url);
    // A redirection is an answer other than 200 like any other: the request
    // never goes to an address that was not configured.
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The body is counted against the cap as it arrives, uncompressed.
    pedido.setRawHeader("Accept-Encoding", "identity");
    // Turns off Qt's own transfer timeout; the inactivity timer below does that job.
    pedido.setTransferTimeout(0);

    std::unique_ptr<QNetworkReply, ApagarResposta> resposta(Gerenciador().get(pedido));
    QNetworkReply* r = resposta.get();
    QByteArray corpo;
    // The network layer buffers a body without Content-Length as fast as it
    // arrives unless the reply's buffer is bounded: it then waits for
    // readAll, and the size check below stops it just past the cap.
    const qint64 bufferLeitura = std::clamp<qint64>(tamanhoMaximo / 8, 16 * 1024, 1024 * 1024);
    r->setReadBufferSize(bufferLeitura);
    // The body grows geometrically, but never past what the cap lets in.
    m_bytesLidos = 0;
    // The ceiling is the largest body that can exist before the check aborts. Reserving doubles
    // capacity, capped there, but never below what is needed: capacity 100, need 150, ceiling 1000
    // reserves 200.
    auto acrescentar = [this, &corpo, teto = tamanhoMaximo + bufferLeitura + 1](const QByteArray& pedaco) {
        const qint64 preciso = corpo.size() + pedaco.size();
        if (preciso > corpo.capacity())
            corpo.reserve(std::max(preciso, std::min<qint64>(2 * corpo.capacity(), teto)));
        corpo += pedaco;
        m_bytesLidos = corpo.size();
    };
    QString falha;
    QEventLoop laco;
    QTimer inatividade, prazo;
    inatividade.setSingleShot(true);
    prazo.setSingleShot(true);
    inatividade.setInterval(TempoInatividadeMs.value_or(configuracao.TempoInatividadeMs));
    prazo.setInterval(PrazoTotalMs.value_or(configuracao.PrazoTotalMs));

    // The first reason wins, so a later timeout cannot replace a size error. The finished signal
    // caused by abort only quits the loop again.
    auto abortar = [&](const QString& motivo) {
        if (falha.isEmpty())
            falha = motivo;
        inatividade.stop();
        prazo.stop();
        if (!r->isFinished())
            r->abort();
        laco.quit();
    };
    // Headers have arrived, so the inactivity timer restarts. A declared Content-Length above the
    // cap stops the transfer before any body is read.
    QObject::connect(r, &QNetworkReply::metaDataChanged, &laco, [&] {
        inatividade.start();
        const QVariant tamanho = r->header(QNetworkRequest::ContentLengthHeader);
        if (tamanho.isValid() && tamanho.toLongLong() > tamanhoMaximo)
            abortar(MensagemTamanho(texto));
    });
    QObject::connect(r, &QNetworkReply::readyRead, &laco, [&] {
        // After a failure, data that arrives during the abort is not added to the body.
        if (!falha.isEmpty())
            return;
        acrescentar(r->readAll());
        if (corpo.size() > tamanhoMaximo)
            abortar(MensagemTamanho(texto));
        else
            inatividade.start();
    });
    // Finished only ends the loop; the last buffered bytes are read after it.
    QObject::connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QObject::connect(&inatividade, &QTimer::timeout, &laco, [&] { abortar(MensagemSemResposta(texto)); });
    QObject::connect(&prazo, &QTimer::timeout, &laco, [&] { abortar(MensagemPrazo(texto)); });
    inatividade.start();
    prazo.start();
    // A reply already finished would emit no further finished signal, and the loop would wait for
    // a timer. User input is held back while timers and network events keep running.
    if (!r->isFinished())
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    inatividade.stop();
    prazo.stop();

    if (!falha.isEmpty())
        throw Exception(falha);
    // The loop ended with neither a finished reply nor a recorded reason.
    if (!r->isFinished())
        throw Exception(MensagemSemResposta(texto));
    if (r->error() == QNetworkReply::NoError) {
        // Leftover bytes are taken only without an error, and the size is checked again.
        acrescentar(r->readAll());
        if (corpo.size() > tamanhoMaximo)
            throw Exception(MensagemTamanho(texto));
    }
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A network error with no HTTP status means no answer at all. Any status other than 200 comes
    // next, including redirects, which are not followed: 301 yields "código 301". A 200 carrying
    // an error is a body cut short.
    if (r->error() != QNetworkReply::NoError && !status.isValid())
        throw Exception(QStringLiteral("Não foi possível consultar o serviço %1: %2").arg(texto, r->errorString()));
    if (!status.isValid() || status.toInt() != 200)
        throw Exception(QStringLiteral("O serviço respondeu com o código %1 em vez de 200: %2")
                            .arg(status.isValid() ? status.toString() : QStringLiteral("?"), texto));
    if (r->error() != QNetworkReply::NoError)
        throw Exception(QStringLiteral("A resposta do serviço %1 chegou incompleta: %2").arg(texto, r->errorString()));
    return corpo;
}

// Deactivates first, and records `m_url` even when the address is rejected. The scheme and host
// are checked again because a URL can reach here without ValidarBase.
void TDocumentoXMLWeb::Carregar(const QUrl& url)
{
    Desativar();
    m_url = url;
    const QString texto = url.toString(QUrl::FullyEncoded);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        throw Exception(QStringLiteral("Endereço de serviço inválido: %1").arg(texto));
    CarregarResposta(Baixar(url), texto);
}

// Also takes a body obtained elsewhere; `origem` is used only in messages. Decoding errors pass
// through unchanged, and XML errors are rewrapped with line and column. The object becomes active
// only after the document loads.
void TDocumentoXMLWeb::CarregarResposta(const QByteArray& corpo, const QString& origem)
{
    Desativar();
    const QString xml = Decodificar(corpo, origem);
    try {
        m_documento.Carregar(xml);
    } catch (const EXMLInvalido& e) {
        throw Exception(QStringLiteral("A resposta de %1 não é um XML completo e válido: %2 (linha %3, coluna %4)")
                            .arg(origem, e.Motivo())
                            .arg(e.Linha())
                            .arg(e.Coluna()));
    }
    m_ativo = true;
}

// ---------------------------------------------------------------------------
// Requests

TWebSrviceDocument::TWebSrviceDocument(TDocumentoXMLWeb* documento) : m_documento(documento) {}

TWebSrviceDocument::~TWebSrviceDocument() = default;

QString TWebSrviceDocument::Consulta() const
{
    QList<QPair<QString, QString>> pares;
    for (const auto& p : m_parametros)
        pares.append({p->Nome, p->Valor});
    return MontarConsulta(m_endereco, pares);
}

// Records from the previous answer are dropped before the download, so a throw leaves none behind.
bool TWebSrviceDocument::Executar()
{
    m_dataSet = nullptr;
    m_registros.clear();
    m_documento->Desativar();
    const QString consulta = Consulta();
    // The query is already percent-encoded, so it is parsed as encoded instead of being encoded
    // twice.
    m_documento->Carregar(QUrl::fromEncoded(consulta.toLatin1(), QUrl::StrictMode));
    LerDataSet();
    return m_documento->Ativo();
}

// The records are the child elements of the first NewDataSet element in the order Nos() lists
// them. An answer without that element gives zero records, not an error.
void TWebSrviceDocument::LerDataSet()
{
    m_dataSet = nullptr;
    m_registros.clear();
    if (!m_documento->Ativo())
        return;
    for (const TNoXML* no : m_documento->Documento().Nos())
        if (no->EhElemento() && no->NomeLocal() == QLatin1String("NewDataSet")) {
            m_dataSet = no;
            break;
        }
    // The records are listed once per answer: reading record i is then
    // constant time, and converting an answer linear in its records.
    if (m_dataSet) {
        const QList<const TNoXML*> registros = m_dataSet->Elementos();
        m_registros.assign(registros.begin(), registros.end());
    }
}

int TWebSrviceDocument::ObterQuantidade() const
{
    return int(m_registros.size());
}

// An index out of range gives nullptr, which ObterCampo turns into false, so the field getters
// return -1 or an empty string.
const TNoXML* TWebSrviceDocument::ObterRegistro(int i) const
{
    return i >= 0 && size_t(i) < m_registros.size() ? m_registros[size_t(i)] : nullptr;
}

// The first record with that local name, or nullptr.
const TNoXML* TWebSrviceDocument::ObterRegistroPorNome(const QString& nome) const
{
    for (const TNoXML* r : m_registros)
        if (r->NomeLocal() == nome)
            return r;
    return nullptr;
}

void TWebSrviceDocument::LimparParametros()
{
    m_parametros.clear();
}

void TWebSrviceDocument::AdicionarParametro(const QString& nome, const QString& valor)
{
    m_parametros.push_back(std::make_unique<TParametro>(nome, valor));
}

// Sets every parameter with this name, so duplicates all change. A parameter is added only when
// none matched.
void TWebSrviceDocument::AtribuirParametro(const QString& nome, const QString& valor)
{
    bool achou = false;
    for (auto& p : m_parametros)
        if (p->Nome == nome) {
            p->Valor = valor;
            achou = true;
        }
    if (!achou)
        AdicionarParametro(nome, valor);
}

// The first child element with that local name supplies the text. On false, `valor` is left
// untouched.
bool TWebSrviceDocument::ObterCampo(const TNoXML* registro, const QString& campo, QString& valor)
{
    if (!registro)
        return false;
    for (const TNoXML* f : registro->Elementos())
        if (f->NomeLocal() == campo) {
            valor = f->Texto();
            return true;
        }
    return false;
}

// An empty or invalid base throws with the settings file name and every configuration error, so
// the message says why. The path is appended as it stands.
void TWebSrviceDocument::AtribuirEndereco(const QString& base, const QString& caminho)
{
    const QString b = TConfiguracaoWebService::ValidarBase(base);
    if (b.isEmpty()) {
        QString mensagem = QStringLiteral("O endereço do serviço não está configurado (arquivo %1).")
                               .arg(ArquivoConfiguracaoWebService());
        for (const QString& erro : ConfiguracaoWebService().Erros)
            mensagem += QLatin1Char('\n') + erro;
        throw Exception(mensagem);
    }
    m_endereco = b + caminho;
}

bool TWebServiceVazoesPostoFlu::Consultar(const QString& estacao, const QString& dataInicial,
                                          const QString& dataFinal)
{
    AtribuirEndereco(ConfiguracaoWebService().HostHidrologico, QLatin1String(CaminhosWebService::Vazoes));
    LimparParametros();
    AdicionarParametro(QStringLiteral("iEstacao"), estacao);
    AdicionarParametro(QStringLiteral("strDataInicial"), dataInicial);
    AdicionarParametro(QStringLiteral("strDataFinal"), dataFinal);
    return Executar();
}

double TWebServiceVazoesPostoFlu::ObterVazao(int i) const
{
    QString v;
    // -1.0 when the record or field is missing. A field that is present but unparsable throws from
    // LerNumeroServico.
    return ObterCampo(ObterRegistro(i), QStringLiteral("Media"), v) ? LerNumeroServico(v) : -1.0;
}

QString TWebServiceVazoesPostoFlu::ObterData(int i) const
{
    QString v;
    return ObterCampo(ObterRegistro(i), QStringLiteral("Data"), v) ? DataServicoMesAno(v) : QString();
}

bool TWebServiceChuvasPostoPlu::Consultar(const QString& estacao, const QString& dataInicial,
                                          const QString& dataFinal)
{
    AtribuirEndereco(ConfiguracaoWebService().HostHidrologico, QLatin1String(CaminhosWebService::Chuvas));
    // Unlike the flow query, other parameters set earlier on this object stay in the query.
    AtribuirParametro(QStringLiteral("iEstacao"), estacao);
    AtribuirParametro(QStringLiteral("strDataInicial"), dataInicial);
    AtribuirParametro(QStringLiteral("strDataFinal"), dataFinal);
    return Executar();
}

double TWebServiceChuvasPostoPlu::ObterChuva(int i) const
{
    QString v;
    return ObterCampo(ObterRegistro(i), QStringLiteral("Total"), v) ? LerNumeroServico(v) : -1.0;
}

QString TWebServiceChuvasPostoPlu::ObterData(int i) const
{
    QString v;
    return ObterCampo(ObterRegistro(i), QStringLiteral("Data"), v) ? DataServicoMesAno(v) : QString();
}

bool TWebServiceUsosConsuntivos::ConsultarPorBaciaData(const QString& bacia, const QString& anoMes)
{
    AtribuirEndereco(ConfiguracaoWebService().HostUsos, QLatin1String(CaminhosWebService::UsosPorBaciaData));
    LimparParametros();
    AdicionarParametro(QStringLiteral("strBacia"), bacia);
    AdicionarParametro(QStringLiteral("strAnoMes"), anoMes);
    return Executar();
}

bool TWebServiceUsosConsuntivos::ConsultarPorBacia(const QString& bacia)
{
    AtribuirEndereco(ConfiguracaoWebService().HostUsos, QLatin1String(CaminhosWebService::UsosPorBacia));
    LimparParametros();
    AdicionarParametro(QStringLiteral("strBacia"), bacia);
    return Executar();
}

// Adds every field whose name starts with the prefix to the running `soma` without resetting it.
// Fields 1.5 and 2 add 3.5. One unparsable value throws.
bool TWebServiceUsosConsuntivos::SomarConsumos(const TNoXML* registro, double& soma)
{
    bool achou = false;
    for (const TNoXML* f : registro->Elementos())
        if (f->NomeLocal().startsWith(QLatin1String("VazVzCons"))) {
            soma += LerNumeroServico(f->Texto());
            achou = true;
        }
    return achou;
}

double TWebServiceUsosConsuntivos::ObterVazaoConsumida() const
{
    // Only the first record named UsosConsuntivos is summed.
    const TNoXML* r = ObterRegistroPorNome(QStringLiteral("UsosConsuntivos"));
    if (!r)
        return -1.0;
    double soma = 0.0;
    return SomarConsumos(r, soma) ? soma : -1.0;
}

double TWebServiceUsosConsuntivos::ObterVazaoConsumidaMes(const QString& anoMes) const
{
    double soma = 0.0;
    bool achou = false;
    for (const TNoXML* r : m_registros) {
        QString mes;
        if (ObterCampo(r, QStringLiteral("VazAnoMes"), mes) && mes == anoMes)
            achou = SomarConsumos(r, soma) || achou;
    }
    return achou ? soma : -1.0;
}
