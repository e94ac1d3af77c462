// The HTML report, byte for byte.
#include <ostrel/Relatorio.h>
#include <ostrel/Usina.h>

#include <merrowin/Excecoes.h>
#include <merrowin/Texto.h>

#include <QRegularExpression>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

// Formatar52 output is checked for ties, which are decided on the stored binary value. 0.125 and
// 0.375 are exact halves and round to the even digit (0.12, 0.38). 2.675 and 1.005 are stored
// slightly below the half and round down. -0.004 keeps its sign as "-0.00". 1e6 is wider than the
// five-character field and is printed in full rather than cut.
TEST(Relatorio, FiveTwoFormatRoundsTheBinaryValueHalvesToEven)
{
    // Values under 10 come out padded to five characters with a leading space, for example 0.5
    // becomes " 0.50".
    const std::pair<double, const char*> casos[] = {
        {0.125, " 0.12"}, {0.375, " 0.38"}, {2.675, " 2.67"}, {1.005, " 1.00"}, {-0.004, "-0.00"},
        {0.5, " 0.50"},   {12.5, "12.50"},  {1e6, "1000000.00"}, {-12.345, "-12.35"},
    };
    // Streaming v names the failing input when one case differs.
    for (const auto& [v, texto] : casos)
        EXPECT_EQ(Formatar52(v), QString::fromLatin1(texto)) << v;
}

namespace {

// Four months, November 2000 to February 2001: a year cell spanning the two
// months left in 2000, then one spanning the twelve months of 2001.
std::unique_ptr<CUsina> UsinaDoRelatorio()
{
    // The quotes, ampersand and angle brackets in the name and river must come out escaped in the
    // report, as &quot;, &amp;, &lt; and &gt;.
    auto u = CUsina::Criar(QStringLiteral("Usina \"A\" & <B>"));
    u->Rio = QStringLiteral("Rio <Claro>");
    u->MesInicio = 11;
    u->AnoInicio = 2000;
    u->MesFim = 2;
    u->AnoFim = 2001;
    // Printed with a decimal comma as 1234567,89.
    u->VolumeTotal = 1234567.891;
    u->VolumeMorto = 100000;
    // 1234567.891 - 100000 = 1134567.891, shown as 1134567,89.
    u->VolumeUtil = u->VolumeTotal - u->VolumeMorto;
    // Printed as 2,67 and 0,12 under the same binary rounding as Formatar52.
    u->VazaoRegularizada = 2.675;
    u->VazaoMLT = 0.125;
    u->NivelMinimo = 100;
    // Each per-month series has four entries, one for each of November, December, January and
    // February.
    u->VazoesDisponiveis = {12.5, 3.125, 0.375, 1234.5};
    // Scaled by SegundosMesEvaporacao so that the QEVAP column reads 0,00, 1,50, 0,25 and 0,00.
    u->VolumeEvaporado = {0, CUsina::SegundosMesEvaporacao * 1.5, CUsina::SegundosMesEvaporacao * 0.25, 0};
    u->VazaoDefluente = {10, 2.675, 2.675, 20};
    // -0.004 makes the February QVERT cell "-0,00".
    u->VazaoVertida = {2.5, 0, 0, -0.004};
    // Full, half, negative and zero storage give the VOL.ÚTIL cells 100,00, 50,00, " - " and
    // "0,0".
    u->Armazenamento = {u->VolumeUtil, u->VolumeUtil / 2, -1000, 0};
    // Percent of useful volume, s / VolumeUtil * 100; for example half storage gives 50.
    for (double s : u->Armazenamento)
        u->PercentualUtil.push_back(s / u->VolumeUtil * 100);
    // 100.0000005 rounds to 100,00.
    u->NivelMontante = {110.5, 105.25, 101, 100.0000005};
    // Zero-based month offset 1 is December, the only row coloured YELLOW in the expected bytes.
    u->MesesDeficit = {1};
    return u;
}

}  // namespace

TEST(Relatorio, BytesOfAFourMonthSection)
{
    auto u = UsinaDoRelatorio();
    // ParaLatin1 turns the report into Latin-1 bytes, so accented letters appear as single bytes
    // such as \xE7 and \xE3.
    const QByteArray obtido = ParaLatin1(MontarRelatorioHtml({u.get()}, 2000, 11));
    const QByteArray esperado =
        "<HTML><BODY>\n"
        "<PRE>Rio &lt;Claro&gt;\n\nUsina &quot;A&quot; &amp; &lt;B&gt;\nTotal de meses de simula\xE7\xE3o: 4\n"
        "<table><tr><td  colspan=2>Volume total:</td><td colspan=2>1234567,89</td>"
        "<td colspan=2>Volume morto:</td><td>100000,00</td></tr>"
        "<tr><td colspan=2>Volume \xFAtil:</td><td colspan=2>1134567,89</td>"
        "<td colspan=2>Vazao Regularizada:</td><td>2,67</td></tr>"
        "<tr><td colspan=2>Vaz\xE3o MLT:</td><td colspan=2>0,12</td></tr></table></pre>"
        "<table border=\"1\" cellpadding=\"10\">"
        "\n<tr align=\"center\"> <td>MES</td> <td>ANO</td> <td>QAFLU</td> <td>QEVAP</td> <td>QDEFL</td> "
        "<td>QVERT</td> <td>VOL.\xDA" "TIL</td> <td>NAres</td> </tr>\n"
        "<tr bgcolor=WHITE align=\"right\">\n<td>11</td> <td rowspan=\"2\">2000</td> <td>12,50</td> <td> 0,00</td> "
        "<td>10,00</td> <td> 2,50</td> <td>100,00</td> <td>110,50</td> </tr>\n"
        "<tr bgcolor=YELLOW align=\"right\">\n<td>12</td><td> 3,12</td> <td> 1,50</td> <td> 2,67</td> "
        "<td> 0,00</td> <td>50,00</td> <td>105,25</td> </tr>\n"
        "<tr bgcolor=WHITE align=\"right\">\n<td>1</td> <td rowspan=\"12\">2001</td> <td> 0,38</td> <td> 0,25</td> "
        "<td> 2,67</td> <td> 0,00</td> <td> - </td> <td>101,00</td> </tr>\n"
        "<tr bgcolor=WHITE align=\"right\">\n<td>2</td><td>1234,50</td> <td> 0,00</td> <td>20,00</td> "
        "<td>-0,00</td> <td>0,0</td> <td>100,00</td> </tr>\n"
        "</table><br>\n"
        "</BODY></HTML>";
    // Rows that continue a year carry no year cell, because the rowspan of the row above covers
    // them. 2001 gets rowspan 12 even though the period holds only two of its months.
    EXPECT_EQ(obtido, esperado);
}

// With zero useful volume the percent column must show 0,00 instead of a division result.
TEST(Relatorio, PlantWithoutStorageShowsZeroPercent)
{
    auto u = UsinaDoRelatorio();
    u->VolumeMorto = u->VolumeTotal;
    u->VolumeUtil = 0;
    u->Armazenamento.assign(4, 0);
    u->PercentualUtil.assign(4, 0);
    QString s;
    u->EscreverRelatorio(s, 2000, 11);
    // In the November row the QVERT cell 2,50 is followed by the zero percent cell and then the
    // level 110,50.
    EXPECT_TRUE(s.contains(QStringLiteral("<td> 2,50</td> <td> 0,00</td> <td>110,50</td>"))) << s.toStdString();
    EXPECT_FALSE(s.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
}

TEST(Relatorio, PeriodStartingInDecemberLabelsEveryFollowingYear)
{
    // December 2000 to February 2003: a one-row year cell for 2000, then one
    // twelve-row cell on every January, each with the next year.
    auto u = CUsina::Criar(QStringLiteral("U"));
    u->MesInicio = 12;
    u->AnoInicio = 2000;
    u->MesFim = 2;
    u->AnoFim = 2003;
    // December 2000 (1) plus 24 months of 2001–2002 plus January and February 2003 (2) gives 27.
    const size_t n = size_t(u->MesesDoPeriodo());
    ASSERT_EQ(n, 27u);
    u->VolumeTotal = u->VolumeUtil = 1e6;
    // Every series gets the value 1.0 for all 27 months, so the year labels are the only thing
    // under test.
    for (auto* s : {&u->VazoesDisponiveis, &u->VolumeEvaporado, &u->VazaoDefluente, &u->VazaoVertida,
                    &u->Armazenamento, &u->PercentualUtil, &u->NivelMontante})
        s->assign(n, 1.0);
    QString s;
    u->EscreverRelatorio(s, 2000, 12);

    QStringList meses, anos;
    // Only WHITE rows are matched, and with no deficit months every row is white. Group 2 is the
    // optional year cell: group 3 is its rowspan and group 4 its year.
    QRegularExpression linha(QStringLiteral("<tr bgcolor=WHITE align=\"right\">\n<td>(\\d+)</td>( <td rowspan=\"(\\d+)\">(\\d+)</td> )?"));
    for (auto it = linha.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        meses << m.captured(1);
        // Only rows that open a year cell add to anos, recorded as month/year xrowspan.
        if (m.capturedLength(2) > 0)
            anos << m.captured(1) + QLatin1Char('/') + m.captured(4) + QStringLiteral(" x") + m.captured(3);
    }
    ASSERT_EQ(meses.size(), 27);
    EXPECT_EQ(meses.first(), QStringLiteral("12"));
    EXPECT_EQ(meses.last(), QStringLiteral("2"));
    // 2003 also gets a twelve-row cell even though only two of its months are in the period.
    EXPECT_EQ(anos, (QStringList{"12/2000 x1", "1/2001 x12", "1/2002 x12", "1/2003 x12"}));
}

TEST(Relatorio, NeverShowsAValueThatIsNotFinite)
{
    // Each value the report prints, in turn made infinite or undefined: the
    // report is refused instead of showing "inf" or "nan".
    const std::function<void(CUsina&, double)> mudancas[] = {
        [](CUsina& u, double v) { u.VolumeTotal = v; },
        [](CUsina& u, double v) { u.VolumeMorto = v; },
        [](CUsina& u, double v) { u.VolumeUtil = v; },
        [](CUsina& u, double v) { u.VazaoRegularizada = v; },
        [](CUsina& u, double v) { u.VazaoMLT = v; },
        [](CUsina& u, double v) { u.VazoesDisponiveis[2] = v; },
        [](CUsina& u, double v) { u.VolumeEvaporado[3] = v; },
        [](CUsina& u, double v) { u.VazaoDefluente[0] = v; },
        [](CUsina& u, double v) { u.VazaoVertida[1] = v; },
        [](CUsina& u, double v) { u.PercentualUtil[1] = v; },
        [](CUsina& u, double v) { u.NivelMontante[2] = v; },
    };
    const double valores[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    // 11 changes times 3 values gives 33 cases.
    for (size_t k = 0; k < std::size(mudancas); ++k)
        for (double v : valores) {
            const auto& mudar = mudancas[k];
            SCOPED_TRACE(::testing::Message() << "change " << k << " value " << v);
            // A fresh plant for each case keeps earlier changes from carrying over; every index
            // used is within the four-month series.
            auto u = UsinaDoRelatorio();
            mudar(*u, v);
            QString s;
            try {
                s = MontarRelatorioHtml({u.get()}, 2000, 11);
                ADD_FAILURE() << "written";
            } catch (const EMathError& e) {
                EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("não finito"))) << e.Mensagem().toStdString();
            }
            // When the build throws, s stays empty, so these checks confirm that no text was
            // assigned.
            EXPECT_FALSE(s.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
            EXPECT_FALSE(s.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        }
}
