// The demonstration basin as a working office: every window a user opens on
// it has data to show (climate, normals, net evaporation, flows and rain with
// gaps to fill, equations, water quality, dam flows), the register is the
// repository's demo register, every layer stands out on the black map, and
// the symbol legend pictures what the map draws.
#include "torvelin/BancoDeDados.h"
#include "torvelin/CFGEstimativas.h"
#include "torvelin/Demo.h"
#include "torvelin/Detalhes.h"
#include "torvelin/Dialogos.h"
#include "torvelin/DialogosProjeto.h"
#include "torvelin/EvaporacaoLiquida.h"
#include "torvelin/Montante.h"
#include "torvelin/Normais.h"
#include "torvelin/Projeto.h"
#include "torvelin/Sequencia.h"
#include "torvelin/dtmPersistencia.h"

#include "halvium/Cores.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISProjecao.h"

#include <QComboBox>
#include <QDir>
#include <QMap>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PlanilhaTeste.h"

#include <cmath>
#include <map>

namespace {

const char* const kRepositorio = BASIN_TEST_DATA "/../../..";

// Contrast ratio of two colours as accessibility guidelines define it,
// written out here so that the program's own routine is checked against it.
double RazaoContraste(QColor a, QColor b)
{
    auto lum = [](QColor c) {
        auto lin = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

class DemoBacia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        GerarDemo(dir->path(), QString(kRepositorio) + "/data/carinhanha",
                  QString(kRepositorio) + "/register/data/demo.sql",
                  QString(kRepositorio) + "/register/data/mapa_total.bmp");
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        // As the main window has it: a black map.
        mapa.AtribuirCor(Cor::Preto);
        mapa.resize(800, 600);
        projeto.DAO = &dao;
        projeto.PastaPrograma = dir->path();
        projeto.Montante = &montante;
        projeto.ConectarCamadas(&mapa);
        // The symbol pictures are read from the working folder, as the program does.
        antes = QDir::currentPath();
        QDir::setCurrent(dir->path());
        projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
        ASSERT_TRUE(projeto.ErroLeitura.isEmpty()) << projeto.ErroLeitura.toStdString();
    }
    void TearDown() override { QDir::setCurrent(antes); }

    static QTemporaryDir* dir;
    QString antes;
    TdtmDAO dao;
    TGis mapa;
    TMontante montante;
    TProjeto projeto;
};
QTemporaryDir* DemoBacia::dir = nullptr;

TEST_F(DemoBacia, ClimateOfEveryStationFitsAPlateauBasinWithADryWinter)
{
    QStringList estacoes;
    dao.ListarEstacoesClimatologicas(estacoes);
    ASSERT_GE(estacoes.size(), 1);
    // Monthly ranges of each variable code.
    const std::map<int, std::pair<double, double>> faixas = {
        {10, {15, 30}}, {11, {20, 36}}, {12, {7, 24}},   {40, {0.5, 6}},
        {60, {70, 340}}, {70, {0, 700}}, {80, {2, 11}}, {90, {30, 95}}};
    for (const QString& texto : estacoes) {
        const int id = texto.toInt();
        TEstacaoDrenagem e;
        ASSERT_TRUE(dao.LocalizarEstacaoClimatologica(id, &e));
        EXPECT_FALSE(e.Nome.trimmed().isEmpty());
        EXPECT_NE(e.Nome.trimmed(), texto) << "a name, not only the code";
        EXPECT_GE(e.Altitude, 450.0);
        EXPECT_LE(e.Altitude, 900.0);
        double chuvaTotal = 0, chuvaVerao = 0, chuvaInverno = 0;
        int anos = 0;
        for (int ano = 1950; ano <= 2009; ++ano) {
            bool completo = true;
            std::map<int, TSeqList> porCodigo;
            for (const auto& [codigo, faixa] : faixas) {
                dao.CarregarClimaEstacao(porCodigo[codigo], ano, codigo, id);
                TSeqList& l = porCodigo[codigo];
                if (l.Count() == 0) {
                    completo = false;
                    continue;
                }
                for (int m = 0; m < 12; ++m) {
                    const TCelula* c = l.ObterItem(0)->ObterCelula(m);
                    ASSERT_EQ(c->Origem, ocObservado) << id << " " << codigo << " " << ano << "/" << m + 1;
                    EXPECT_GE(c->Valor, faixa.first) << id << " " << codigo << " " << ano << "/" << m + 1;
                    EXPECT_LE(c->Valor, faixa.second) << id << " " << codigo << " " << ano << "/" << m + 1;
                }
            }
            if (!completo)
                continue;
            ++anos;
            const TSequencia* chuva = porCodigo[70].ObterItem(0);
            const TSequencia* tmax = porCodigo[11].ObterItem(0);
            const TSequencia* tmin = porCodigo[12].ObterItem(0);
            for (int m = 0; m < 12; ++m) {
                chuvaTotal += chuva->ObterValor(m);
                if (m >= 10 || m <= 2)
                    chuvaVerao += chuva->ObterValor(m);
                if (m >= 5 && m <= 7)
                    chuvaInverno += chuva->ObterValor(m);
                EXPECT_LT(tmin->ObterValor(m), tmax->ObterValor(m));
            }
        }
        EXPECT_GE(anos, 20) << id;
        if (anos == 0)
            continue;
        EXPECT_GE(chuvaTotal / anos, 900.0) << id;
        EXPECT_LE(chuvaTotal / anos, 1300.0) << id;
        EXPECT_GE(chuvaVerao / chuvaTotal, 0.75) << id;
        EXPECT_LT(chuvaInverno / anos / 3.0, 15.0) << id;
    }

    // The normals window lists the stations by name for a year.
    TSeqList normais;
    dao.CarregarClimaEstacoes(normais, 1995, 10);
    EXPECT_EQ(normais.Count(), estacoes.size());

    // Net evaporation of a station and, after indexing, of a typed point.
    TEvaporacaoLiquida calculo(&dao);
    TEstacaoDrenagem e;
    ASSERT_TRUE(dao.LocalizarEstacaoClimatologica(estacoes[0].toInt(), &e));
    ASSERT_TRUE(calculo.CalcularVariaveis(estacoes[0].toInt(), 1995, e.Altitude, e.Latitude, 0, 0, 0));
    long double ew = 0;
    for (long double v : calculo.EwELa)
        ew += v;
    EXPECT_GT(ew, 1000.0L);
    EXPECT_LT(ew, 2500.0L);
    const TEvaporacaoLiquida::TResumoIndexacao resumo = calculo.Indexar(estacoes, {1995, 1996});
    EXPECT_EQ(resumo.Estacoes, estacoes.size());
    EXPECT_EQ(resumo.EstacoesAno, 2 * estacoes.size());
    calculo.CalcularPonto(1995, e.Latitude + 0.05, e.Longitude + 0.05, 0, 0, 0, estacoes);
    for (int m = 0; m < 12; ++m)
        EXPECT_NE(calculo.EL[size_t(m)], -1.0L) << m;
}

// What the README promises of the climate window on the demo: its period
// lists end at 2004 while the stations' data run from 1981 to 2009, so it
// computes (and "Indexar" stores) 1981 to 2004.
TEST_F(DemoBacia, ClimateWindowPeriodsMeetTheStationDataFrom1981To2004)
{
    QStringList estacoes;
    dao.ListarEstacoesClimatologicas(estacoes);
    ASSERT_EQ(estacoes.size(), 4);
    TForm3 janela(nullptr, &dao);
    ASSERT_GT(janela.CBanoInicio->count(), 0);
    EXPECT_EQ(janela.CBAnoFim->itemText(janela.CBAnoFim->count() - 1), "2004");
    TEstacaoDrenagem e;
    ASSERT_TRUE(dao.LocalizarEstacaoClimatologica(estacoes[0].toInt(), &e));
    TEvaporacaoLiquida calculo(&dao);
    auto calcula = [&](int ano) {
        return calculo.CalcularVariaveis(estacoes[0].toInt(), ano, e.Altitude, e.Latitude, meMorton, 0, 0);
    };
    QList<int> comDados;
    for (int i = 0; i < janela.CBanoInicio->count(); ++i)
        if (const int ano = janela.CBanoInicio->itemText(i).toInt(); calcula(ano))
            comDados << ano;
    ASSERT_FALSE(comDados.isEmpty());
    EXPECT_EQ(comDados.first(), 1981);
    EXPECT_EQ(comDados.last(), 2004);
    EXPECT_EQ(comDados.size(), 24);
    EXPECT_TRUE(calcula(2009)) << "the data run past the lists";
}

TEST_F(DemoBacia, PrecipitationNormalsListEveryClimatologicalStationAndShowTheirRain)
{
    QStringList estacoes;
    dao.ListarEstacoesClimatologicas(estacoes);
    ASSERT_GE(estacoes.size(), 1);
    TNormais normais(nullptr, &dao);
    normais.Mostrar = [] { return 0; };
    normais.Executar(1);  // as the main window opens it: 2009
    normais.ComboBox2->setCurrentIndex(normais.ComboBox2->findText(QStringLiteral("Precipitação")));
    ASSERT_EQ(normais.ObterTipoVariavel(), 70);
    for (const QString ano : {QStringLiteral("2009"), QStringLiteral("1981"), QStringLiteral("1995")}) {
        normais.ComboBox1->setCurrentIndex(normais.ComboBox1->findText(ano));
        ASSERT_EQ(normais.CheckListBox1->count(), estacoes.size()) << ano.toStdString();
        for (int i = 0; i < normais.CheckListBox1->count(); ++i)
            normais.CheckListBox1->item(i)->setCheckState(Qt::Checked);
        ASSERT_EQ(normais.StringGrid1->rowCount(), estacoes.size() + 1) << ano.toStdString();
        for (int l = 1; l < normais.StringGrid1->rowCount(); ++l) {
            double total = 0;
            for (int c = 1; c <= 12; ++c) {
                const QTableWidgetItem* item = normais.StringGrid1->item(l, c);
                ASSERT_NE(item, nullptr) << ano.toStdString() << " " << l << " " << c;
                total += StrToFloatLivre(item->text());
            }
            EXPECT_GT(total, 500.0) << ano.toStdString() << " " << l;
        }
    }
}

TEST_F(DemoBacia, FlowAndRainSeriesHaveGapsThatCorrelatedStationsFill)
{
    // Series of at least 20 years with gaps, for the flow stations and the
    // rain gauges alike.
    QStringList fluviometricas;
    for (TGISObjeto* o : projeto.Camada(cpFluviometricas)->Objetos)
        fluviometricas << o->Informacoes.ObterValorCampoPorNome("ID").trimmed();
    QStringList pluviometricas;
    dao.ListarEstacoesPluviometricas(pluviometricas);
    ASSERT_GE(fluviometricas.size(), 2);
    ASSERT_GE(pluviometricas.size(), 2);
    for (const QStringList* grupo : {&fluviometricas, &pluviometricas}) {
        TSeqList lista;
        dao.CarregarVazoesEstacoes(*grupo, 1900, 2100, lista);
        ASSERT_EQ(lista.Count(), grupo->size());
        for (int i = 0; i < lista.Count(); ++i) {
            const TSequencia* s = lista.ObterItem(i);
            int observados = 0, ausentes = 0;
            for (int k = 0; k < s->Quantidade(); ++k)
                (s->ObterOrigem(k) == ocAusente ? ausentes : observados) += 1;
            EXPECT_GE(observados, 20 * 12) << s->Nome.toStdString();
            EXPECT_GT(ausentes, 0) << s->Nome.toStdString();
            EXPECT_LT(ausentes, s->Quantidade() / 5) << s->Nome.toStdString();
        }

        // Every station's gaps can be filled from another by regression,
        // with a strong correlation.
        for (int y = 0; y < lista.Count(); ++y) {
            TEstimativas estimar;
            estimar.AtribuirSequencias(&lista);
            estimar.CodigoY = lista.ObterItem(y)->Nome;
            estimar.CodigoX = lista.ObterItem((y + 1) % lista.Count())->Nome;
            estimar.AtualizarFormula();
            ASSERT_TRUE(estimar.RegressaoDeterminada) << estimar.CodigoY.toStdString();
            EXPECT_GT(estimar.R, 0.75) << estimar.CodigoY.toStdString() << " from " << estimar.CodigoX.toStdString();
            TResultadoEstimativa r;
            ASSERT_TRUE(estimar.Preencher(r));
            EXPECT_GT(r.Preenchidos, 0) << estimar.CodigoY.toStdString();
        }
    }

    // The flow stations know their drainage areas (the area method and the
    // equations need them); the equations give about 5 to 15 L/s/km2 of mean
    // flow inside their range.
    for (TGISObjeto* o : projeto.Camada(cpFluviometricas)->Objetos) {
        TEstacaoDrenagem e;
        ASSERT_TRUE(dao.LocalizarEstacao(o->Informacoes.ObterValorCampoPorNome("ID").trimmed().toInt(), &e));
        EXPECT_GT(e.AreaDrenagem, 25.0) << e.Nome.toStdString();
    }
    QStringList eq;
    dao.ListarVazaoCaracteristica(eq);
    ASSERT_GE(eq.size(), 4 * 3);
    ASSERT_EQ(eq.size() % 4, 0);
    ASSERT_EQ(eq[0], "QMLT");
    const double qmlt = std::pow(StrToFloatPonto(eq[1]) * 300.0, StrToFloatPonto(eq[2]));
    EXPECT_GT(qmlt / 300.0 * 1000.0, 5.0);
    EXPECT_LT(qmlt / 300.0 * 1000.0, 15.0);
}

TEST_F(DemoBacia, DetailWindowsOfASampleAndADamHaveWholeRows)
{
    // The water-quality window shows one row per month with every parameter;
    // the dam window twelve flows a row, for at least 20 years.
    ASSERT_GT(projeto.Camada(cpAmostraAgua)->Objetos.Count(), 0);
    ASSERT_GT(projeto.Camada(cpReservatorios)->Objetos.Count(), 0);
    QStringList parametros, valores, vazoes;
    dao.ListarParametrosQualidadeAgua(parametros);
    ASSERT_GE(parametros.size(), 2);
    for (TGISObjeto* o : projeto.Camada(cpAmostraAgua)->Objetos) {
        dao.ListarQualidadeAgua(valores, o->Informacoes.ObterValorCampoPorNome("ID").trimmed().toInt());
        EXPECT_GE(valores.size(), 12 * parametros.size());
        EXPECT_EQ(valores.size() % parametros.size(), 0);
    }
    TGISObjeto* eixo = projeto.Camada(cpReservatorios)->Objetos[0];
    dao.ListarVazoesBarragem(vazoes, eixo->Informacoes.ObterValorCampoPorNome("ID").trimmed().toInt());
    EXPECT_GE(vazoes.size(), 20 * 12);
    EXPECT_EQ(vazoes.size() % 12, 0);
}

// Parameter 1 of the water quality is the sampling time, as the import
// reads it: the demo's samples hold a morning time of day "hh:mm" on every
// sampling date and measured numbers under the other parameters, and a
// sheet imported on the demo's database shows its time under the sampling
// time and its pH as the number it is.
TEST_F(DemoBacia, TheFirstWaterQualityParameterIsTheSamplingTime)
{
    QStringList nomes;
    QList<qint64> ids;
    dao.ListarParametrosQualidadeAgua(nomes, &ids);
    ASSERT_GE(ids.size(), 2);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(nomes[0], "Hora da coleta");
    EXPECT_EQ(nomes[1], "pH");
    const QRegularExpression horaMinuto("^[0-9]{2}:[0-9]{2}$");
    int pontos = 0;
    for (TGISObjeto* o : projeto.Camada(cpAmostraAgua)->Objetos) {
        const int id = o->Informacoes.ObterValorCampoPorNome("ID").trimmed().toInt();
        SCOPED_TRACE(id);
        QStringList valores;
        QList<QDate> datas;
        QList<qint64> parametros;
        dao.ListarQualidadeAgua(valores, id, &datas, &parametros);
        QSet<QDate> comHora, todas;
        for (qsizetype i = 0; i < valores.size(); ++i) {
            todas.insert(datas[i]);
            double numero = 0;
            if (parametros[i] != 1) {
                EXPECT_TRUE(TryStrToFloatPonto(valores[i], numero)) << valores[i].toStdString();
                continue;
            }
            comHora.insert(datas[i]);
            const QTime hora = QTime::fromString(valores[i], "HH:mm");
            EXPECT_TRUE(horaMinuto.match(valores[i]).hasMatch() && hora.isValid()) << valores[i].toStdString();
            EXPECT_GE(hora, QTime(6, 0)) << valores[i].toStdString();
            EXPECT_LT(hora, QTime(12, 0)) << valores[i].toStdString();
        }
        EXPECT_GE(todas.size(), 12);
        EXPECT_EQ(comHora, todas);
        ++pontos;
    }
    EXPECT_EQ(pontos, 2);

    // The import on a copy of the demo's database, shown by the window.
    QTemporaryDir copia;
    ASSERT_TRUE(copia.isValid());
    ASSERT_TRUE(QFile::copy(dir->filePath("db/quelvo.mdb"), copia.filePath("quelvo.mdb")));
    TdtmDAO outro;
    outro.AtribuirCaminhoBanco(copia.filePath("quelvo.mdb"));
    const QString planilha = copia.filePath("coleta.xlsx");
    const double dia = DateToSerial(QDate(2011, 2, 10));
    GravarXlsx(planilha, {{"Estacao", "Parametro", "Data", "Valor"},
                          {1.0, 1.0, Data{dia}, Data{7.75 / 24}},
                          {1.0, 2.0, Data{dia}, 7.2}});
    int total = 0, importadas = 0;
    outro.ImportarQualidadeAgua(planilha, total, importadas);
    EXPECT_EQ(importadas, 2);
    TFrmQualidadeAgua janela(nullptr, &outro);
    janela.Exibir = [] { return 0; };
    janela.Mostrar("Amostra Ponte Alta", 1);
    const QTableWidget& g = *janela.StringGrid1;
    ASSERT_GE(g.columnCount(), 3);
    EXPECT_EQ(g.item(0, 1)->text(), "Hora da coleta");
    EXPECT_EQ(g.item(0, 2)->text(), "pH");
    int linha = -1;
    for (int l = 1; l < g.rowCount(); ++l)
        if (g.item(l, 0) && g.item(l, 0)->text() == "2/2011")
            linha = l;
    ASSERT_GT(linha, 0);
    ASSERT_TRUE(g.item(linha, 1) && g.item(linha, 2));
    EXPECT_EQ(g.item(linha, 1)->text(), "07:45");
    EXPECT_EQ(g.item(linha, 2)->text(), FloatToStr(7.2));
    // The demo's own rows show their times too.
    ASSERT_TRUE(g.item(1, 1));
    EXPECT_TRUE(horaMinuto.match(g.item(1, 1)->text()).hasMatch()) << g.item(1, 1)->text().toStdString();
}

TEST_F(DemoBacia, RegisterOfTheProjectIsTheRepositoryDemoRegister)
{
    // The project names the register file, and that file holds every row of
    // the repository's demo script: the script is run on a file of its own
    // here and each of its rows looked up, column by column, in the demo's.
    EXPECT_EQ(QDir::cleanPath(projeto.CaminhoBancoVimbrel), QDir::cleanPath(dir->filePath("db/vimbrel.mdb")));
    const QString script = QString::fromUtf8(LerArquivo(QString(kRepositorio) + "/register/data/demo.sql"));
    QStringList comandos;
    QString atual;
    QChar aspa;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (aspa.isNull() && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n')
                ++i;
            continue;
        }
        if (aspa.isNull() && c == ';') {
            comandos << atual;
            atual.clear();
            continue;
        }
        if (c == '\'' || c == '"')
            aspa = aspa.isNull() ? c : (aspa == c ? QChar() : aspa);
        atual += c;
    }
    QTemporaryDir d;
    TBancoDeDados referencia;
    referencia.Abrir(d.filePath("referencia.db"));
    for (const QString& c : comandos)
        if (!c.trimmed().isEmpty())
            referencia.ExecutarComando(c);
    QStringList tabelas;
    for (QSqlQuery q = referencia.Executar("SELECT name FROM sqlite_master WHERE type = 'table'"
                                           " AND name NOT LIKE 'sqlite%'");
         q.next();)
        tabelas << q.value(0).toString();
    int linhas = 0;
    for (const QString& t : tabelas)
        for (QSqlQuery q = referencia.Executar(QStringLiteral("SELECT * FROM %1").arg(t)); q.next();) {
            QStringList condicoes;
            QVariantList valores;
            for (int c = 0; c < q.record().count(); ++c) {
                condicoes << QStringLiteral("%1 IS ?").arg(q.record().fieldName(c));
                valores << q.value(c);
            }
            QSqlQuery achada = dao.ConexaoVimbrel().Executar(
                QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(t, condicoes.join(" AND ")), valores);
            ASSERT_TRUE(achada.next());
            EXPECT_EQ(achada.value(0).toInt(), 1) << t.toStdString() << " row " << linhas;
            ++linhas;
        }
    EXPECT_GT(linhas, 0);
}

TEST_F(DemoBacia, EveryLayerStandsOutOnTheBlackMap)
{
    // Every object the map draws, reaches of every Strahler order included,
    // keeps a contrast of at least 3:1 with the map's background.
    const QColor fundo = CorParaQColor(mapa.Cor());
    ASSERT_EQ(fundo, QColor(0, 0, 0));
    int objetos = 0;
    QStringList ordens;
    for (TGISCamada* camada : mapa.Camadas()) {
        if (camada->Cor() != -1) {
            EXPECT_GE(RazaoContraste(CorParaQColor(camada->Cor()), fundo), 3.0) << camada->Nome.toStdString();
        }
        for (TGISObjeto* o : camada->Objetos) {
            ++objetos;
            const QString ordem = o->Informacoes.ObterValorCampoPorNome("nustrahler").trimmed();
            if (!ordens.contains(ordem))
                ordens << ordem;
            ASSERT_GE(RazaoContraste(CorParaQColor(o->ObterCor()), fundo), 3.0)
                << camada->Nome.toStdString() << " " << ordem.toStdString();
        }
    }
    EXPECT_GT(objetos, 791);
    EXPECT_GE(ordens.size(), 5);

    // The category legend shows the colours the map has.
    TLegendaCategorias legenda;
    ASSERT_TRUE(legenda.Carregar(projeto, mapa, "Hidrografia"));
    TGISCamada* hidro = mapa.ObterCamada("Hidrografia");
    for (TGISObjeto* o : hidro->Objetos) {
        const int i = int(legenda.Categorias.indexOf(o->Informacoes.ObterValorCampoPorNome("nustrahler").trimmed()));
        ASSERT_GE(i, 0);
        ASSERT_EQ(legenda.Cores[i], o->ObterCor());
    }
}

TEST_F(DemoBacia, LegendPicturesAreWhatTheMapDrawsForEachLayer)
{
    // Each picture of the fixed legend against an object of its layer drawn
    // by the map's own routine in the same box: same shape, colour and symbol.
    const QStringList legendas = TformLegenda::Legendas();
    for (int i = 0; i < legendas.size(); ++i) {
        bool telemetrica = false;
        const TCamadaPonto cp = TformLegenda::Camada(i, &telemetrica);
        TGISCamada* camada = projeto.Camada(cp);
        const QImage figura = TformLegenda::Figura(i, mapa.Cor()).toImage().convertToFormat(QImage::Format_RGB32);
        TGISObjeto* modelo = nullptr;
        for (TGISObjeto* o : camada->Objetos) {
            const bool varnak = o->Informacoes.ObterValorCampoPorNome("nome").trimmed().endsWith("(Varnak)");
            if (cp != cpFluviometricas || varnak == telemetrica)
                modelo = o;
        }
        ASSERT_NE(modelo, nullptr) << legendas[i].toStdString() << ": the demo has no object of this layer";
        if (auto* p = dynamic_cast<TGISPonto*>(modelo)) {
            QImage esperada(20, 20, QImage::Format_RGB32);
            esperada.fill(CorParaQColor(mapa.Cor()));
            QPainter pintor(&esperada);
            TGISPonto copia;
            copia.Forma = p->Forma;
            copia.Simbolo = p->Simbolo;
            copia.AtribuirCor(p->ObterCor());
            copia.TamanhoMaximo = copia.TamanhoMinimo = TPoint{std::min(p->TamanhoMaximo.X, 15), std::min(p->TamanhoMaximo.Y, 15)};
            TGISProjecaoMercator projecao;
            projecao.AtribuirAreaTela(TRect{0, 0, 20, 20});
            copia.AtribuirPosicao(projecao.CentroMundo);
            copia.Desenhar(pintor, projecao, false);
            pintor.end();
            EXPECT_EQ(figura, esperada) << legendas[i].toStdString();
        } else {
            // A line layer: the line is drawn in the layer's colour.
            EXPECT_EQ(figura.pixelColor(10, 10), CorParaQColor(modelo->ObterCor())) << legendas[i].toStdString();
        }
    }
}

// A register script that breaks midway stops the generator with its error and
// leaves the demo written before untouched; one in a transaction of its own is
// run.
TEST(DemoBaciaRegistro, BrokenScriptKeepsTheEarlierDemo)
{
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    const QString carinhanha = QString(kRepositorio) + "/data/carinhanha";
    // A script in a transaction of its own is taken as the generator's.
    const QString emTransacao = d.filePath("transacao.sql");
    GravarArquivo(emTransacao, "BEGIN TRANSACTION;\nINSERT INTO Responsavel (Codigo, Nome) VALUES (901, 'x');\ncommit;\n");
    GerarDemo(d.path(), carinhanha, emTransacao);
    TBancoDeDados registro;
    registro.Abrir(d.filePath("db/vimbrel.mdb"));
    EXPECT_EQ(registro.ValorUnico("SELECT Nome FROM Responsavel WHERE Codigo = 901").toString(), "x");
    registro.Fechar();

    const QString mapa = QString(kRepositorio) + "/register/data/mapa_total.bmp";
    GerarDemo(d.path(), carinhanha, QString(kRepositorio) + "/register/data/demo.sql", mapa);
    QMap<QString, QByteArray> antes;
    for (const QString& f : QDir(d.filePath("db")).entryList(QDir::Files))
        antes[f] = LerArquivo(d.filePath("db/" + f));
    ASSERT_EQ(antes.size(), 6);
    // The register's map and its world file, as the repository has them.
    EXPECT_EQ(antes.value("mapa_total.bmp"), LerArquivo(mapa));
    EXPECT_EQ(antes.value("mapa_total.bpw"), LerArquivo(QString(kRepositorio) + "/register/data/mapa_total.bpw"));

    const QString ruim = d.filePath("ruim.sql");
    GravarArquivo(ruim, QByteArray("INSERT INTO Responsavel (Codigo, Nome) VALUES (900, 'a; b');\n"
                                   "-- a comment; with a semicolon\n"
                                   "INSERT INTO TabelaQueNaoExiste VALUES (1);\n"));
    EXPECT_THROW(GerarDemo(d.path(), carinhanha, ruim), Exception);
    EXPECT_THROW(GerarDemo(d.path(), carinhanha, d.filePath("nao-existe.sql")), Exception);
    // A map that is no picture, or a picture without its world file.
    const QString script = QString(kRepositorio) + "/register/data/demo.sql";
    GravarArquivo(d.filePath("ruim.bmp"), QByteArray("BM not a picture"));
    GravarArquivo(d.filePath("ruim.bpw"), LerArquivo(QString(kRepositorio) + "/register/data/mapa_total.bpw"));
    EXPECT_THROW(GerarDemo(d.path(), carinhanha, script, d.filePath("ruim.bmp")), Exception);
    GravarArquivo(d.filePath("sozinho.bmp"), LerArquivo(mapa));
    EXPECT_THROW(GerarDemo(d.path(), carinhanha, script, d.filePath("sozinho.bmp")), Exception);
    QMap<QString, QByteArray> depois;
    for (const QString& f : QDir(d.filePath("db")).entryList(QDir::Files))
        depois[f] = LerArquivo(d.filePath("db/" + f));
    EXPECT_EQ(depois, antes);
}

// The colours the categories of any layer get keep 3:1 with the background,
// and a colour that already had it is left as it was.
TEST(ContrasteCategorias, RampsOfAnyColourStandOutOnDarkAndLightMaps)
{
    QStringList categorias;
    for (int i = 1; i <= 7; ++i)
        categorias << QString::number(i);
    for (TColor fundo : {TColor(0x000000), TColor(0xFFFFFF), TColor(0x202020)})
        for (TColor cor : {TColor(0x800000), TColor(0xFF8000), TColor(0xFFFFFF), TColor(0x0000FF), TColor(0x808080),
                           TColor(0x000000), TColor(0x00FFFF)}) {
            TCarta carta;
            carta.Nome = "Rios";
            carta.Cor = cor;
            const QVector<TColor> rampa = TProjeto::CalcularCoresDegrade(carta, categorias);
            const QVector<TColor> cores = TProjeto::CoresCategorias(carta, categorias, fundo);
            ASSERT_EQ(cores.size(), categorias.size());
            for (int i = 0; i < cores.size(); ++i) {
                const double c = RazaoContraste(CorParaQColor(cores[i]), CorParaQColor(fundo));
                EXPECT_GE(c, 3.0) << std::hex << cor << " on " << fundo << " category " << i;
                if (RazaoContraste(CorParaQColor(rampa[i]), CorParaQColor(fundo)) >= 3.0) {
                    EXPECT_EQ(cores[i], rampa[i]);
                } else {  // just enough: not pushed to the extreme
                    EXPECT_LT(c, 3.3) << std::hex << cor << " on " << fundo << " category " << i;
                }
            }
        }

    // What AplicarCategoriasCamadas hands out on a black map.
    QTemporaryDir d;
    TGis mapa;
    mapa.AtribuirCor(Cor::Preto);
    TProjeto projeto;
    projeto.ConectarCamadas(&mapa);
    auto* camada = new TGISCamada("Rios");
    for (const QString& c : categorias) {
        auto* p = new TGISPonto;
        p->Informacoes.Adicionar("ordem", c);
        camada->Objetos.Add(p);
    }
    mapa.Camadas().Add(camada);
    TCarta carta;
    carta.Nome = "Rios";
    carta.Cor = 0x800000;  // navy
    carta.Degrade = "ordem";
    projeto.Cartas << carta;
    projeto.AplicarCategoriasCamadas();
    for (TGISObjeto* o : camada->Objetos)
        EXPECT_GE(RazaoContraste(CorParaQColor(o->ObterCor()), QColor(0, 0, 0)), 3.0);
}

} // namespace
