/*
 * Checks that StrToDateTime and TryStrToDateTime read dates and times by the process-wide
 * FormatSettings: the short date order, the date separator and the time separator, which each test
 * sets itself. Expected values are DateToSerial day numbers, with the time of day added as a
 * fraction of a day. The fixture copies the settings before a test and writes them back after it,
 * so tests can change them in any order.
 */
#include "merrowin/DataHora.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <gtest/gtest.h>

// Restores the process date settings changed by a test.
class LeituraDeDatas : public ::testing::Test {
protected:
    // TearDown runs after every test, even one whose expectations failed, so later tests always
    // start from the copied settings.
    void TearDown() override { FormatSettings() = salvo; }
    // Copied when gtest constructs the fixture, which happens before the test body changes
    // FormatSettings().
    TFormatSettings salvo = FormatSettings();
};

TEST_F(LeituraDeDatas, ReadsInTheOrderAndSeparatorsOfTheProcess)
{
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    FormatSettings().DateSeparator = QLatin1Char('/');
    FormatSettings().TimeSeparator = QLatin1Char(':');
    EXPECT_EQ(StrToDateTime(QStringLiteral("05/03/2004")), DateToSerial(QDate(2004, 3, 5)));
    // 12:00 is half a day, so the serial is the date's plus 0.5.
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("05/03/2004 12:00")), DateToSerial(QDate(2004, 3, 5)) + 0.5);
    // Two-digit years pivot between 49 and 50: 49 is read as 2049, and 50 as 1950.
    EXPECT_EQ(StrToDateTime(QStringLiteral("1/2/49")), DateToSerial(QDate(2049, 2, 1)));
    EXPECT_EQ(StrToDateTime(QStringLiteral("1/2/50")), DateToSerial(QDate(1950, 2, 1)));

    FormatSettings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    FormatSettings().DateSeparator = QLatin1Char('-');
    FormatSettings().TimeSeparator = QLatin1Char('.');
    EXPECT_EQ(StrToDateTime(QStringLiteral("2004-03-05")), DateToSerial(QDate(2004, 3, 5)));
    // With '.' as the time separator, 06.00 is six hours, a quarter of a day: plus 0.25.
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("2004-03-05 06.00")), DateToSerial(QDate(2004, 3, 5)) + 0.25);
}

TEST_F(LeituraDeDatas, TextThatIsNoDateIsRefused)
{
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    FormatSettings().DateSeparator = QLatin1Char('/');
    FormatSettings().TimeSeparator = QLatin1Char(':');
    // An empty text, a day the month lacks, a fourth field, letters, a negative day, hour 25, and
    // a lone number without separators.
    for (const char* ruim : {"", "31/02/2004", "5/3/2004/1", "a/b/c", "-1/3/2004", "05/03/2004 25:00", "12"}) {
        TDateTime v = 123;
        EXPECT_FALSE(TryStrToDateTime(QString::fromLatin1(ruim), v)) << ruim;
        // The throwing form must raise EConvertError for exactly the texts the Try form refuses.
        EXPECT_THROW(StrToDateTime(QString::fromLatin1(ruim)), EConvertError) << ruim;
    }
}
