#pragma once
// The reading of a workbook's first sheet, as the reader program does it:
// .xls by one walk over the compound file's workbook stream (the global
// records, then the sheet's); .xlsx and .ods by one pass over the XML of the
// sheet's part, inflated as it is read (no other sheet's XML is read). Each cell that
// holds something goes to the destination as it is read, row by row, left
// to right, as its kind, its value and its UTF-8 text; dates as their linear
// serial (SerialLinearParaDataHora: days from 1899-12-30, the time of day as
// the fraction, the workbook's own 1900 or 1904 system read through
// SerialDoArquivo), a number below one day in a time-of-day format as a
// time of day (its own kind of cell; a number with a day part as the
// date-time it holds), an elapsed time ([h]:mm:ss) as its number of days, a
// number (FormatoDeData tells them apart by the section of the number format
// that shows the value; .ods times and dates by their number style),
// formulas as their stored
// result, non-finite numbers as empty cells. The cells and their text are
// counted against the caps as they come; the used range costs nothing.
//
// Any failure throws TErroLeitura with the reason (no file name, in
// Portuguese, UTF-8).
#include "QuadrosPlanilha.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace leitor_planilha {

enum class TFormato { Xls, Xlsx, Ods };

class TErroLeitura : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TDestino = std::function<void(std::uint32_t linha, std::uint32_t coluna, quadros_planilha::TTipoValor tipo,
                                    double valor, std::string_view texto)>;

struct TArea {
    std::uint32_t Linhas = 0;
    std::uint32_t Colunas = 0;
};

// Reads the first sheet of the file open at `descritor` (a plain file, read
// from its start; the caller keeps and closes it) and returns its used range
// (the last row and column holding something).
TArea Ler(TFormato formato, int descritor, const TDestino& destino);

}  // namespace leitor_planilha
