#pragma once
// Writing a workbook (.xlsx) cell by cell, the counterpart of the reader in
// merrowin/Planilha.h. The workbook is built in a private temporary folder;
// Concluir() closes it and hands its bytes to the safe file writer, so the
// target is replaced in one step or, on any failure, left as it was.
// Failures throw EInOutError with a message naming the file.
#include "merrowin/Excecoes.h"

#include <QString>
#include <memory>

// Spreadsheet column letters of column n: "A" for n below 1, "A".."Z" for
// 1..26, two letters for 27..256 ("AA", "AZ", "BA", ..., "IV"), "IV" above 256.
QString ObterLetrasColuna(int n);

// What a grid text becomes in a cell. A text that reads as a number the way
// the program writes one ("56,65", "-22.5", "12": an optional minus, digits
// without leading zeros, at most one decimal comma or point, up to 15
// significant digits; or grouped in thousands with the other mark before
// its decimals, "1.234,5") is a number; "d/m/yyyy" and "dd/mm/yyyy" are dates,
// "m/yyyy" and "mm/yyyy" the first day of the month, "hh:mm" a time of day.
// `Formato` is the number format that shows the value as the text showed it
// (the same decimals; the viewer's own decimal mark). Anything else is text.
struct TCelulaGrade {
    enum TTipo { Texto, Numero, Data } Tipo = Texto;
    double Valor = 0;  // the number, or the date serial (days from 1899-12-30)
    QString Formato;
};
TCelulaGrade ClassificarTextoCelula(const QString& texto);

class TGravadorPlanilha {
public:
    // Checks the target's folder and opens a new workbook with one sheet.
    explicit TGravadorPlanilha(const QString& arquivo);
    ~TGravadorPlanilha();

    TGravadorPlanilha(const TGravadorPlanilha&) = delete;
    TGravadorPlanilha& operator=(const TGravadorPlanilha&) = delete;

    // Row and column from 1, as on the sheet. `tamanho` 0 keeps the default font size.
    void Texto(int linha, int coluna, const QString& texto, bool negrito = false, double tamanho = 0);
    void Numero(int linha, int coluna, double valor);
    // A grid text: a number or a date cell when ClassificarTextoCelula finds
    // one, with the format that keeps its visible text; otherwise a text cell.
    void Celula(int linha, int coluna, const QString& texto);

    // Closes the workbook and writes it over the target.
    void Concluir();

private:
    struct TDados;
    std::unique_ptr<TDados> d;
};
