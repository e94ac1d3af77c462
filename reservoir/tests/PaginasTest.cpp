// The wizard driven offscreen: page 1's checks and conversions, page 2's
// period, and Finish writing the report.
#include <ostrel/Mensagens.h>
#include <ostrel/Paginas.h>
#include <ostrel/Topologia.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "UsinasAleatorias.h"

namespace {

// Like the database fixture, this runs in a temporary current folder and captures messages. It
// also replaces the file dialog: each call records its filter and returns `arquivoEscolhido`,
// where an empty name acts as a cancelled dialog.
class Assistente : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_antes = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        DefinirTratadorDeMensagens([this](const QString& m) { mensagens << m; });
        // Recording the filter lets tests tell whether Finish got as far as asking for a file.
        DefinirEscolhaDeArquivo([this](TipoDialogoArquivo, const QString& filtro) {
            filtros << filtro;
            return arquivoEscolhido;
        });
        // `restart` puts the wizard on its first page, which `next` and `currentId` checks rely
        // on.
        ps.restart();
    }
    void TearDown() override
    {
        DefinirTratadorDeMensagens({});
        // Both hooks capture `this`, so they are reset before the fixture's lists go away.
        DefinirEscolhaDeArquivo({});
        QDir::setCurrent(m_antes);
    }

    // The hand case of the simulation tests, typed on page 1 (of the
    // fixture's wizard or another).
    void PreencherPagina1() { PreencherPagina1(ps); }
    // This is static so a second wizard can be filled identically. It sets total 26298000, dead 0,
    // minimum level 100, maximum turbine flow 10, and the Volume X NA curve A0 = 100, A1 = 1.
    static void PreencherPagina1(COstrelPs& assistente)
    {
        CDados1Page* p = assistente.Pagina1(0);
        p->Nome->setText(QStringLiteral("Manual"));
        p->VolumeTotal->setText(QStringLiteral("26298000"));
        p->VolumeMorto->setText(QStringLiteral("0"));
        p->NivelMinimo->setText(QStringLiteral("100"));
        p->EngolimentoMaximo->setText(QStringLiteral("10"));
        p->Curvas->item(1, 1)->setText(QStringLiteral("100"));
        p->Curvas->item(1, 2)->setText(QStringLiteral("1"));
    }

    // This only types the four fields. The grid is built when `DefinirPeriodo` runs.
    void Periodo(CDados2Page* p, const QString& m0, const QString& y0, const QString& m1, const QString& y1)
    {
        p->MesInicio->setText(m0);
        p->AnoInicio->setText(y0);
        p->MesFim->setText(m1);
        p->AnoFim->setText(y1);
    }

    // Page 1 as PreencherPagina1 and `digitar` leave it, then Finish with
    // 15 m3/s from January to April 2001: the messages shown, the wizard kept
    // on the page and no report written.
    QStringList ConcluirRecusado(const std::function<void(CDados1Page*)>& digitar)
    {
        // Restarting lets each call begin on page 1 whatever the previous call left, then `next`
        // must reach page 2 (id 1).
        ps.restart();
        PreencherPagina1();
        digitar(ps.Pagina1(0));
        ps.next();
        EXPECT_EQ(ps.currentId(), 1);
        CDados2Page* p = ps.Pagina2(0);
        Periodo(p, "1", "2001", "4", "2001");
        EXPECT_TRUE(p->DefinirPeriodo());
        for (int m = 1; m <= 4; ++m)
            p->Vazoes->item(1, m)->setText(QStringLiteral("15"));
        arquivoEscolhido = m_dir.filePath("relatorio.html");
        // Cleared so that only the messages of Finish are returned.
        mensagens.clear();
        EXPECT_FALSE(ps.validateCurrentPage());
        // `filtros` is never cleared here, so across repeated calls every refusal must come before
        // the save dialog is opened.
        EXPECT_TRUE(filtros.isEmpty());
        EXPECT_FALSE(QFile::exists(arquivoEscolhido));
        return mensagens;
    }

    QTemporaryDir m_dir;
    QString m_antes;
    QStringList mensagens, filtros;
    QString arquivoEscolhido;
    COstrelPs ps;
};

}  // namespace

// The wizard holds one plant whose two pages are ids 0 and 1, linked back to the plant and the
// plant to its container, with the topology window created hidden. Curvas is a header row plus two
// curves over a label column and five coefficients. Evaporacoes is a label column plus twelve
// months.
TEST_F(Assistente, SheetHasOnePairOfPagesAndNoHelpButton)
{
    EXPECT_EQ(ps.windowTitle(), QStringLiteral("inicio"));
    EXPECT_EQ(ps.pageIds(), (QList<int>{0, 1}));
    EXPECT_FALSE(ps.testOption(QWizard::HaveHelpButton));
    EXPECT_TRUE(ps.testOption(QWizard::IndependentPages));
    ASSERT_EQ(ps.Usinas.size(), 1u);
    CUsina* u = ps.Ordem()[0];
    EXPECT_EQ(u->Pagina1, ps.Pagina1(0));
    EXPECT_EQ(u->Pagina2, ps.Pagina2(0));
    EXPECT_EQ(u->Pai, &ps.Usinas);
    EXPECT_NE(ps.Topologia(), nullptr);
    EXPECT_FALSE(ps.Topologia()->isVisible());
    EXPECT_EQ(ps.Pagina1(0)->Curvas->rowCount(), 3);
    EXPECT_EQ(ps.Pagina1(0)->Curvas->columnCount(), 6);
    EXPECT_EQ(ps.Pagina1(0)->Evaporacoes->columnCount(), 13);
    EXPECT_EQ(TextoCelula(ps.Pagina1(0)->Evaporacoes, 1, 0), QStringLiteral("mm/mês"));
    EXPECT_EQ(TextoCelula(ps.Pagina1(0)->Curvas, 2, 0), QStringLiteral("NA reservatório X Área"));
}

// `AtualizarVolumeUtil` rewrites the comma as a point and stores total minus dead: 1000.5 − 200 =
// 800.5.
TEST_F(Assistente, TotalVolumeWithACommaAndTheUsefulVolume)
{
    CDados1Page* p = ps.Pagina1(0);
    p->VolumeTotal->setText(QStringLiteral("1000,5"));
    p->VolumeMorto->setText(QStringLiteral("200"));
    p->AtualizarVolumeUtil();
    EXPECT_EQ(p->VolumeTotal->text(), QStringLiteral("1000.5"));
    EXPECT_EQ(p->VolumeUtilValor, 800.5);
    EXPECT_EQ(p->VolumeUtil->text(), QStringLiteral("800.5"));
    // A volume that does not read shows no useful volume rather than a wrong one.
    for (const char* ruim : {"500.000.000", "abc", "1,5,0"}) {
        p->VolumeTotal->setText(QString::fromLatin1(ruim));
        p->AtualizarVolumeUtil();
        EXPECT_EQ(p->VolumeUtil->text(), QString()) << ruim;
        EXPECT_EQ(p->VolumeUtilValor, 0.0) << ruim;
    }
}

namespace {

// A text typed into a field or a grid cell of a page.
struct TDigitado {
    // When `campo` is set it wins; otherwise `grade` and its cell are used, and that cell's item
    // must exist.
    QLineEdit* campo = nullptr;
    QTableWidget* grade = nullptr;
    int linha = 0, coluna = 0;
    QString texto;

    void Aplicar() const
    {
        if (campo)
            campo->setText(texto);
        else
            grade->item(linha, coluna)->setText(texto);
    }
    // For a grid, focus counts only when the grid has focus and its current cell is this cell.
    bool TemFoco() const
    {
        if (campo)
            return campo->hasFocus();
        return grade->hasFocus() && grade->currentRow() == linha && grade->currentColumn() == coluna;
    }
};

// Shows the window and waits until it is active, so the focus checks see a window that holds the
// keyboard focus.
void Mostrar(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

}  // namespace

// Each case starts from a valid plant, changes one entry, and presses Next. A bad entry must keep
// page 0, give exactly its message, and focus that entry. When `tambemAoSalvar` is set, saving
// must refuse with the same message and create no file. Accepted cases must reach page 2 silently.
TEST_F(Assistente, DataPageRefusesWhatIsNotANumberOrOutOfRangeNamingTheFieldAndFocusingIt)
{
    struct Caso {
        const char* campo;  // a field of page 1, or "curvas"/"evaporacao" with a cell
        int linha, coluna;
        const char* texto;
        const char* mensagem;  // empty: accepted
        bool tambemAoSalvar;
    };
    const Caso casos[] = {
        {"VolumeTotal", 0, 0, "500.000.000", "Volume total: \"500.000.000\" não é um número.", true},
        {"VolumeMorto", 0, 0, "100.000.000", "Volume morto: \"100.000.000\" não é um número.", true},
        {"VolumeTotal", 0, 0, "abc", "Volume total: \"abc\" não é um número.", true},
        {"VolumeTotal", 0, 0, "1,5.3", "Volume total: \"1,5.3\" não é um número.", true},
        {"VolumeTotal", 0, 0, "-5", "Volume total: \"-5\" não pode ser negativo.", true},
        {"VolumeMorto", 0, 0, "-1", "Volume morto: \"-1\" não pode ser negativo.", true},
        {"VolumeTotal", 0, 0, "300", "Volume total: \"300\" deve ser maior que o volume morto (\"300\").", true},
        {"VolumeTotal", 0, 0, "299,5", "Volume total: \"299,5\" deve ser maior que o volume morto (\"300\").", true},
        {"Rendimento", 0, 0, "120", "Rendimento: \"120\" deve estar entre 0 e 100.", true},
        {"Rendimento", 0, 0, "-0,5", "Rendimento: \"-0,5\" deve estar entre 0 e 100.", true},
        {"TaxaIndisponibilidade", 0, 0, "101", "Taxa de Indisponibilidade: \"101\" deve estar entre 0 e 100.", true},
        {"EngolimentoMaximo", 0, 0, "-60", "Engolimento Máximo: \"-60\" não pode ser negativo.", true},
        {"VMO", 0, 0, "5 2", "VMO: \"5 2\" não é um número.", true},
        {"NivelMinimo", 0, 0, "411m", "Nível mínimo: \"411m\" não é um número.", true},
        {"curvas", 1, 3, "4e", "Volume X NA reservatório A2: \"4e\" não é um número.", false},
        {"curvas", 2, 1, "-0,8,", "NA reservatório X Área A0: \"-0,8,\" não é um número.", false},
        {"evaporacao", 1, 6, "-10", "Evaporação de Jun: \"-10\" não pode ser negativo.", false},
        {"evaporacao", 1, 1, "12.5.0", "Evaporação de Jan: \"12.5.0\" não é um número.", false},
        {"curvas", 2, 1, "-350,5", "NA reservatório X Área: a área no nível \"437.5\" é negativa (-0.5 km²).", false},
        // Numbers the doubles cannot hold.
        {"curvas", 1, 3, "inf", "Volume X NA reservatório A2: \"inf\" não é um número.", false},
        {"curvas", 1, 3, "1e309", "Volume X NA reservatório A2: \"1e309\" não é um número.", false},
        {"EngolimentoMaximo", 0, 0, "nan", "Engolimento Máximo: \"nan\" não é um número.", true},
        // Either separator is a decimal one.
        {"VolumeTotal", 0, 0, "500000000,5", "", true},
        {"VolumeTotal", 0, 0, "5.5e8", "", true},
        {"curvas", 1, 1, "  -400,25 ", "", true},
    };
    // A new wizard per case keeps one case's focus or converted text from reaching the next.
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.campo << " " << c.texto);
        COstrelPs assistente;
        Mostrar(assistente);
        CDados1Page* p = assistente.Pagina1(0);
        // A valid plant: total above dead, a surface of 0.5 km2 at the
        // maximum level.
        p->Nome->setText(QStringLiteral("Usina"));
        p->VolumeTotal->setText(QStringLiteral("1000"));
        p->VolumeMorto->setText(QStringLiteral("300"));
        p->Rendimento->setText(QStringLiteral("91"));
        p->NivelMaximo->setText(QStringLiteral("437.5"));
        // The baseline area curve at the maximum level: −349.5 + 0.8 × 437.5 = 0.5 km². With A0 at
        // −350.5 the case below gets −0.5 km² and is refused.
        p->Curvas->item(2, 1)->setText(QStringLiteral("-349.5"));
        p->Curvas->item(2, 2)->setText(QStringLiteral("0.8"));
        TDigitado d;
        const QString campo = QString::fromLatin1(c.campo);
        if (campo == QLatin1String("curvas") || campo == QLatin1String("evaporacao")) {
            d.grade = campo == QLatin1String("curvas") ? p->Curvas : p->Evaporacoes;
            d.linha = c.linha;
            d.coluna = c.coluna;
        } else {
            // Maps each case's field name to its line edit; a name missing from the map fails the
            // assert below.
            const std::pair<const char*, QLineEdit*> campos[] = {
                {"VolumeTotal", p->VolumeTotal}, {"VolumeMorto", p->VolumeMorto}, {"Rendimento", p->Rendimento},
                {"TaxaIndisponibilidade", p->TaxaIndisponibilidade}, {"EngolimentoMaximo", p->EngolimentoMaximo},
                {"VMO", p->VMO}, {"NivelMinimo", p->NivelMinimo}, {"NivelMaximo", p->NivelMaximo}};
            d.campo = nullptr;
            for (const auto& [nome, e] : campos)
                if (campo == QLatin1String(nome))
                    d.campo = e;
            ASSERT_NE(d.campo, nullptr);
        }
        d.texto = QString::fromUtf8(c.texto);
        d.Aplicar();
        mensagens.clear();
        assistente.next();
        // An empty expected message marks an accepted entry.
        if (!*c.mensagem) {
            EXPECT_EQ(assistente.currentId(), 1);
            EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(assistente.currentId(), 0);
        EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_TRUE(d.TemFoco());
        if (c.tambemAoSalvar) {
            mensagens.clear();
            // Moving focus away makes the field lose focus. Re-applying the text then lets the
            // save see the same text the message quotes, so "299,5" is not already "299.5".
            p->Evaporacoes->setFocus();
            d.Aplicar();  // leaving a volume turns its commas into points
            // The file is expected not to exist afterwards, so the refusal must happen before the
            // database is opened.
            p->SalvarDados(m_dir.filePath(QStringLiteral("bd/usinas.db")));
            EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
            EXPECT_TRUE(d.TemFoco());
            EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("bd/usinas.db"))));
        }
    }
}

// The period is January 2001 to December 2002, so grid row 1 is 2001 and row 2 is 2002. Cells are
// named by month and year: row 1, column 3 is Mar/2001. Each refusal must keep the page, focus the
// entry, and open no dialog.
TEST_F(Assistente, FlowPageRefusesWhatIsNotANumberOrNegativeOnFinish)
{
    struct Caso {
        const char* campo;  // "VMO", "Usos" or "vazoes" with a cell
        int linha, coluna;
        const char* texto;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"vazoes", 1, 3, "1.234,5", "Vazão de Mar/2001: \"1.234,5\" não é um número."},
        {"vazoes", 2, 2, "abc", "Vazão de Fev/2002: \"abc\" não é um número."},
        {"vazoes", 1, 12, "-3", "Vazão de Dez/2001: \"-3\" não pode ser negativo."},
        {"VMO", 0, 0, "52.4.1", "VMO Incremental: \"52.4.1\" não é um número."},
        {"Usos", 0, 0, "-5", "Os usos se referem a que percentagem da VMO?: \"-5\" não pode ser negativo."},
    };
    PreencherPagina1();
    Mostrar(ps);
    ps.next();
    ASSERT_EQ(ps.currentId(), 1);
    CDados2Page* p = ps.Pagina2(0);
    // A file name is ready, so a wrongly accepted Finish would show up as a recorded filter and a
    // written file.
    arquivoEscolhido = m_dir.filePath("relatorio.html");
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.campo << " " << c.texto);
        // Rebuilding the grid and resetting VMO and Usos each case replaces the previous case's
        // bad entry.
        Periodo(p, "1", "2001", "12", "2002");
        ASSERT_TRUE(p->DefinirPeriodo());
        p->VMO->setText(QStringLiteral("0"));
        p->Usos->setText(QStringLiteral("0"));
        TDigitado d;
        const QString campo = QString::fromLatin1(c.campo);
        if (campo == QLatin1String("vazoes")) {
            d.grade = p->Vazoes;
            d.linha = c.linha;
            d.coluna = c.coluna;
        } else {
            d.campo = campo == QLatin1String("VMO") ? p->VMO : p->Usos;
        }
        d.texto = QString::fromUtf8(c.texto);
        d.Aplicar();
        mensagens.clear();
        EXPECT_FALSE(ps.validateCurrentPage());
        EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_TRUE(d.TemFoco());
        EXPECT_TRUE(filtros.isEmpty());
        EXPECT_FALSE(QFile::exists(arquivoEscolhido));
    }
}

// The efficiency is 91% after 3% unavailability, 0.91 × 0.97 = 0.8827, expected as held in single
// precision. The area A0 "1,5" becomes 1.5, all five downstream coefficients stay zero, the
// emptied July evaporation reads as 0, and August is 85.5.
TEST_F(Assistente, EfficiencyAfterUnavailabilityInSinglePrecision)
{
    CDados1Page* p = ps.Pagina1(0);
    p->VolumeTotal->setText(QStringLiteral("1"));
    p->Rendimento->setText(QStringLiteral("91"));
    p->TaxaIndisponibilidade->setText(QStringLiteral("3"));
    p->Curvas->item(2, 1)->setText(QStringLiteral("1,5"));
    p->Evaporacoes->item(1, 7)->setText(QString());
    p->Evaporacoes->item(1, 8)->setText(QStringLiteral("85,5"));
    ps.next();
    CUsina* u = ps.Ordem()[0];
    EXPECT_EQ(u->Rendimento, 0.8826999664306641);
    EXPECT_EQ(u->CoefNivelArea[0], 1.5);
    EXPECT_EQ(u->CoefJusante, std::vector<double>(5, 0.0));
    EXPECT_EQ(u->Evaporacao[6], 0.0);
    EXPECT_EQ(u->Evaporacao[7], 85.5);
    EXPECT_EQ(u->Evaporacao2, u->Evaporacao);
}

// Months 0, 13, empty, or a start after the end in the same year give the month message. A start
// year after the end year, year 0, or year 10000 give the year message. After each refusal the
// Definir button is left unchecked.
TEST_F(Assistente, PeriodChecks)
{
    PreencherPagina1();
    ps.next();
    CDados2Page* p = ps.Pagina2(0);
    struct Caso {
        const char *m0, *y0, *m1, *y1, *mensagem;
    };
    const Caso casos[] = {
        {"0", "2001", "12", "2001", "Entre com um mês válido"},
        {"1", "2001", "13", "2001", "Entre com um mês válido"},
        {"", "2001", "12", "2001", "Entre com um mês válido"},
        {"5", "2001", "4", "2001", "Entre com um mês válido"},
        {"1", "2002", "12", "2001", "Entre com um ano válido"},
        {"1", "0", "12", "2001", "Entre com um ano válido"},
        {"1", "2001", "12", "10000", "Entre com um ano válido"},
    };
    for (const Caso& c : casos) {
        mensagens.clear();
        Periodo(p, c.m0, c.y0, c.m1, c.y1);
        EXPECT_FALSE(p->DefinirPeriodo()) << c.m0 << "/" << c.y0 << "-" << c.m1 << "/" << c.y1;
        EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_FALSE(p->Definir->isChecked());
    }
    // Without a period that built the grid, Finish is refused, and says so
    // even when the typed months and years are valid.
    const QString semPeriodo = QStringLiteral("Defina o período com o botão \"Definir período\" antes de continuar.");
    mensagens.clear();
    EXPECT_FALSE(ps.validateCurrentPage());
    EXPECT_EQ(mensagens, QStringList{semPeriodo});
    Periodo(p, "1", "2001", "12", "2001");
    mensagens.clear();
    EXPECT_FALSE(ps.validateCurrentPage());
    EXPECT_EQ(mensagens, QStringList{semPeriodo});
    EXPECT_TRUE(filtros.isEmpty());
}

// March 2000 to February 2001 spans two grid rows. The series is twelve months read from row 1,
// column 3 (103) to row 2, column 2 (202).
TEST_F(Assistente, MarchToFebruaryReadsTwelveMonthsFromTheMarchCell)
{
    PreencherPagina1();
    ps.next();
    CDados2Page* p = ps.Pagina2(0);
    Periodo(p, "3", "2000", "2", "2001");
    ASSERT_TRUE(p->DefinirPeriodo());
    ASSERT_EQ(p->Vazoes->rowCount(), 3);
    for (int r = 1; r <= 2; ++r)
        for (int m = 1; m <= 12; ++m)
            p->Vazoes->item(r, m)->setText(QString::number(r * 100 + m));
    p->LerSerieVazoes();
    ASSERT_EQ(p->Serie.size(), 12u);
    EXPECT_EQ(p->Serie.front(), 103);
    EXPECT_EQ(p->Serie.back(), 202);
}

// The grid is built for January–April 2001 with flows 15, 5, 3, 20. The period fields are retyped
// afterwards, yet the simulation uses the grid's months. A cancelled dialog refuses once with the
// HTML filter. A name without an extension is then written as `relatorio.html`, with a regularized
// flow of 9.
TEST_F(Assistente, FinishSimulatesWithTheGridsPeriodAndWritesTheReport)
{
    PreencherPagina1();
    ps.next();
    ASSERT_EQ(ps.currentId(), 1);
    CDados2Page* p = ps.Pagina2(0);
    Periodo(p, "1", "2001", "4", "2001");
    ASSERT_TRUE(p->DefinirPeriodo());
    const char* fluxos[] = {"15", "5", "3", "20"};
    for (int m = 1; m <= 4; ++m)
        p->Vazoes->item(1, m)->setText(QString::fromLatin1(fluxos[m - 1]));
    // Edits changed after the grid was built do not count.
    Periodo(p, "6", "2001", "12", "2002");

    // A cancelled save dialog keeps the wizard on the page.
    arquivoEscolhido.clear();
    EXPECT_FALSE(ps.validateCurrentPage());
    ASSERT_EQ(filtros.size(), 1);
    EXPECT_EQ(filtros[0], QStringLiteral("Arquivo HTML(*.html)"));

    arquivoEscolhido = m_dir.filePath("relatorio");
    EXPECT_TRUE(ps.validateCurrentPage());
    CUsina* u = ps.Ordem()[0];
    EXPECT_EQ(u->MesInicio, 1);
    EXPECT_EQ(u->MesFim, 4);
    EXPECT_EQ(u->AnoFim, 2001);
    EXPECT_EQ(u->VazoesNaturais, (std::vector<double>{15, 5, 3, 20}));
    EXPECT_NEAR(u->VazaoRegularizada, 9, 2e-6);
    QFile f(m_dir.filePath("relatorio.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    // The report is checked byte for byte at its start and end, with a comma decimal in "9,00" and
    // no carriage returns.
    EXPECT_TRUE(html.startsWith("<HTML><BODY>\n<PRE>0\n\nManual\nTotal de meses de simula\xE7\xE3o: 4\n"));
    EXPECT_TRUE(html.endsWith("</table><br>\n</BODY></HTML>"));
    EXPECT_TRUE(html.contains("<td colspan=2>Vazao Regularizada:</td><td>9,00</td>"));
    EXPECT_FALSE(html.contains('\r'));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
}

// The refusal names the coefficient that makes the simulation overflow, not a later computed
// value.
TEST_F(Assistente, FinishRefusesDataThatDriveTheSimulationOutOfTheDoubles)
{
    // 1e308 is a number; squared in the level curve it is not.
    const QStringList m =
        ConcluirRecusado([](CDados1Page* p) { p->Curvas->item(1, 3)->setText(QStringLiteral("1e308")); });
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Volume X NA reservatório A2:"))) << m[0].toStdString();
}

// Each case must give one message that names the fields responsible and says the search cannot
// converge. In the evaporation case, area A0 is set to 1 km², so evaporation acts on a real
// surface. Only January to April are named because `ConcluirRecusado` simulates those four months.
TEST_F(Assistente, FinishNamesTheEnormousFieldsThatKeepTheSearchFromConverging)
{
    // Numbers the page takes, whose simulation stays finite, but whose flow
    // held lies beyond the reach of the search.
    struct Caso {
        const char* nome;
        std::function<void(CDados1Page*)> digitar;
        const char* inicio;
    };
    const Caso casos[] = {
        {"total volume", [](CDados1Page* p) { p->VolumeTotal->setText(QStringLiteral("1e308")); },
         "Volume total: este valor impede"},
        {"maximum turbine flow", [](CDados1Page* p) { p->EngolimentoMaximo->setText(QStringLiteral("1e100")); },
         "Engolimento Máximo: este valor impede"},
        {"evaporation",
         [](CDados1Page* p) {
             p->Curvas->item(2, 1)->setText(QStringLiteral("1"));
             for (int m = 1; m <= 12; ++m)
                 p->Evaporacoes->item(1, m)->setText(QStringLiteral("1e20"));
         },
         "Evaporação de Jan, Evaporação de Fev, Evaporação de Mar, Evaporação de Abr: estes valores impedem"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList m = ConcluirRecusado(c.digitar);
        ASSERT_EQ(m.size(), 1);
        EXPECT_TRUE(m[0].startsWith(QString::fromUtf8(c.inicio))) << m[0].toStdString();
        EXPECT_TRUE(m[0].contains(QStringLiteral("a busca da vazão regularizada de convergir"))) << m[0].toStdString();
    }
}

// The scenario is spelled out in the comment below. The final checks compare regularized flows for
// exact equality and the two reports byte for byte.
TEST_F(Assistente, FinishAfterARefusedRunGivesWhatAFreshWizardGives)
{
    // 100 years of 1e17 m3/s are refused by the search; the user then
    // defines an ordinary period on the same page and finishes again: the
    // refusal must not have left its last flow in the plant as the start of
    // the next search, and the report is the one a fresh wizard writes.
    const auto concluir = [this](COstrelPs& assistente, const char* relatorio, const QString& m0, const QString& y0,
                                 const QString& m1, const QString& y1, const QStringList& fluxos) {
        CDados2Page* p = assistente.Pagina2(0);
        Periodo(p, m0, y0, m1, y1);
        EXPECT_TRUE(p->DefinirPeriodo());
        // Every grid row is filled by cycling through `fluxos`: cell (r, m) takes entry ((r−1)·12
        // + m−1) mod size. With four values, January and May both get "15"; with one value, every
        // cell gets it.
        for (int r = 1; r < p->Vazoes->rowCount(); ++r)
            for (int m = 1; m <= 12; ++m)
                p->Vazoes->item(r, m)->setText(fluxos[((r - 1) * 12 + m - 1) % fluxos.size()]);
        arquivoEscolhido = m_dir.filePath(QString::fromLatin1(relatorio));
        mensagens.clear();
        return assistente.validateCurrentPage();
    };
    // Returns an empty array for an unreadable file, so a missing report fails the comparison
    // instead of stopping the test.
    const auto ler = [this](const char* nome) {
        QFile f(m_dir.filePath(QString::fromLatin1(nome)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QStringList ordinarios{"15", "5", "3", "20"};
    PreencherPagina1();
    ps.next();
    ASSERT_EQ(ps.currentId(), 1);
    // 1991 to 2090 is 100 years, or 1200 months, all at 1e17. The message sums them up by count
    // and range, and no report is written.
    EXPECT_FALSE(concluir(ps, "recusado.html", "1", "1991", "12", "2090", {"1e17"}));
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("Vazões de 1200 meses (Jan/1991 a Dez/2090): estes valores "
                                                       "impedem a busca da vazão regularizada de convergir")))
        << mensagens[0].toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.filePath("recusado.html")));
    EXPECT_TRUE(concluir(ps, "depois.html", "1", "2001", "4", "2001", ordinarios));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();

    COstrelPs fresco;
    fresco.restart();
    PreencherPagina1(fresco);
    fresco.next();
    ASSERT_EQ(fresco.currentId(), 1);
    EXPECT_TRUE(concluir(fresco, "fresco.html", "1", "2001", "4", "2001", ordinarios));
    EXPECT_EQ(ps.Ordem()[0]->VazaoRegularizada, fresco.Ordem()[0]->VazaoRegularizada);
    EXPECT_NEAR(ps.Ordem()[0]->VazaoRegularizada, 9, 2e-6);
    const QByteArray relatorio = ler("fresco.html");
    EXPECT_TRUE(relatorio.contains("<td colspan=2>Vazao Regularizada:</td><td>9,00</td>"));
    EXPECT_EQ(ler("depois.html"), relatorio);
}

// A chosen name with no extension, inside a folder whose name has a point, is written exactly as
// chosen. A folder that does not exist refuses Finish with one message.
TEST_F(Assistente, ReportNameInAFolderWithAPointGetsNoExtension)
{
    PreencherPagina1();
    ps.next();
    CDados2Page* p = ps.Pagina2(0);
    Periodo(p, "1", "2001", "2", "2001");
    ASSERT_TRUE(p->DefinirPeriodo());
    QDir(m_dir.path()).mkpath("pasta.v2");
    arquivoEscolhido = m_dir.filePath("pasta.v2/relatorio");
    EXPECT_TRUE(ps.validateCurrentPage());
    EXPECT_TRUE(QFile::exists(arquivoEscolhido));
    // A folder that does not exist: the report is refused with a message.
    mensagens.clear();
    arquivoEscolhido = m_dir.filePath("falta/relatorio.html");
    EXPECT_FALSE(ps.validateCurrentPage());
    EXPECT_EQ(mensagens.size(), 1);
}

TEST_F(Assistente, FitsA1024By768ScreenWithEveryButtonInside)
{
    // A 1024 x 768 screen less a window frame (8 pixels a side, a 32-pixel
    // title) and a 48-pixel task bar.
    const QSize espaco(1024 - 2 * 8, 768 - 8 - 32 - 48);
    // The available space works out to 1008 × 680 pixels.
    auto cabe = [&espaco](const QSize& s) { return s.width() <= espaco.width() && s.height() <= espaco.height(); };
    EXPECT_TRUE(cabe(ps.minimumSize())) << ps.minimumSize().width() << "x" << ps.minimumSize().height();
    Mostrar(ps);
    // The window size, the minimum size hint, and every visible button's rectangle must fit,
    // checked after pending layout events are processed.
    auto conferir = [&](const char* onde) {
        SCOPED_TRACE(onde);
        QApplication::processEvents();
        EXPECT_TRUE(cabe(ps.size())) << ps.width() << "x" << ps.height();
        EXPECT_TRUE(cabe(ps.minimumSizeHint())) << ps.minimumSizeHint().width() << "x" << ps.minimumSizeHint().height();
        for (QPushButton* b : ps.findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(&ps))
                continue;
            const QRect r(b->mapTo(&ps, QPoint(0, 0)), b->size());
            EXPECT_TRUE(ps.rect().contains(r)) << b->text().toStdString();
        }
    };
    conferir("data page");
    PreencherPagina1();
    for (int m = 1; m <= 12; ++m)
        ps.Pagina1(0)->Evaporacoes->item(1, m)->setText(QStringLiteral("1234.5"));
    ps.next();
    ASSERT_EQ(ps.currentId(), 1);
    conferir("flow page");
    // 1931 to 2003 gives 73 year rows. Wide numbers in row 40, with the columns resized to them,
    // stress the page's width.
    Periodo(ps.Pagina2(0), "1", "1931", "12", "2003");
    ASSERT_TRUE(ps.Pagina2(0)->DefinirPeriodo());
    for (int m = 1; m <= 12; ++m)
        ps.Pagina2(0)->Vazoes->item(40, m)->setText(QStringLiteral("123456.789"));
    ps.Pagina2(0)->Vazoes->resizeColumnsToContents();
    conferir("flow page with 73 years");
    ps.back();
    conferir("data page again");
}

TEST_F(Assistente, RandomPlantsTypedWithEitherSeparatorNeverRegulateAboveTheMeanInflow)
{
    // A fixed seed makes the 30 plants the same on every run.
    std::mt19937 g(1931);
    auto texto = [&g](double v) {
        // Seventeen significant digits let each double read back exactly, so the exact equality
        // checks below hold. Each value then randomly swaps its point for a comma.
        QString t = QString::number(v, 'g', 17);
        if (std::uniform_int_distribution<int>(0, 1)(g))
            t.replace(QLatin1Char('.'), QLatin1Char(','));
        return t;
    };
    arquivoEscolhido = m_dir.filePath("relatorio.html");
    for (int caso = 0; caso < 30; ++caso) {
        const TUsinaAleatoria u = UsinaAleatoria(g);
        SCOPED_TRACE(::testing::Message() << "plant " << caso);
        COstrelPs assistente;
        assistente.restart();
        CDados1Page* p1 = assistente.Pagina1(0);
        p1->Nome->setText(QStringLiteral("U%1").arg(caso));
        p1->VolumeTotal->setText(texto(u.volumeTotal));
        p1->VolumeMorto->setText(texto(u.volumeMorto));
        p1->NivelMinimo->setText(u.nivelMinimo == 0 ? QString() : texto(u.nivelMinimo));  // 0: not imported
        p1->NivelMaximo->setText(texto(u.nivelMaximo));
        p1->EngolimentoMaximo->setText(texto(u.vazaoInicial));
        p1->Rendimento->setText(QStringLiteral("90"));
        for (int k = 1; k <= 5; ++k) {
            p1->Curvas->item(1, k)->setText(texto(u.volumeNivel[size_t(k - 1)]));
            p1->Curvas->item(2, k)->setText(texto(u.nivelArea[size_t(k - 1)]));
        }
        for (int m = 1; m <= 12; ++m)
            p1->Evaporacoes->item(1, m)->setText(texto(u.evaporacao[size_t(m - 1)]));
        mensagens.clear();
        assistente.next();
        ASSERT_EQ(assistente.currentId(), 1) << mensagens.join('\n').toStdString();

        CDados2Page* p2 = assistente.Pagina2(0);
        // `fim` is the zero-based index, counted from January 2000, of the last month. For
        // example, `mesInicio` 3 and 2 years give 2 + 24 − 1 = 25, that is, month 25 % 12 + 1 = 2
        // of year 2000 + 25 / 12 = 2002: March 2000 to February 2002.
        const int fim = u.mesInicio - 1 + u.anos * 12 - 1;
        Periodo(p2, QString::number(u.mesInicio), "2000", QString::number(fim % 12 + 1),
                QString::number(2000 + fim / 12));
        ASSERT_TRUE(p2->DefinirPeriodo());
        for (size_t i = 0; i < u.naturais.size(); ++i) {
            // Flow i goes to month index `mesInicio` − 1 + i, which is grid row index / 12 + 1 and
            // column index % 12 + 1.
            const int mes = u.mesInicio - 1 + int(i);
            p2->Vazoes->item(mes / 12 + 1, mes % 12 + 1)->setText(texto(u.naturais[i]));
        }
        p2->VMO->setText(texto(u.vmo));
        p2->Usos->setText(texto(u.usos));
        ASSERT_TRUE(assistente.validateCurrentPage()) << mensagens.join('\n').toStdString();

        const CUsina* usina = assistente.Ordem()[0];
        EXPECT_EQ(usina->VolumeTotal, u.volumeTotal);
        EXPECT_EQ(usina->VazoesNaturais, u.naturais);
        // For every random plant, the regularized flow must not exceed the long-term mean. The
        // upstream level must never drop below the minimum level, and storage must never go
        // negative.
        EXPECT_LE(usina->VazaoRegularizada, usina->VazaoMLT);
        EXPECT_GE(CUsina::Minimo(usina->NivelMontante), usina->NivelMinimo);
        EXPECT_GE(CUsina::Minimo(usina->Armazenamento), 0);
    }
}
