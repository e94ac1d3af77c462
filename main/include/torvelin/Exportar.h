#pragma once
// Spreadsheet export of reports: the climate-variables report of the
// net-evaporation window and the plain export of a detail window's grid.
// Both write a new workbook (.xlsx) cell by cell and save it to the file the
// caller names.
//
// A failure (a folder that does not exist, a file that cannot be written)
// throws EInOutError with a Portuguese message; the callers show it and no
// confirmation. The workbook is written to a temporary file in the target's
// folder and renamed over the target only when complete, so a failed export
// never damages an existing file.
#include <QString>

class QTableWidget;

class TExportar {
public:
    TExportar() = default;

    // Spreadsheet column letters of column n: "A" for n below 1, "A".."Z"
    // for 1..26, two letters for 27..256 ("AA", "AZ", "BA", ..., "IV"),
    // "IV" above 256.
    static QString ObterLetrasColuna(int n);

    // The climate report: title in A1 (bold, size 14), "Localização do
    // Ponto de Interesse" in A2 (bold), latitude, longitude and altitude in
    // E2:J2, "Metodologia Adotada" in A5 (bold) with the method in B5, then
    // the grid from row 6 (grid column 0 in column A) as text. `estacao` is
    // not written. True when the workbook was saved.
    bool ExportarVariaveisClimatologicas(const QString& arquivo, const QString& metodologia,
                                         const QString& estacao, long double latitude,
                                         long double longitude, long double altitude,
                                         const QTableWidget* grade);

    // The title in A1, B1, C1 and D1, then the grid from row 2 (grid column
    // 0 in column A) as text. True when the workbook was saved.
    bool ExportarGrade(const QString& arquivo, const QString& titulo, const QTableWidget* grade);
};

// The program's exporter, created at start-up.
extern TExportar* Exportar;
