// The web-service requests and the windows that import from them, against a
// local HTTP server the test starts on 127.0.0.1 (port chosen by the system).
#include "torvelin/ImportacaoWeb.h"
#include "torvelin/WebService.h"
#include "torvelin/dtmPersistencia.h"

#include "EntradasHostis.h"
#include "ParTeste.h"
#include "PortaRecusada.h"
#include "ServidorHTTPTeste.h"

#include "merrowin/Numeros.h"
#include "telvarn/GISElementos.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "TrocaNaAbertura.h"
#include <sys/stat.h>

#include <atomic>
#include <memory>

namespace {

// Builds one <Table> record: the Data element is left out when data is empty, and the field
// element only when valor is a null QByteArray.
QByteArray Registro(const QByteArray& data, const QByteArray& campo, const QByteArray& valor)
{
    QByteArray r = "<Table>";
    if (!data.isEmpty())
        r += "<Data>" + data + "</Data>";
    if (!valor.isNull())
        r += "<" + campo + ">" + valor + "</" + campo + ">";
    return r + "</Table>";
}

// Wraps records in an XML declaration and a NewDataSet root, the shape the services answer with.
QByteArray DataSet(const QByteArray& registros)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<NewDataSet>" + registros + "</NewDataSet>";
}

// Takes the target of a request line such as "GET /p?iEstacao=123 HTTP/1.1", the second
// space-separated token, and decodes the named query value ("123"); an absent name gives an empty
// string.
QString Parametro(const QByteArray& linha, const QString& nome)
{
    const QByteArray alvo = linha.split(' ').value(1);
    return QUrlQuery(QUrl::fromEncoded(alvo).query()).queryItemValue(nome, QUrl::FullyDecoded);
}

// Everything one import test needs: a database, a server, the settings.
class Ambiente {
public:
    // Creates the database in the temporary directory and saves the global settings and
    // settings-file path so the destructor can put them back.
    explicit Ambiente(TServidorHTTPTeste::TResponder r) : servidor(std::move(r))
    {
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        salvo = ConfiguracaoWebService();
        arquivoSalvo = ArquivoConfiguracaoWebService();
        // The commands read the settings file again: it names this server.
        ArquivoConfiguracaoWebService() = dir.filePath("webservices.ini");
        // HostUsos is the same server under "/usos", so consumptive-use paths can be told apart
        // from the hydrological ones.
        Configurar("[Servicos]\nHostHidrologico=" + servidor.Base() + "\nHostUsos=" + servidor.Base() + "/usos\n");
    }
    // Runs before the members are destroyed, so the settings are restored while the server and
    // directory still exist.
    ~Ambiente()
    {
        ArquivoConfiguracaoWebService() = arquivoSalvo;
        ConfiguracaoWebService() = salvo;
    }
    // Writes the settings file (the next command reads it).
    void EscreverConfiguracao(const QString& ini)
    {
        // Only writes the file; the commands read it again themselves, and Configurar reloads it
        // at once as well.
        QFile f(ArquivoConfiguracaoWebService());
        // ASSERT in a void function returns early if the file cannot be opened.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini.toUtf8());
    }
    void Configurar(const QString& ini)
    {
        EscreverConfiguracao(ini);
        RecarregarConfiguracaoWebService();
    }

    // Adds one live station row, named P followed by its id, for the update forms to query.
    void Estacao(int id)
    {
        dao.Conexao().ExecutarComando(
            "INSERT INTO tb_estacao (RegistroID, Removido, id_Estacao, Nom_Nome) VALUES (?, 0, ?, ?)",
            {id, id, QString("P%1").arg(id)});
    }
    // Number of flow rows stored for one station, so tests can check what a run kept.
    qint64 Linhas(int estacao)
    {
        return LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM Vazoes WHERE EstacaoCodigo = ?", {estacao}));
    }

    // Without a proxy requests go straight to 127.0.0.1. The one-second idle limit and the
    // 2.5-second total limit make failing cases end fast. The 64 KiB cap is smaller than the
    // answers Grande builds.
    static void Preparar(TDocumentoXMLWeb* doc)
    {
        doc->Gerenciador().setProxy(QNetworkProxy::NoProxy);
        doc->TempoInatividadeMs = 1000;
        doc->PrazoTotalMs = 2500;
        doc->TamanhoMaximo = 64 * 1024;
    }

    // Declared first, so it is destroyed last, after dao and the server.
    QTemporaryDir dir;
    TdtmDAO dao;
    TServidorHTTPTeste servidor;
    TConfiguracaoWebService salvo;
    QString arquivoSalvo;
};

// Collects messages in place of dialogs; the hook captures this, so the struct must stay alive
// while the hook can still be called.
struct Mensagens {
    QList<QPair<TMsgDlgType, QString>> lista;
    TMostrarMensagem Gancho()
    {
        return [this](TMsgDlgType t, const QString& s) { lista.append({t, s}); };
    }
};

}  // namespace

// Parameters are joined as name=value with & after ?, and the slashes in the dates are left as
// they are.
TEST(WebServiceConsulta, ValuesArePercentEncodedButSlashesStay)
{
    EXPECT_EQ(MontarConsulta("http://h/fcthservices/mma.asmx/Vazoes",
                             {{"iEstacao", "123"}, {"strDataInicial", "01/1950"}, {"strDataFinal", "12/2006"}}),
              "http://h/fcthservices/mma.asmx/Vazoes?iEstacao=123&strDataInicial=01/1950&strDataFinal=12/2006");
    struct Caso {
        QString valor, esperado;
    };
    // &, =, space, #, + and ? are percent-encoded so a value cannot add a parameter; a non-ASCII
    // letter becomes its UTF-8 bytes, and an empty value stays empty.
    const Caso casos[] = {
        {"861&strAnoMes=1", "861%26strAnoMes%3D1"},
        {"86 1#x", "86%201%23x"},
        {"a+b?c", "a%2Bb%3Fc"},
        {"Ç", "%C3%87"},
        {"", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MontarConsulta("http://h/p", {{"strBacia", c.valor}}), "http://h/p?strBacia=" + c.esperado)
            << c.valor.toStdString();
}

TEST(WebServiceConsulta, BaseAddressesOnlyHttpAndHttps)
{
    // Surrounding spaces and a trailing slash are dropped.
    EXPECT_EQ(TConfiguracaoWebService::ValidarBase("http://host:8080/"), "http://host:8080");
    EXPECT_EQ(TConfiguracaoWebService::ValidarBase(" https://host/base "), "https://host/base");
    // Other schemes, a missing scheme or host, a query and user information are each refused with
    // an empty result.
    for (const char* ruim : {"ftp://host", "file:///etc", "host", "http://", "http://h/?q=1", "http://u:p@h",
                             "javascript:alert(1)"})
        EXPECT_TRUE(TConfiguracaoWebService::ValidarBase(ruim).isEmpty()) << ruim;
}

TEST(WebServiceConsulta, SettingsFileIsReadAndCheckedLineByLine)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath("webservices.ini");
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One good host, one host with another scheme, a limit that is not a number and two valid
    // limits.
    f.write("[Servicos]\nHostHidrologico=https://dados.exemplo/\nHostUsos=gopher://x\n"
            "[Limites]\nInatividadeMs=5000\nPrazoTotalMs=abc\nTamanhoMaximo=2048\n");
    f.close();
    const TConfiguracaoWebService c = TConfiguracaoWebService::Ler(arq);
    EXPECT_EQ(c.HostHidrologico, "https://dados.exemplo");
    EXPECT_TRUE(c.HostUsos.isEmpty());
    EXPECT_EQ(c.TempoInatividadeMs, 5000);
    // A value that fails to parse keeps the default.
    EXPECT_EQ(c.PrazoTotalMs, TConfiguracaoWebService().PrazoTotalMs);
    EXPECT_EQ(c.TamanhoMaximo, 2048);
    // Two errors: HostUsos and PrazoTotalMs.
    EXPECT_EQ(c.Erros.size(), 2);
    // A missing settings file gives defaults and no error.
    EXPECT_TRUE(TConfiguracaoWebService::Ler(dir.filePath("nada.ini")).Erros.isEmpty());
    // A pipe there is named, never waited on.
    const QString fifo = dir.filePath("fila.ini");
    // Creates a named pipe at the settings path; opening such a pipe for reading would wait for a
    // writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList erros;
    // The read runs through TTrocaNaAbertura::Ler, and the test expects r.esperou false and a
    // single error naming the pipe.
    const auto r = TTrocaNaAbertura::Ler(fifo, [&] { erros = TConfiguracaoWebService::Ler(fifo).Erros; });
    EXPECT_FALSE(r.esperou) << "the settings waited on the pipe";
    EXPECT_EQ(erros, QStringList{QStringLiteral("Não foi possível abrir o arquivo \"%1\": é um pipe nomeado (FIFO), "
                                                "não um arquivo comum")
                                     .arg(fifo)});
}

class NumeroServicoTest : public ::testing::TestWithParam<char> {};

// Service numbers use a point whatever the process separator, and a comma is accepted too.
TEST_P(NumeroServicoTest, PointDecimalsReadWhateverTheProcessSeparator)
{
    TSeparadorDecimalTemporario sep(QChar(GetParam()), GetParam() == ',' ? QChar('.') : QChar(','));
    EXPECT_DOUBLE_EQ(LerNumeroServico("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(LerNumeroServico("0"), 0.0);
    EXPECT_DOUBLE_EQ(LerNumeroServico("-1"), -1.0);
    EXPECT_DOUBLE_EQ(LerNumeroServico("3,25"), 3.25);
    EXPECT_THROW(LerNumeroServico("abc"), EConvertError);
    EXPECT_THROW(LerNumeroServico(""), EConvertError);
    // Finite as a long double but not as the double that is stored.
    for (const char* fora : {"1e999", "-1e999", "1.7e309"})
        EXPECT_THROW(LerNumeroServico(fora), EConvertError) << fora;
    // 1e308 still fits a double and is read.
    EXPECT_DOUBLE_EQ(LerNumeroServico("1e308"), 1e308);
    // Month and year come from the timestamp; time and offset are ignored.
    EXPECT_EQ(DataServicoMesAno("2005-03-01T00:00:00-03:00"), "03/2005");
    EXPECT_EQ(SerialToDate(LerDataMesAno("03/2005")), QDate(2005, 3, 1));
    EXPECT_THROW(LerDataMesAno(""), EConvertError);
    // An empty text and month 13 are both refused.
    EXPECT_THROW(LerDataMesAno("13/2005"), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Separadores, NumeroServicoTest, ::testing::Values('.', ','));

TEST(WebServiceRequisicao, RequestLinesOfTheFourOperations)
{
    // The server always answers an empty data set; only the request lines matter here.
    Ambiente amb([](const QByteArray&) { return TRespostaTeste{TRespostaTeste::Normal, 200, DataSet("")}; });
    ASSERT_TRUE(amb.servidor.Escutando());
    TDocumentoXMLWeb doc;
    Ambiente::Preparar(&doc);
    // The three services share one document.
    TWebServiceVazoesPostoFlu vazoes(&doc);
    TWebServiceChuvasPostoPlu chuvas(&doc);
    TWebServiceUsosConsuntivos usos(&doc);
    EXPECT_TRUE(vazoes.Consultar("123", "01/1950", "12/2006"));
    EXPECT_TRUE(chuvas.Consultar("44", "01/1990", "12/1991"));
    // The second Chuvas call replaces the parameters, so there are still three.
    EXPECT_TRUE(chuvas.Consultar("45", "01/1990", "12/1991"));  // parameters given again, not appended
    // Spaces, & and # in the basin code are percent-encoded and cannot add a parameter.
    EXPECT_TRUE(usos.ConsultarPorBaciaData("7614 & #9", "200503"));
    EXPECT_TRUE(usos.ConsultarPorBacia("76141"));
    const QList<QByteArray> esperado = {
        "GET /fcthservices/mma.asmx/Vazoes?iEstacao=123&strDataInicial=01/1950&strDataFinal=12/2006 HTTP/1.1",
        "GET /fcthservices/mma.asmx/Chuvas?iEstacao=44&strDataInicial=01/1990&strDataFinal=12/1991 HTTP/1.1",
        "GET /fcthservices/mma.asmx/Chuvas?iEstacao=45&strDataInicial=01/1990&strDataFinal=12/1991 HTTP/1.1",
        "GET /usos/pnrhservices/UsosConsuntivos.asmx/UsosPorBaciaData?strBacia=7614%20%26%20%239&strAnoMes=200503 HTTP/1.1",
        "GET /usos/pnrhservices/UsosConsuntivos.asmx/UsosPorBacia?strBacia=76141 HTTP/1.1",
    };
    // Pedidos holds the request lines in arrival order, with the consumptive-use paths under
    // /usos.
    EXPECT_EQ(amb.servidor.Pedidos, esperado);
    EXPECT_EQ(chuvas.Parametros().size(), 3u);
}

TEST(WebServiceRequisicao, RecordsFieldsAndMissingDataSet)
{
    // A record with date and Media, one without date, and one with another field.
    QByteArray corpo = DataSet(Registro("2005-03-01T00:00:00", "Media", "12.5") + Registro("", "Media", "3")
                               + Registro("2005-05-01T00:00:00", "Outro", "1"));
    Ambiente amb([&](const QByteArray&) { return TRespostaTeste{TRespostaTeste::Normal, 200, corpo}; });
    TDocumentoXMLWeb doc;
    Ambiente::Preparar(&doc);
    TWebServiceVazoesPostoFlu s(&doc);
    // Under a comma separator the service's point decimals still read.
    TSeparadorDecimalTemporario sep(QChar(','));
    ASSERT_TRUE(s.Consultar("1", "01/2005", "12/2005"));
    // All three Table records count, whatever fields they hold.
    EXPECT_EQ(s.ObterQuantidade(), 3);
    EXPECT_DOUBLE_EQ(s.ObterVazao(0), 12.5);
    EXPECT_EQ(s.ObterData(0), "03/2005");
    // A record without a date gives an empty string.
    EXPECT_EQ(s.ObterData(1), "");
    // A record without Media gives -1, and so does index 7, past the last record.
    EXPECT_DOUBLE_EQ(s.ObterVazao(2), -1.0);
    EXPECT_DOUBLE_EQ(s.ObterVazao(7), -1.0);
    // Looking up "Table" by name gives the first record.
    EXPECT_EQ(s.ObterRegistroPorNome("Table"), s.ObterRegistro(0));

    // With a root other than NewDataSet, no record is counted even though a Table element is
    // present.
    corpo = "<?xml version=\"1.0\"?><DataSet><Table/></DataSet>";
    ASSERT_TRUE(s.Consultar("1", "01/2005", "12/2005"));
    EXPECT_EQ(s.ObterQuantidade(), 0);
    EXPECT_EQ(s.ObterRegistro(0), nullptr);
}

TEST(WebServiceRequisicao, ConsumptiveFlowsWithPointDecimalsUnderAComma)
{
    TSeparadorDecimalTemporario sep(QChar(','));
    // Two records for 200503, one for 200504 and one for 200506 with no consumption field.
    const QByteArray corpo =
        "<NewDataSet>"
        "<UsosConsuntivos><VazAnoMes>200503</VazAnoMes><VazVzConsHum>1.5</VazVzConsHum><VazVzConsAni>0.25</VazVzConsAni></UsosConsuntivos>"
        "<UsosConsuntivos><VazAnoMes>200504</VazAnoMes><VazVzConsIrr>2</VazVzConsIrr></UsosConsuntivos>"
        "<UsosConsuntivos><VazAnoMes>200503</VazAnoMes><VazVzConsIrr>1</VazVzConsIrr></UsosConsuntivos>"
        "<UsosConsuntivos><VazAnoMes>200506</VazAnoMes><Outro>1</Outro></UsosConsuntivos>"
        "</NewDataSet>";
    Ambiente amb([&](const QByteArray&) { return TRespostaTeste{TRespostaTeste::Normal, 200, corpo}; });
    TDocumentoXMLWeb doc;
    Ambiente::Preparar(&doc);
    TWebServiceUsosConsuntivos s(&doc);
    ASSERT_TRUE(s.ConsultarPorBacia("7"));
    // All consumption fields of all records of the month are summed: 1.5 + 0.25 + 1 = 2.75.
    EXPECT_DOUBLE_EQ(s.ObterVazaoConsumidaMes("200503"), 2.75);
    EXPECT_DOUBLE_EQ(s.ObterVazaoConsumidaMes("200504"), 2.0);
    EXPECT_DOUBLE_EQ(s.ObterVazaoConsumidaMes("200505"), -1.0);
    // A month with no record, or with no consumption field, gives -1.
    EXPECT_DOUBLE_EQ(s.ObterVazaoConsumidaMes("200506"), -1.0);
    // 1.75 is the first record's 1.5 + 0.25.
    EXPECT_DOUBLE_EQ(s.ObterVazaoConsumida(), 1.75);
}

// --- the rain-gauge update --------------------------------------------------

TEST(AtualizarPostos, ValuesStoredSkippedAndCounted)
{
    TSeparadorDecimalTemporario sep(QChar(','));
    // Station 10 gets four records (12.5, -1, 0 and a record with another field), 11 a document
    // without a data set, and any other an empty data set.
    Ambiente amb([](const QByteArray& linha) {
        const QString estacao = Parametro(linha, "iEstacao");
        if (estacao == "10")
            return TRespostaTeste{TRespostaTeste::Normal, 200,
                                  DataSet(Registro("2005-03-01T00:00:00", "Total", "12.5")
                                          + Registro("2005-04-01T00:00:00", "Total", "-1")
                                          + Registro("2005-05-01T00:00:00", "Total", "0")
                                          + Registro("2005-06-01T00:00:00", "Outro", "7"))};
        if (estacao == "11")
            return TRespostaTeste{TRespostaTeste::Normal, 200, QByteArray("<Nada/>")};
        return TRespostaTeste{TRespostaTeste::Normal, 200, DataSet("")};
    });
    amb.Estacao(10);
    amb.Estacao(11);
    amb.Estacao(12);
    TfrmAtualizarPostos form(nullptr, &amb.dao);
    // Request limits go on the document the form loads from.
    Ambiente::Preparar(form.XMLVazoes);
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    int aberturas = 0;
    // Replaces the window's display: opening is counted and returns 0.
    form.Mostrar = [&] { return ++aberturas, 0; };
    form.Executar();
    form.Executar();  // a second opening lists each year once
    EXPECT_EQ(aberturas, 2);
    // One entry per year from 1950 to the current year.
    EXPECT_EQ(form.cbInicio->count(), QDate::currentDate().year() - 1950 + 1);
    EXPECT_EQ(form.cbInicio->currentText(), "1950");
    EXPECT_EQ(form.cbFim->currentText(), QString::number(QDate::currentDate().year()));
    form.cbInicio->setCurrentText("2005");
    form.cbFim->setCurrentText("2005");

    // Runs the update for the default kind, one request per station (10, 11, 12), with the chosen
    // years as the dates.
    form.BitBtn3Click();
    EXPECT_EQ(amb.servidor.Pedidos.size(), 3);
    EXPECT_EQ(Parametro(amb.servidor.Pedidos.value(0), "strDataInicial"), "01/2005");
    EXPECT_EQ(Parametro(amb.servidor.Pedidos.value(0), "strDataFinal"), "12/2005");
    // For station 10, 12.5 and 0 are stored, while the -1 and the record without Total are
    // skipped.
    EXPECT_EQ(amb.Linhas(10), 2);
    auto q = amb.dao.Conexao().Executar("SELECT Data, Media, OrigemInformacao FROM Vazoes WHERE EstacaoCodigo = 10"
                                        " ORDER BY Data");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(LerData(q.value(0)), QDate(2005, 3, 1));
    EXPECT_DOUBLE_EQ(LerReal(q.value(1)), 12.5);
    // 2, the same number CodigoGravadoDaOrigem gives for ocImportado.
    EXPECT_EQ(LerInteiro(q.value(2)), 2);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(LerData(q.value(0)), QDate(2005, 5, 1));
    // Zero is stored as a value, not treated as missing.
    EXPECT_DOUBLE_EQ(LerReal(q.value(1)), 0.0);
    // A document without a data set stores nothing but does not end the run: station 12 is still
    // asked.
    EXPECT_EQ(amb.Linhas(11), 0);
    ASSERT_EQ(msgs.lista.size(), 1);
    EXPECT_EQ(msgs.lista[0].first, mtInformation);
    // Only the station that got a value counts as imported.
    EXPECT_EQ(msgs.lista[0].second,
              "Total de estações encontradas: 3\rEstações Pluviométricas importadas com sucesso: 1");
}

TEST(AtualizarPostos, NoRainGaugeReportsZero)
{
    // No station exists, so no request is made and the server's answer is never used.
    Ambiente amb([](const QByteArray&) { return TRespostaTeste{}; });
    TfrmAtualizarPostos form(nullptr, &amb.dao);
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    // The message names the chosen kind.
    form.rbFluviometricas->setChecked(true);
    form.BitBtn3Click();
    ASSERT_EQ(msgs.lista.size(), 1);
    EXPECT_EQ(msgs.lista[0].second, "Total de estações encontradas: 0\rEstações Fluviométricas importadas com sucesso: 0");
}

// A name for the test and the answer every station other than 10 gets.
struct CasoFalha {
    const char* nome;
    TRespostaTeste resposta;
};

class FalhaServicoTest : public ::testing::TestWithParam<CasoFalha> {};

TEST_P(FalhaServicoTest, BadAnswerEndsTheRunAndStoresNothingOfThatStation)
{
    const CasoFalha& caso = GetParam();
    // Station 10 answers well; the case's answer goes to any other station.
    Ambiente amb([&](const QByteArray& linha) {
        if (Parametro(linha, "iEstacao") == "10")
            return TRespostaTeste{TRespostaTeste::Normal, 200,
                                  DataSet(Registro("2005-03-01T00:00:00", "Total", "12.5"))};
        return caso.resposta;
    });
    amb.Estacao(10);
    amb.Estacao(20);
    amb.Estacao(30);
    TfrmAtualizarPostos form(nullptr, &amb.dao);
    Ambiente::Preparar(form.XMLVazoes);
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    form.Mostrar = [] { return 0; };
    form.Executar();
    QElapsedTimer relogio;
    relogio.start();
    // Returns the number of stations imported: only station 10.
    const int importadas = form.AtualizarPostosPluviometricos("Pluviométricas");
    // Each failing answer must end the run well within the bound instead of hanging.
    EXPECT_LT(relogio.elapsed(), LimiteSemTravar(20000));
    EXPECT_EQ(importadas, 1);
    EXPECT_EQ(amb.Linhas(10), 1);
    EXPECT_EQ(amb.Linhas(20), 0);
    EXPECT_EQ(amb.Linhas(30), 0);
    // The run ended at station 20, asked for after station 10. The network
    // layer itself sends a request again (twice at most) when the server
    // closes the connection before the answer is read: such repeats are
    // still station 20's one turn.
    QStringList estacoes;
    for (const QByteArray& linha : amb.servidor.Pedidos)
        estacoes << Parametro(linha, "iEstacao");
    QStringList vezes = estacoes;
    vezes.removeDuplicates();
    const std::string pedidos = amb.servidor.Pedidos.join('\n').toStdString();
    EXPECT_EQ(vezes, (QStringList{"10", "20"})) << pedidos;
    EXPECT_EQ(estacoes.count(QStringLiteral("10")), 1) << pedidos;
    // At most 4 requests: station 10 once, and station 20's first request plus up to two repeats.
    EXPECT_LE(estacoes.size(), 4) << pedidos;
    ASSERT_EQ(msgs.lista.size(), 1);
    EXPECT_EQ(msgs.lista[0].first, mtError);
    // A failed request leaves no answer behind (a bad value comes from an answer that was read).
    if (std::string(caso.nome) != "valorRuim" && std::string(caso.nome) != "semData"
        && std::string(caso.nome) != "infinito")
        EXPECT_FALSE(form.XMLVazoes->Ativo());
}

namespace {
// Repeats one record until the body passes 100 KiB, over the 64 KiB cap Preparar sets.
QByteArray Grande()
{
    QByteArray r;
    while (r.size() < 100 * 1024)
        r += Registro("2005-03-01T00:00:00", "Total", "1");
    return DataSet(r);
}
// A valid three-record answer, so in the transport cases only the way it is sent differs.
const QByteArray Bom = DataSet(Registro("2005-03-01T00:00:00", "Total", "12.5")
                               + Registro("2005-04-01T00:00:00", "Total", "13.5")
                               + Registro("2005-05-01T00:00:00", "Total", "14.5"));
}  // namespace

// Each case either names a TRespostaTeste mode or uses a body that must be refused. The bodies are
// status 500, status 302, answers over the cap, a DOCTYPE declaring an external entity, a second
// root element, "1,2,3", "1e999", a record without a date, and a byte that cannot occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Falhas, FalhaServicoTest,
    ::testing::Values(
        CasoFalha{"silencio", {TRespostaTeste::Silencio, 200, Bom}},
        CasoFalha{"corteTamanho", {TRespostaTeste::CorteTamanho, 200, Bom}},
        CasoFalha{"corteFechamento", {TRespostaTeste::CorteFechamento, 200, Bom}},
        CasoFalha{"corteChunk", {TRespostaTeste::CorteChunk, 200, Bom}},
        CasoFalha{"erro500", {TRespostaTeste::Normal, 500, Bom}},
        CasoFalha{"redirecionamento", {TRespostaTeste::Normal, 302, Bom}},
        CasoFalha{"gotejar", {TRespostaTeste::Gotejar, 200, Bom}},
        CasoFalha{"grandeComTamanho", {TRespostaTeste::Normal, 200, Grande()}},
        CasoFalha{"grandeSemTamanho", {TRespostaTeste::SemTamanho, 200, Grande()}},
        CasoFalha{"dtd", {TRespostaTeste::Normal, 200,
                          "<?xml version=\"1.0\"?><!DOCTYPE NewDataSet [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<NewDataSet><Table><Data>2005-03-01T00:00:00</Data><Total>&x;</Total></Table></NewDataSet>"}},
        CasoFalha{"duasRaizes", {TRespostaTeste::Normal, 200, Bom + "<NewDataSet/>"}},
        CasoFalha{"valorRuim", {TRespostaTeste::Normal, 200,
                                DataSet(Registro("2005-03-01T00:00:00", "Total", "1")
                                        + Registro("2005-04-01T00:00:00", "Total", "1,2,3"))}},
        CasoFalha{"infinito", {TRespostaTeste::Normal, 200,
                               DataSet(Registro("2005-03-01T00:00:00", "Total", "1")
                                       + Registro("2005-04-01T00:00:00", "Total", "1e999"))}},
        CasoFalha{"semData", {TRespostaTeste::Normal, 200,
                              DataSet(Registro("2005-03-01T00:00:00", "Total", "1") + Registro("", "Total", "2"))}},
        CasoFalha{"codificacaoInvalida", {TRespostaTeste::Normal, 200,
                                          DataSet(Registro("2005-03-01T00:00:00", "Total", "1\xff"))}}),
    [](const ::testing::TestParamInfo<CasoFalha>& i) { return std::string(i.param.nome); });

// Station 4500 answers one record; 4600 gets an empty data set.
TEST(ImportarVazoes, FlowsOfTheListedSeriesAndClosingMessage)
{
    TSeparadorDecimalTemporario sep(QChar(','));
    Ambiente amb([](const QByteArray& linha) {
        if (Parametro(linha, "iEstacao") == "4500")
            return TRespostaTeste{TRespostaTeste::Normal, 200,
                                  DataSet(Registro("2001-02-01T00:00:00", "Media", "7.25"))};
        return TRespostaTeste{TRespostaTeste::Normal, 200, DataSet("")};
    });
    TSeqList lista;
    // Series named by station code, with no cells.
    lista.Adicionar(new TSequencia("4500", 0));
    lista.Adicionar(new TSequencia("4600", 0));
    TfrmImportarVazoes form(nullptr, &amb.dao);
    Ambiente::Preparar(form.XMLPostoFlu);
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    form.Mostrar = [] { return 0; };
    form.Executar(&lista);
    // A second opening does not list the years twice.
    form.Executar(&lista);
    EXPECT_EQ(form.cbDataInicio->count(), QDate::currentDate().year() - 1950 + 1);
    // Returns the count of stations imported: only 4500.
    EXPECT_EQ(form.BitBtn1Click(), 1);
    EXPECT_EQ(amb.Linhas(4500), 1);
    // One request per series, from 01/1950, the first year listed.
    EXPECT_EQ(amb.servidor.Pedidos.size(), 2);
    EXPECT_TRUE(amb.servidor.Pedidos[0].startsWith("GET /fcthservices/mma.asmx/Vazoes?iEstacao=4500&strDataInicial=01/1950"));
    ASSERT_EQ(msgs.lista.size(), 1);
    EXPECT_EQ(msgs.lista[0].second, "Vazões Médias Mensais importadas com sucesso!");
}

// --- consumptive uses ---------------------------------------------------------

namespace {
// A reach whose COBACIA is padded with spaces; the requests show strBacia=7611 unpadded, so the
// form trims it.
TGISLinha* Trecho(const QString& cobacia)
{
    auto* l = new TGISLinha;
    l->Informacoes.Adicionar("COBACIA", " " + cobacia + " ");
    return l;
}
}  // namespace

TEST(Usos, UpstreamSelectedAndTotalPerMonth)
{
    TSeparadorDecimalTemporario sep(QChar('.'));
    // Upstream reach 7611 uses 0.1 in January and 0.5 in March; the
    // selected reach 7610 uses 0.2 in January and 0.7 in February.
    Ambiente amb([](const QByteArray& linha) {
        // UsosPorBaciaData answers the selected reach's months. UsosPorBacia answers a whole
        // series for an upstream reach. 7610's series (100) would show only if the selected code
        // were also asked as upstream.
        const QString bacia = Parametro(linha, "strBacia");
        const QString mes = Parametro(linha, "strAnoMes");
        QByteArray r;
        if (linha.contains("UsosPorBaciaData")) {
            if (bacia == "7610" && mes == "200001")
                r = "<UsosConsuntivos><VazVzConsA>0.2</VazVzConsA></UsosConsuntivos>";
            if (bacia == "7610" && mes == "200002")
                r = "<UsosConsuntivos><VazVzConsA>0.7</VazVzConsA></UsosConsuntivos>";
        } else if (bacia == "7611") {
            r = "<T><VazAnoMes>200001</VazAnoMes><VazVzConsA>0.1</VazVzConsA></T>"
                "<T><VazAnoMes>200003</VazAnoMes><VazVzConsA>0.5</VazVzConsA></T>";
        } else if (bacia == "7610") {
            r = "<T><VazAnoMes>200001</VazAnoMes><VazVzConsA>100</VazVzConsA></T>";
        }
        return TRespostaTeste{TRespostaTeste::Normal, 200, DataSet(r)};
    });
    // mesmo carries the selected reach's code inside the upstream list, where it must be skipped.
    std::unique_ptr<TGISLinha> selecionado(Trecho("7610")), outro(Trecho("7611")), mesmo(Trecho("7610"));
    TfrmUsos form;
    Ambiente::Preparar(form.XMLDocument1);
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    form.Mostrar = [] { return 0; };
    {
        // Blocks the year box's signals so choosing 2000 does not rebuild the grid before
        // Executar.
        const QSignalBlocker b(form.cbAno);
        form.cbAno->setCurrentText("2000");
    }
    form.Executar(selecionado.get(), {mesmo.get(), outro.get()});
    EXPECT_TRUE(msgs.lista.isEmpty());
    // Executar leaves the process decimal separator at ',' although '.' was set, and the grid's
    // values use it.
    EXPECT_EQ(SeparadorDecimal(), QChar(','));
    // Absent items read as empty text.
    auto cel = [&](int r, int c) { return form.StringGrid1->item(r, c) ? form.StringGrid1->item(r, c)->text() : QString(); };
    // Row 1 holds the upstream reaches, row 2 the selected reach and row 3 the total.
    EXPECT_EQ(cel(0, 0), "Trechos");
    EXPECT_EQ(cel(3, 0), "Total");
    EXPECT_EQ(cel(0, 1), "JAN/2000");
    EXPECT_EQ(cel(0, 12), "DEZ/2000");
    // January: both; February: selected only; March: upstream only; April: none.
    EXPECT_EQ(cel(1, 1), "0,1");
    EXPECT_EQ(cel(2, 1), "0,2");
    // The January total is 0.1 + 0.2 = 0.3.
    EXPECT_EQ(cel(3, 1), "0,3");
    EXPECT_EQ(cel(1, 2), "");
    EXPECT_EQ(cel(3, 2), "0,7");
    EXPECT_EQ(cel(1, 3), "0,5");
    EXPECT_EQ(cel(2, 3), "");
    EXPECT_EQ(cel(3, 3), "0,5");
    // A month with no use shows an empty total, not 0.
    EXPECT_EQ(cel(3, 4), "");
    // The selected reach's own code is never asked as an upstream reach.
    int porBacia = 0;
    for (const QByteArray& p : amb.servidor.Pedidos)
        if (p.contains("UsosPorBacia?")) {
            ++porBacia;
            EXPECT_TRUE(p.contains("strBacia=7611"));
        }
    EXPECT_EQ(porBacia, 1);
}

TEST(Usos, AllYearsWidenTheGridAndEndOnTodos)
{
    TfrmUsos form;
    form.Mostrar = [] { return 0; };
    // No reach is selected, so no request is made; only the grid's columns are checked.
    form.Executar(nullptr, {});
    form.cbAno->setCurrentIndex(0);
    EXPECT_EQ(form.StringGrid1->columnCount(), 925);
    EXPECT_EQ(form.cbAno->currentText(), "TODOS");
    EXPECT_EQ(form.StringGrid1->item(0, 1)->text(), "JAN/1931");
    EXPECT_EQ(form.StringGrid1->item(0, 924)->text(), "DEZ/2007");
    form.cbAno->setCurrentText("1950");
    // A single year brings the grid back to 13 columns.
    EXPECT_EQ(form.StringGrid1->columnCount(), 13);
    EXPECT_EQ(form.StringGrid1->item(0, 1)->text(), "JAN/1950");
}

TEST(Usos, FailedRequestEndsWithAMessage)
{
    // The first request gets a 500; the run ends there with one error and no further request.
    Ambiente amb([](const QByteArray&) { return TRespostaTeste{TRespostaTeste::Normal, 500, QByteArray("x")}; });
    std::unique_ptr<TGISLinha> selecionado(Trecho("7610"));
    TfrmUsos form;
    Ambiente::Preparar(form.XMLDocument1);
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    form.Mostrar = [] { return 0; };
    form.Executar(selecionado.get(), {});
    ASSERT_EQ(msgs.lista.size(), 1);
    EXPECT_EQ(msgs.lista[0].first, mtError);
    EXPECT_EQ(amb.servidor.Pedidos.size(), 1);
}

namespace {

// A peer on its own thread that answers one request with a body without
// Content-Length: the headers and a first block, then, once the test says
// the client's thread is held, blocks without a pause as fast as the client
// takes them, until the client goes away or `limite` bytes have gone (then
// it closes, ending the body).
class TParJorro : public TParTeste {
public:
    // Starts the peer on construction and stops it on destruction.
    explicit TParJorro(qint64 limite) : FLimite(limite) { Iniciar(); }
    ~TParJorro() override { Parar(); }

    QSemaphore Comecou;  // released when the headers and the first block have gone
    QSemaphore Segurou;  // released by the test once the client's thread is held
    // Released once the client takes no more (nothing went for half a
    // second) or the limit has gone.
    QSemaphore Cheio;
    // Bytes the socket actually sent, handed over minus still queued; the test prints it if the
    // cap check fails.
    std::atomic<qint64> Enviados{0};

protected:
    // Listens, accepts within 30 s and reads the request up to its blank line. It then sends the
    // headers and a first 64 KiB block, and signals Comecou once they have gone. After the test
    // releases Segurou, it keeps the socket's queue topped up.
    void run() override
    {
        QTcpServer servidor;
        if (!Escutar(servidor))
            return;
        QDeadlineTimer prazo(30000);
        std::unique_ptr<QTcpSocket> s = Aceitar(servidor, prazo);
        if (!s)
            return;
        QByteArray pedido;
        // Every wait checks FParar, the deadline and the connection, so the thread cannot hang.
        while (!pedido.contains("\r\n\r\n") && !FParar && !prazo.hasExpired()
               && s->state() == QAbstractSocket::ConnectedState)
            if (s->waitForReadyRead(100))
                pedido += s->readAll();
        const QByteArray bloco(64 * 1024, ' ');
        qint64 entregues = 0;  // handed to the socket
        // No Content-Length and Connection: close: the body ends only when the peer closes.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + bloco);
        entregues += bloco.size();
        // The first block must have gone before Comecou, so the client has data waiting while it
        // is held.
        while (s->bytesToWrite() > 0 && !FParar && !prazo.hasExpired()
               && s->state() == QAbstractSocket::ConnectedState)
            s->waitForBytesWritten(100);
        Comecou.release();
        // If the client's thread is not held within 30 s, the peer gives up.
        if (!Segurou.tryAcquire(1, 30000))
            return;
        QDeadlineTimer fim(60000);
        QElapsedTimer semProgresso;
        semProgresso.start();
        bool avisou = false;
        while (!FParar && !fim.hasExpired() && s->state() == QAbstractSocket::ConnectedState) {
            // A new block is queued only when less than one block is pending: with 10 KiB pending,
            // another 64 KiB goes in. Sending thus follows the pace at which the client takes
            // data.
            if (s->bytesToWrite() < bloco.size() && entregues < FLimite) {
                s->write(bloco);
                entregues += bloco.size();
            }
            s->waitForBytesWritten(100);
            // Whatever the client sends is discarded.
            s->readAll();
            const qint64 enviados = entregues - s->bytesToWrite();
            if (enviados != Enviados) {
                Enviados = enviados;
                semProgresso.restart();
            }
            // Cheio is released once, when the limit has gone or nothing has moved for 500 ms,
            // meaning the client takes no more.
            if (!avisou && (enviados >= FLimite || semProgresso.elapsed() > 500)) {
                avisou = true;
                Cheio.release();
            }
            if (enviados >= FLimite) {
                // Closing at the limit ends the body.
                s->disconnectFromHost();
                if (s->state() != QAbstractSocket::UnconnectedState)
                    s->waitForDisconnected(10000);
                break;
            }
        }
        // Every other way out still releases Cheio, so the test's wait ends.
        if (!avisou)
            Cheio.release();
    }

private:
    qint64 FLimite;
};

}  // namespace

// An answer without Content-Length sent faster than it is read: the client's
// thread is held while the peer streams, as a busy program would be. What
// the network layer holds for the reply meanwhile stays bounded, so the
// answer is refused with the bytes taken in near the cap, not with all that
// the peer could send.
TEST(WebServiceLimites, AnAnswerFasterThanItIsReadIsRefusedNearTheCap)
{
    // 64 MiB is far above the 256 KiB cap, so any refusal must come from the cap.
    const qint64 limite = 64 * 1024 * 1024;
    TParJorro par(limite);
    ASSERT_NE(par.Porta(), 0);
    TDocumentoXMLWeb doc;
    doc.Gerenciador().setProxy(QNetworkProxy::NoProxy);
    const qint64 teto = 256 * 1024;
    doc.TamanhoMaximo = teto;
    // Only guards here: the thread is held for a while on purpose.
    doc.TempoInatividadeMs = 120000;
    doc.PrazoTotalMs = 240000;
    // Holds the client's thread, inside its wait for the answer, from the
    // first block until the peer can send no more.
    QTimer vigia;
    // Fires every 5 ms while Carregar waits. Once the first block has gone it stops itself and
    // releases Segurou. It then holds this thread for up to 60 s until the peer reports Cheio.
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (!par.Comecou.tryAcquire())
            return;
        vigia.stop();
        par.Segurou.release();
        par.Cheio.tryAcquire(1, 60000);
    });
    vigia.start();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/jorro").arg(par.Porta()));
    QString mensagem;
    try {
        // Throws an Exception when the answer is refused.
        doc.Carregar(url);
    } catch (const Exception& e) {
        mensagem = e.Mensagem();
    }
    vigia.stop();
    // The message is MensagemTamanho built from the fully encoded URL.
    EXPECT_EQ(mensagem, TDocumentoXMLWeb::MensagemTamanho(url.toString(QUrl::FullyEncoded)));
    EXPECT_FALSE(doc.Ativo());
    // More than the cap was read, hence the refusal, but no more than 1.5 × 256 KiB = 384 KiB.
    EXPECT_GT(doc.BytesLidos(), teto);
    EXPECT_LE(doc.BytesLidos(), teto + teto / 2) << "the peer sent " << par.Enviados.load();
}

TEST(Usos, FailedQueryShowsItsErrorAndOpensNoWindow)
{
    // The server answers well only for the consumptive-use paths under
    // "/usos"; "/mudo" never answers.
    Ambiente amb([](const QByteArray& linha) {
        // Paths under /mudo get no answer.
        if (linha.contains(" /mudo/"))
            return TRespostaTeste{TRespostaTeste::Silencio, 200, QByteArray()};
        return TRespostaTeste{TRespostaTeste::Normal, 200,
                              DataSet("<UsosConsuntivos><VazVzConsA>0.2</VazVzConsA></UsosConsuntivos>")};
    });
    // Its port is used for the case whose host refuses.
    const TPortaRecusada recusada;
    ASSERT_NE(recusada.Porta(), 0);
    const quint16 portaFechada = recusada.Porta();
    struct Caso {
        const char* nome;
        QString ini;
        QString trecho;  // expected in the message
    };
    // The cases are a file without HostUsos (the message names the file), a host with another
    // scheme (it names the key), a path that never answers, and a port that refuses.
    const Caso casos[] = {
        {"no host", "[Servicos]\nHostHidrologico=" + amb.servidor.Base() + "\n", "webservices.ini"},
        {"host not an address", "[Servicos]\nHostUsos=ftp://x\n", "HostUsos"},
        {"host that never answers", "[Servicos]\nHostUsos=" + amb.servidor.Base() + "/mudo\n", "/mudo/"},
        {"host that refuses", QString("[Servicos]\nHostUsos=http://127.0.0.1:%1\n").arg(portaFechada), "127.0.0.1"},
    };
    std::unique_ptr<TGISLinha> selecionado(Trecho("7610")), outro(Trecho("7611"));
    TfrmUsos form;
    Ambiente::Preparar(form.XMLDocument1);
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    int aberturas = 0;
    // Counts openings; a failed query must open no window.
    form.Mostrar = [&] { return ++aberturas; };
    for (const Caso& c : casos) {
        msgs.lista.clear();
        // Only writes the file: Executar must read it again on each call.
        amb.EscreverConfiguracao(c.ini);
        QElapsedTimer relogio;
        relogio.start();
        // Executar returns false on each failure.
        EXPECT_FALSE(form.Executar(selecionado.get(), {outro.get()})) << c.nome;
        EXPECT_LT(relogio.elapsed(), LimiteSemTravar(20000)) << c.nome;
        EXPECT_EQ(aberturas, 0) << c.nome;
        ASSERT_EQ(msgs.lista.size(), 1) << c.nome;
        EXPECT_EQ(msgs.lista[0].first, mtError) << c.nome;
        EXPECT_TRUE(msgs.lista[0].second.contains(c.trecho)) << c.nome << ": " << msgs.lista[0].second.toStdString();
    }
    // The corrected file is read at the next command, without a restart.
    msgs.lista.clear();
    amb.EscreverConfiguracao("[Servicos]\nHostUsos=" + amb.servidor.Base() + "/usos\n");
    // The corrected host works at once, and January of the selected reach shows "0,2".
    EXPECT_TRUE(form.Executar(selecionado.get(), {outro.get()}));
    EXPECT_TRUE(msgs.lista.isEmpty());
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(form.StringGrid1->item(2, 1)->text(), "0,2");
}

TEST(ImportacaoWeb, RefusedWriteOfOneValueStoresNoneOfThatStationAndNamesIt)
{
    TSeparadorDecimalTemporario sep(QChar(','));
    // Three monthly records under Total; the copy under Media serves the flow service.
    const QByteArray tres = DataSet(Registro("2005-03-01T00:00:00", "Total", "1.5")
                                    + Registro("2005-04-01T00:00:00", "Total", "2.5")
                                    + Registro("2005-05-01T00:00:00", "Total", "3.5"));
    const QByteArray tresMedias = QByteArray(tres).replace("Total", "Media");
    Ambiente amb([&](const QByteArray& linha) {
        // Requests to /Vazoes? get Media, the others Total.
        return TRespostaTeste{TRespostaTeste::Normal, 200, linha.contains("/Vazoes?") ? tresMedias : tres};
    });
    for (int id : {10, 20, 30})
        amb.Estacao(id);
    // The database refuses the second value of station 20 (and only it).
    amb.dao.Conexao().ExecutarComando(
        "CREATE TRIGGER recusa BEFORE INSERT ON Vazoes WHEN NEW.EstacaoCodigo = 20 AND NEW.Data LIKE '2005-04%'"
        " BEGIN SELECT RAISE(ABORT, 'valor recusado'); END");
    // Station 10 keeps its three values, station 20 none (not even the value before the refused
    // one), and 30 is never reached. The single error names station 20.
    auto conferir = [&](const Mensagens& msgs, const char* forma) {
        EXPECT_EQ(amb.Linhas(10), 3) << forma;
        EXPECT_EQ(amb.Linhas(20), 0) << forma;  // not its first value either
        EXPECT_EQ(amb.Linhas(30), 0) << forma;  // the run ended at station 20
        ASSERT_EQ(msgs.lista.size(), 1) << forma;
        EXPECT_EQ(msgs.lista[0].first, mtError) << forma;
        EXPECT_TRUE(msgs.lista[0].second.contains("Estação 20")) << forma << ": " << msgs.lista[0].second.toStdString();
        // Empties the table so the next form starts from nothing.
        amb.dao.Conexao().ExecutarComando("DELETE FROM Vazoes");
    };
    {
        TfrmAtualizarPostos form(nullptr, &amb.dao);
        Ambiente::Preparar(form.XMLVazoes);
        Mensagens msgs;
        form.Mensagem = msgs.Gancho();
        form.Mostrar = [] { return 0; };
        form.Executar();
        // Only station 10 counts as imported.
        EXPECT_EQ(form.AtualizarPostosPluviometricos("Pluviométricas"), 1);
        conferir(msgs, "chuvas");
    }
    {
        TSeqList lista;
        for (const char* codigo : {"10", "20", "30"})
            lista.Adicionar(new TSequencia(codigo, 0));
        TfrmImportarVazoes form(nullptr, &amb.dao);
        Ambiente::Preparar(form.XMLPostoFlu);
        Mensagens msgs;
        form.Mensagem = msgs.Gancho();
        form.Mostrar = [] { return 0; };
        form.Executar(&lista);
        // The flow import stops at station 20 in the same way.
        EXPECT_EQ(form.BitBtn1Click(), 1);
        conferir(msgs, "vazões");
    }
}
