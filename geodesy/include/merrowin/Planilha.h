#pragma once
// Reading a spreadsheet file the way the imports need it: the first sheet's
// used range from A1, rows and columns counted from 1, each cell a number, a
// text or a date (a linear date serial, days from 1899-12-30 with the time of
// day as the fraction on both sides of that day, so -0.75 is 1899-12-29
// 06:00) together with the text it stands for.
//
// .xls files (BIFF8 and BIFF5) are read in one walk over the records of the
// first sheet, .xlsx and .ods files (chosen by the file's extension, without
// regard to case) in one pass over the XML of the first sheet's part,
// inflated as it is read, so the other sheets and the used range cost
// nothing. The reading runs in the reader program
// leitor_planilha beside the running program, under a memory limit of 1 GiB
// (or a lower one it inherited) and a time limit of 60 s (a reader that sent
// its whole reply and does not end is ended 2 s later, its reply kept); its
// crash or a limit reached is an error like any other. Formulas give their
// stored result; date cells read as dates in every format, a number below
// one day in a time-of-day format as a time of day (a number with a day
// part as the date-time it holds) and one in an elapsed-time format
// ([h]:mm:ss) as its number of days. A file that
// cannot be read (missing, damaged, protected, another format) throws
// EInOutError with a message naming the file; nothing here shows a message.
// A sheet of more than 4 million cells holding something (a repeated .ods
// cell counting as every cell it stands for), or more than 64 MiB of text,
// is refused the same way as soon as the cells reach the cap, and so is,
// before it is parsed, a .xlsx or .ods whose zip package declares an entry
// above 1,024,000,000 bytes inflated (256 bytes for each cell of the cap, more
// than the most verbose form office suites write), more than that and
// 256 MiB in all, an entry above 1 MiB compressed more than 250 to 1, or more
// compressed bytes than the file holds. Its XML parts are read only in UTF-8
// or UTF-16, as their declaration says; markup no workbook writes (a piece of
// text or markup above 8 MiB, more than 64 attributes on an element, nesting
// deeper than 256, more than 128 namespace declarations in force) is refused,
// and so is a package whose parts read hold together more than 6 elements, 8
// attributes, 32 pairs of attributes of one element or 8 entity and
// character references for each cell of the cap, or more than 1024 namespace
// declarations. The cells are kept compactly (about 16 bytes a cell, each different
// text once), so a sheet at the caps costs well under 256 MB; a read that
// finds no memory for them is refused too.
#include "merrowin/Excecoes.h"

#include <QString>

#include <memory>

// Hora: a time of day alone, with no day (a number below one day in a
// time-of-day format, an .ods time of a clock style): no date.
enum class TTipoCelulaPlanilha { Vazia, Numero, Texto, Data, Hora };

struct TCelulaPlanilha {
    TTipoCelulaPlanilha Tipo = TTipoCelulaPlanilha::Vazia;
    // The number, the date serial of a date cell, the fraction of a day
    // (0 up to 1) of a time of day (0 for text and empty cells).
    double Valor = 0.0;
    // Text cells: the text. Numbers: FloatToStr (the process's decimal
    // separator, up to 15 significant digits). Dates: "yyyy-MM-dd", with
    // " hh:mm:ss" when the cell has a time, or "hh:mm:ss" alone for a
    // serial of the origin's day. Times of day: "hh:mm:ss". Empty cells:
    // empty.
    QString Texto;

    bool Vazia() const { return Tipo == TTipoCelulaPlanilha::Vazia; }
};

class TPlanilha {
public:
    TPlanilha();
    // Reads the first sheet of `arquivo`. Throws EInOutError.
    explicit TPlanilha(const QString& arquivo);
    TPlanilha(TPlanilha&&) noexcept;
    TPlanilha& operator=(TPlanilha&&) noexcept;
    ~TPlanilha();
    void Ler(const QString& arquivo);

    // The used range: the last row and column holding a cell, 0 for an empty sheet.
    int Linhas() const { return m_linhas; }
    int Colunas() const { return m_colunas; }
    // The cell at (linha, coluna), both from 1; an empty cell outside the range.
    TCelulaPlanilha Celula(int linha, int coluna) const;
    // The cell's text with numbers written with a point (FloatToStrPonto),
    // as the records read typed numbers; other cells as Texto.
    QString TextoPonto(int linha, int coluna) const;

    // The text of a date serial as Texto gives it for date cells.
    static QString TextoData(double serial);

private:
    friend struct TLeitorPlanilha;
    struct TCelulas;

    int m_linhas = 0;
    int m_colunas = 0;
    // Only the cells that hold something, in the order they came (row by
    // row), and their texts.
    std::unique_ptr<TCelulas> m_celulas;
};

// The file dialog entry of the workbooks TPlanilha reads, one entry for the
// three formats.
inline QString FiltroPlanilhas() { return QStringLiteral("Planilhas (*.xls *.xlsx *.ods)"); }
