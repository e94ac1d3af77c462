// The attribute filter of the information viewer, the splash window and the
// symbol legend.
#include "torvelin/Dialogos.h"
#include "torvelin/DialogosProjeto.h"
#include "torvelin/FiltrarCampos.h"
#include "torvelin/Projeto.h"
#include "torvelin/dtmPersistencia.h"

#include "EntradasHostis.h"

#include "halvium/VisualizadorInformacoes.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Writes the given text as a config file in its own temporary folder and builds a filter on a
// viewer it owns. Members are destroyed in reverse order, so filtro goes before the viewer it
// points to, and both go before the folder is removed.
struct Filtro {
    explicit Filtro(const QString& texto)
    {
        GravarArquivoLatin1(dir.filePath("CamposSHP.cfg"), texto);
        // Building the filter is what sets viewer.OnFiltrar; the empty-file test checks that
        // destroying the filter clears that hook again.
        filtro = std::make_unique<TVisualizadorInformacoesFiltrarCampos>(&viewer, dir.filePath("CamposSHP.cfg"));
    }
    // The field as the viewer would show it; empty name when hidden.
    std::pair<QString, QString> Ver(QString campo, QString valor)
    {
        // An unset hook counts as hidden, just like a false return. campo and valor are taken by
        // value because the hook rewrites them in place, and the rewritten pair is what comes
        // back.
        if (!viewer.OnFiltrar || !viewer.OnFiltrar(nullptr, campo, valor))
            return {};
        return {campo, valor};
    }
    QTemporaryDir dir;
    TVisualizadorInformacoes viewer;
    std::unique_ptr<TVisualizadorInformacoesFiltrarCampos> filtro;
};

}  // namespace

TEST(FiltrarCampos, LinesTable)
{
    struct Caso {
        const char* linha;
        const char* nome;
        const char* exibido;
        const char* unidade;
        const char* complemento;
    };
    // Each line becomes one entry. The line is trimmed as a whole and split on ';', and only the
    // first four fields are used. A field that is absent repeats the last one given, so "SO" fills
    // all four with SO. An empty field that is present stays empty, and inner spaces such as " B "
    // are kept.
    const Caso casos[] = {
        {"AREA;Area;km2;x", "AREA", "Area", "km2", "x"},
        {"  A;B  ", "A", "B", "B", "B"},
        {"SO", "SO", "SO", "SO", "SO"},
        {"A;B;C;D;E;F", "A", "B", "C", "D"},
        {"A; B ;;", "A", " B ", "", ""},
    };
    for (const Caso& c : casos) {
        Filtro f(c.linha);
        ASSERT_EQ(f.filtro->Total(), 1) << c.linha;
        const TInfo* i = f.filtro->ObterInfo(c.nome);
        ASSERT_NE(i, nullptr) << c.linha;
        EXPECT_EQ(i->NomeExibido, c.exibido) << c.linha;
        EXPECT_EQ(i->Unidade, c.unidade) << c.linha;
        EXPECT_EQ(i->Complemento, c.complemento) << c.linha;
    }
}

TEST(FiltrarCampos, ReadAndFilter)
{
    // Blank lines are skipped, and names match regardless of case, so "area" counts as the AREA
    // already read.
    Filtro f(QString::fromUtf8("AREA;Área;km2\r\n\r\n  NOME;Nome do rio  \r\narea;Outra;m\r\nSO\r\n"));
    EXPECT_EQ(f.filtro->Total(), 3);  // the second AREA line is ignored
    // The shown value is the value with its first '.' turned into ',', then a space and the unit.
    // So 12.5 gives "12,5 km2", 1.234.5 keeps its second dot, and the trailing dot in "12." is
    // left alone.
    EXPECT_EQ(f.Ver("area", "12.5"), std::make_pair(QString::fromUtf8("Área"), QString("12,5 km2")));
    EXPECT_EQ(f.Ver("AREA", "1.234.5"), std::make_pair(QString::fromUtf8("Área"), QString("1,234.5 km2")));
    EXPECT_EQ(f.Ver("AREA", "12."), std::make_pair(QString::fromUtf8("Área"), QString("12. km2")));
    // NOME gave no unit, so the unit repeats the shown name and is appended to the value.
    EXPECT_EQ(f.Ver("NOME", "Carinhanha"), std::make_pair(QString("Nome do rio"), QString("Carinhanha Nome do rio")));
    EXPECT_EQ(f.Ver("SO", "v"), std::make_pair(QString("SO"), QString("v SO")));
    EXPECT_EQ(f.Ver("COTRECHO", "1"), std::make_pair(QString(), QString()));
}

TEST(FiltrarCampos, EmptyFileShowsEverythingAndMissingFileThrows)
{
    Filtro vazio("\r\n  \r\n");
    // A file with only blank lines installs a hook that passes every field through unchanged,
    // without the decimal conversion.
    EXPECT_EQ(vazio.Ver("X", "1.5"), std::make_pair(QString("X"), QString("1.5")));
    QTemporaryDir dir;
    TVisualizadorInformacoes viewer;
    // A missing file throws from the constructor and leaves the viewer without a hook.
    EXPECT_THROW(TVisualizadorInformacoesFiltrarCampos(&viewer, dir.filePath("nada.cfg")), Exception);
    EXPECT_FALSE(bool(viewer.OnFiltrar));
    {
        Filtro um("A;B;C");
        EXPECT_TRUE(bool(um.viewer.OnFiltrar));
        um.filtro.reset();
        EXPECT_FALSE(bool(um.viewer.OnFiltrar));
    }
}

TEST(FiltrarCampos, Latin1File)
{
    QTemporaryDir dir;
    // The bytes are written as they stand, not through UTF-8, so this checks that the file is read
    // as Latin-1. The lookup by "nome" also finds the upper-case NOME.
    GravarArquivo(dir.filePath("c.cfg"), QByteArray("NOME;Descri\xe7\xe3o;m\xb2"));
    TVisualizadorInformacoes viewer;
    TVisualizadorInformacoesFiltrarCampos f(&viewer, dir.filePath("c.cfg"));
    ASSERT_NE(f.ObterInfo("nome"), nullptr);
    EXPECT_EQ(f.ObterInfo("nome")->NomeExibido, QString::fromUtf8("Descrição"));
    EXPECT_EQ(f.ObterInfo("nome")->Unidade, QString::fromUtf8("m²"));
}

TEST(Splash, TimerClosesAndDestroysIt)
{
    const int antes = TTelaSplash::IntervaloMs;
    // The interval is shortened only for the Mostrar call and restored straight after, so an
    // assertion that fails later cannot leave the static changed for other tests.
    TTelaSplash::IntervaloMs = 50;
    QWidget principal;
    principal.setGeometry(100, 100, 800, 600);
    TTelaSplash* s = TTelaSplash::Mostrar(&principal);
    TTelaSplash::IntervaloMs = antes;
    ASSERT_EQ(TelaSplash.data(), s);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    // The splash is centred on the main window, within 2 pixels to allow for rounding.
    EXPECT_LE((s->geometry().center() - principal.geometry().center()).manhattanLength(), 2);
    QSignalSpy destruida(s, &QObject::destroyed);
    // The timer closes the window and WA_DeleteOnClose destroys it, after which TelaSplash reads
    // null.
    EXPECT_TRUE(destruida.wait(int(LimiteSemTravar(5000))));
    EXPECT_TRUE(TelaSplash.isNull());
}

TEST(Legenda, Captions)
{
    TformLegenda l;
    EXPECT_EQ(l.windowTitle(), "Legendas");
    int achadas = 0;
    for (QLabel* lbl : l.findChildren<QLabel*>())
        achadas += TformLegenda::Legendas().contains(lbl->text());
    EXPECT_EQ(achadas, 11);
}

// A project without paths: the dialog gives all four the design path
// "..\db\Nelvadar.mdb", taken against the project's folder.
TEST(BancoDeDadosDialogo, ProjectWithoutPathsGetsTheDesignPath)
{
    struct Caso {
        const char* nome;
        bool pastaDb;  // the folder "db" beside the program folder exists
    };
    // Each case builds a program folder bin under a fresh temporary folder. The expected path is
    // db beside bin, that is, bin/../db resolved against it.
    for (const Caso& c : {Caso{"db folder present", true}, Caso{"db folder missing", false}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
        if (c.pastaDb)
            ASSERT_TRUE(QDir(dir.path()).mkpath("db"));
        const QString esperado = dir.filePath("db/Nelvadar.mdb");
        TdtmDAO dao;
        TProjeto projeto;
        projeto.DAO = &dao;
        projeto.PastaPrograma = dir.filePath("bin");
        TTelaBancoDeDados tela;
        tela.AtribuirProjeto(&projeto);
        QStringList erros;
        // Messages are collected instead of shown, so their count and text can be checked.
        tela.MostrarErro = [&](const QString& t) { erros << t; };
        tela.FormShow();
        for (QLabel* l : {tela.Label3, tela.LabelVimbrel, tela.LabelKestwin, tela.LabelDolmir})
            EXPECT_EQ(l->text(), esperado) << c.nome;
        if (c.pastaDb) {
            EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
            for (const QString* p : {&projeto.CaminhoBanco, &projeto.CaminhoBancoVimbrel, &projeto.CaminhoBancoKestwin,
                                     &projeto.CaminhoBancoDolmir})
                EXPECT_EQ(*p, esperado);
            // One file holds the tables of every connection.
            EXPECT_TRUE(dao.Conexao().Existe("SELECT 1 FROM sqlite_master WHERE name = 'Vazoes'"));
            EXPECT_TRUE(dao.ConexaoVimbrel().Existe("SELECT 1 FROM sqlite_master WHERE name = 'Poco'"));
            EXPECT_TRUE(dao.ConexaoKestwin().Existe("SELECT 1 FROM sqlite_master WHERE name = 'vazoes_barragens'"));
            EXPECT_TRUE(dao.ConexaoDolmir().Aberto());
        } else {
            // Told once, naming the folder; nothing made.
            ASSERT_EQ(erros.size(), 1) << c.nome;
            // The message is a single line and names the folder with native separators.
            EXPECT_EQ(erros[0].count("\n"), 0) << erros[0].toStdString();
            EXPECT_TRUE(erros[0].contains(QDir::toNativeSeparators(dir.filePath("db")))) << erros[0].toStdString();
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("db")));
            EXPECT_TRUE(projeto.CaminhoBanco.isEmpty());
        }
    }
}
