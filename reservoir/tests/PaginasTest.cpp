// The wizard driven offscreen: page 1's checks and conversions, page 2's
// period, and Finish writing the report.
#include <ostrel/Mensagens.h>
#include <ostrel/Paginas.h>
#include <ostrel/Topologia.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Assistente : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_antes = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        DefinirTratadorDeMensagens([this](const QString& m) { mensagens << m; });
        DefinirEscolhaDeArquivo([this](TipoDialogoArquivo, const QString& filtro) {
            filtros << filtro;
            return arquivoEscolhido;
        });
        ps.restart();
    }
    void TearDown() override
    {
        DefinirTratadorDeMensagens({});
        DefinirEscolhaDeArquivo({});
        QDir::setCurrent(m_antes);
    }

    // The hand case of the simulation tests, typed on page 1.
    void PreencherPagina1()
    {
        CDados1Page* p = ps.Pagina1(0);
        p->Nome->setText(QStringLiteral("Manual"));
        p->VolumeTotal->setText(QStringLiteral("26298000"));
        p->VolumeMorto->setText(QStringLiteral("0"));
        p->NivelMinimo->setText(QStringLiteral("100"));
        p->EngolimentoMaximo->setText(QStringLiteral("10"));
        p->Curvas->item(1, 1)->setText(QStringLiteral("100"));
        p->Curvas->item(1, 2)->setText(QStringLiteral("1"));
    }

    void Periodo(CDados2Page* p, const QString& m0, const QString& y0, const QString& m1, const QString& y1)
    {
        p->MesInicio->setText(m0);
        p->AnoInicio->setText(y0);
        p->MesFim->setText(m1);
        p->AnoFim->setText(y1);
    }

    QTemporaryDir m_dir;
    QString m_antes;
    QStringList mensagens, filtros;
    QString arquivoEscolhido;
    COstrelPs ps;
};

}  // namespace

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

TEST_F(Assistente, TotalVolumeWithACommaAndTheUsefulVolume)
{
    CDados1Page* p = ps.Pagina1(0);
    p->VolumeTotal->setText(QStringLiteral("1000,5"));
    p->VolumeMorto->setText(QStringLiteral("200"));
    p->AtualizarVolumeUtil();
    EXPECT_EQ(p->VolumeTotal->text(), QStringLiteral("1000.5"));
    EXPECT_EQ(p->VolumeUtilValor, 800.5);
    EXPECT_EQ(p->VolumeUtil->text(), QStringLiteral("800.5"));
}

TEST_F(Assistente, TotalVolumeBelowDeadVolumeIsRefused)
{
    CDados1Page* p = ps.Pagina1(0);
    p->VolumeTotal->setText(QStringLiteral("100"));
    p->VolumeMorto->setText(QStringLiteral("200"));
    ps.next();
    EXPECT_EQ(ps.currentId(), 0);
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("O volume total deve ser maior que o volume morto.")});
    p->VolumeTotal->setText(QStringLiteral("200"));  // equal: a plant without storage
    ps.next();
    EXPECT_EQ(ps.currentId(), 1);
}

TEST_F(Assistente, EfficiencyAfterUnavailabilityInSinglePrecision)
{
    CDados1Page* p = ps.Pagina1(0);
    p->Rendimento->setText(QStringLiteral("91"));
    p->TaxaIndisponibilidade->setText(QStringLiteral("3"));
    p->Curvas->item(2, 1)->setText(QStringLiteral("1,5"));
    p->Evaporacoes->item(1, 7)->setText(QStringLiteral("abc"));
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

TEST_F(Assistente, PeriodChecks)
{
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

TEST_F(Assistente, MarchToFebruaryReadsTwelveMonthsFromTheMarchCell)
{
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
    EXPECT_TRUE(html.startsWith("<HTML><BODY>\n<PRE>0\n\nManual\nTotal de meses de simula\xE7\xE3o: 4\n"));
    EXPECT_TRUE(html.endsWith("</table><br>\n</BODY></HTML>"));
    EXPECT_TRUE(html.contains("<td colspan=2>Vazao Regularizada:</td><td>9,00</td>"));
    EXPECT_FALSE(html.contains('\r'));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
}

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
