// Grid texts written into a workbook: numbers and dates as cells of their
// kind that show the same text, the rest as text; read back by TPlanilha.
#include "merrowin/GravadorPlanilha.h"
#include "merrowin/Planilha.h"
#include "merrowin/Texto.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One expected classification: the grid text, the kind ClassificarTextoCelula should give it, its
// numeric value (0 for text) and the number format the cell is written with (empty for text).
struct Caso {
    const char* texto;
    TCelulaGrade::TTipo tipo;
    double valor;
    const char* formato;
};

// The order of this table is also the row order: case i is written to row i and read back from row
// i, so both passes below depend on walking it the same way.
const Caso kCasos[] = {
    {"56,65", TCelulaGrade::Numero, 56.65, "0.00"},
    {"-22.5", TCelulaGrade::Numero, -22.5, "0.0"},
    {"12", TCelulaGrade::Numero, 12, "0"},
    {"0,50", TCelulaGrade::Numero, 0.5, "0.00"},
    {"-0", TCelulaGrade::Numero, 0, "0"},
    {"123456789012345", TCelulaGrade::Numero, 123456789012345.0, "0"},
    {"9/2008", TCelulaGrade::Data, 39692, "m/yyyy"},          // 2008-09-01
    {"10/2008", TCelulaGrade::Data, 39722, "mm/yyyy"},
    {"15/03/2023", TCelulaGrade::Data, 45000, "dd/mm/yyyy"},
    {"1/3/2023", TCelulaGrade::Data, 44986, "d/m/yyyy"},
    {"10:30", TCelulaGrade::Data, 0.4375, "hh:mm"},
    // Texts that only look like numbers or dates stay as typed.
    {"1.234,5", TCelulaGrade::Numero, 1234.5, "#,##0.0"},
    {"-12,345,678.25", TCelulaGrade::Numero, -12345678.25, "#,##0.00"},
    {"007", TCelulaGrade::Texto, 0, ""},
    {"1.234.5", TCelulaGrade::Texto, 0, ""},
    {"1.23,5", TCelulaGrade::Texto, 0, ""},
    {"1,234.567,5", TCelulaGrade::Texto, 0, ""},
    {"1234567890123456", TCelulaGrade::Texto, 0, ""},
    {" 5", TCelulaGrade::Texto, 0, ""},
    {"5,", TCelulaGrade::Texto, 0, ""},
    {"1e5", TCelulaGrade::Texto, 0, ""},
    {"NI", TCelulaGrade::Texto, 0, ""},
    {"P-01", TCelulaGrade::Texto, 0, ""},
    {"", TCelulaGrade::Texto, 0, ""},
    {"31/02/2023", TCelulaGrade::Texto, 0, ""},
    {"13/2008", TCelulaGrade::Texto, 0, ""},
    {"25:00", TCelulaGrade::Texto, 0, ""},
    {"(77) 5555-0101", TCelulaGrade::Texto, 0, ""},
};

}  // namespace

TEST(GravadorPlanilha, GridTextsBecomeNumbersAndDatesThatShowTheSameText)
{
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.texto);
        // The classification is checked on its own first, so a failure here points at how the text
        // is parsed rather than at writing or reading the file.
        const TCelulaGrade r = ClassificarTextoCelula(QString::fromUtf8(c.texto));
        EXPECT_EQ(r.Tipo, c.tipo);
        EXPECT_DOUBLE_EQ(r.Valor, c.valor);
        EXPECT_EQ(r.Formato, QString::fromUtf8(c.formato));
    }

    // Written and read back: a number cell, a date cell (its format is a
    // date format) or the text itself.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("grade.xlsx");
    {
        // Scoped so the writer is destroyed after Concluir and before TPlanilha opens the same
        // file below.
        TGravadorPlanilha p(arquivo);
        int linha = 1;
        // Every case goes in column 2; linha starts at 1 and advances once per case, matching the
        // read loop's counter.
        for (const Caso& c : kCasos)
            p.Celula(linha++, 2, QString::fromUtf8(c.texto));
        p.Concluir();
    }
    const TPlanilha lida(arquivo);
    int linha = 1;
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.texto);
        // The same counting from row 1 pairs each case with the row it was written to.
        const TCelulaPlanilha& cel = lida.Celula(linha++, 2);
        switch (c.tipo) {
        case TCelulaGrade::Numero:
            EXPECT_EQ(cel.Tipo, TTipoCelulaPlanilha::Numero);
            EXPECT_DOUBLE_EQ(cel.Valor, c.valor);
            break;
        // Only the "10:30" case has a format that starts with "hh", so it alone expects Hora, and
        // the other Data cases expect Data.
        case TCelulaGrade::Data:
            // A clock time alone reads back as a time of day.
            EXPECT_EQ(cel.Tipo, QByteArray(c.formato).startsWith("hh") ? TTipoCelulaPlanilha::Hora
                                                                         : TTipoCelulaPlanilha::Data);
            EXPECT_DOUBLE_EQ(cel.Valor, c.valor);
            break;
        case TCelulaGrade::Texto:
            EXPECT_EQ(cel.Texto, QString::fromUtf8(c.texto));
            // An empty text must come back as an empty cell whose Texto is still equal to the
            // typed text; *c.texto is zero only for that case.
            EXPECT_EQ(cel.Tipo, *c.texto ? TTipoCelulaPlanilha::Texto : TTipoCelulaPlanilha::Vazia);
            break;
        }
    }
}

// Dates before March 1900 and texts that hold what the format reads as an
// escape ("_x" and four hexadecimal digits and "_") or that the writing
// library escapes (control characters) read back as themselves.
TEST(GravadorPlanilha, EarlyDatesAndEscapeLikeTextsReadBackAsThemselves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("datas.xlsx");
    // Each typed date is paired with the QDate it should read back as, and DateToSerial of that
    // QDate gives the expected cell value.
    const struct {
        const char* data;
        QDate esperada;
    } datas[] = {
        {"01/01/1900", QDate(1900, 1, 1)},
        {"28/02/1900", QDate(1900, 2, 28)},
        {"01/03/1900", QDate(1900, 3, 1)},
        {"2/1900", QDate(1900, 2, 1)},
        {"31/12/2100", QDate(2100, 12, 31)},
    };
    // Each text is written twice in the same row, through Celula in column 2 and through Texto in
    // column 3, so both ways of writing must keep these sequences as typed.
    const QString textos[] = {
        QStringLiteral("literal _x0041_"),
        QStringLiteral("_x005F_ and _x005f_x0041_"),
        QStringLiteral("_x0041__xABCD_x_"),
        QStringLiteral("_xABCD_"),
        QStringLiteral("_X0041_ _x00G1_ _x0041"),
        QStringLiteral("bell\u0007x cr\r\nlf"),
    };
    {
        TGravadorPlanilha p(arquivo);
        int linha = 1;
        for (const auto& d : datas)
            p.Celula(linha++, 1, QString::fromLatin1(d.data));
        // The clock time goes in the row after the last date, where the read loop's counter stops
        // for the Hora check.
        p.Celula(linha++, 1, QStringLiteral("10:30"));
        // The texts restart at row 1 in columns 2 and 3, beside the dates in column 1.
        linha = 1;
        for (const QString& t : textos) {
            p.Celula(linha, 2, t);
            p.Texto(linha++, 3, t, true);
        }
        p.Concluir();
    }
    const TPlanilha lida(arquivo);
    int linha = 1;
    for (const auto& d : datas) {
        SCOPED_TRACE(d.data);
        const TCelulaPlanilha c = lida.Celula(linha++, 1);
        EXPECT_EQ(c.Tipo, TTipoCelulaPlanilha::Data);
        EXPECT_EQ(c.Valor, DateToSerial(d.esperada));
        // The cell's text is expected in yyyy-MM-dd form, whatever form the date was typed in.
        EXPECT_EQ(c.Texto, d.esperada.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // linha now points one past the last date, at the "10:30" row written above.
    const TCelulaPlanilha hora = lida.Celula(linha, 1);
    EXPECT_EQ(hora.Tipo, TTipoCelulaPlanilha::Hora);
    // The time reads back with seconds, although the typed text had none.
    EXPECT_EQ(hora.Texto, QStringLiteral("10:30:00"));
    linha = 1;
    for (const QString& t : textos) {
        SCOPED_TRACE(t.toStdString());
        // Both columns are checked against the same text, and linha advances only on the second
        // call, so both reads use the same row.
        EXPECT_EQ(lida.Celula(linha, 2).Texto, t);
        EXPECT_EQ(lida.Celula(linha++, 3).Texto, t);
    }
}
