#pragma once
// The HTML report of a simulation: one section per plant, written in Latin-1
// with line feeds.
#include <QString>

#include <vector>

class CUsina;
class COstrelPs;

// printf's "%5.2f": two decimals, halves to even as the C library does on
// the exact binary value, padded with blanks to five characters.
QString Formatar52(double valor);
// printf's "%.2f".
QString Formatar2(double valor);

// The whole report for the plants in report order.
QString MontarRelatorioHtml(const std::vector<const CUsina*>& usinas, int anoInicio, int mesInicio);

// Asks the sheet for a file name, writes the report of every plant of the
// sheet and returns true when it was written. A cancelled dialog or a file
// that cannot be written returns false (the latter with a message).
bool GerarRelatorioHtml(COstrelPs& ps);
// The same with a chosen file name (".html" is appended when the name holds
// no point at all).
bool GravarRelatorioHtml(COstrelPs& ps, QString arquivo);
