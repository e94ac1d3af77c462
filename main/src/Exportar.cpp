/*
 * Writes the contents of Qt table grids into spreadsheet files through TGravadorPlanilha. Each
 * export opens a writer on the given path, places fixed header text and numbers at set row and
 * column positions, and copies the grid below them with EscreverGrade. It then calls Concluir.
 * Neither export checks the writer's outcome before returning true.
 */
#include "torvelin/Exportar.h"

#include "merrowin/GravadorPlanilha.h"

#include <QTableWidget>
#include <QTableWidgetItem>


TExportar* Exportar = nullptr;

// Forwards to the free function of the same name.
QString TExportar::ObterLetrasColuna(int n) { return ::ObterLetrasColuna(n); }

namespace {

// Grid cell (c, r) goes to sheet column c + 1 and row r + primeiraLinha; a
// number or a date keeps its visible text in a cell of its kind.
void EscreverGrade(TGravadorPlanilha& p, const QTableWidget* grade, int primeiraLinha)
{
    if (!grade)
        return;
    for (int r = 0; r < grade->rowCount(); ++r)
        for (int c = 0; c < grade->columnCount(); ++c) {
            const QTableWidgetItem* item = grade->item(r, c);
            // Grid positions with no item are skipped, so their sheet cells stay unwritten.
            if (item)
                p.Celula(r + primeiraLinha, c + 1, item->text());
        }
}

}  // namespace

bool TExportar::ExportarVariaveisClimatologicas(const QString& arquivo, const QString& metodologia,
                                                const QString& estacao, long double latitude,
                                                long double longitude, long double altitude,
                                                const QTableWidget* grade)
{
    // The station name is accepted but never written to the sheet.
    Q_UNUSED(estacao);
    TGravadorPlanilha p(arquivo);
    p.Texto(1, 1, QStringLiteral("Relatório de Variáveis Climatológicas"), true, 14);
    p.Texto(2, 1, QStringLiteral("Localização do Ponto de Interesse"), true);
    p.Texto(2, 5, QStringLiteral("Latitude:"));
    p.Numero(2, 6, static_cast<double>(latitude));
    p.Texto(2, 7, QStringLiteral("Longitude:"));
    p.Numero(2, 8, static_cast<double>(longitude));
    p.Texto(2, 9, QStringLiteral("Altitude:"));
    p.Numero(2, 10, static_cast<double>(altitude));
    p.Texto(5, 1, QStringLiteral("Metodologia Adotada"), true);
    p.Texto(5, 2, metodologia);
    // The grid starts at sheet row 6, directly under the methodology line in row 5, so grid row 0,
    // column 0 lands in row 6, column 1.
    EscreverGrade(p, grade, 6);
    p.Concluir();
    return true;
}

bool TExportar::ExportarGrade(const QString& arquivo, const QString& titulo, const QTableWidget* grade)
{
    TGravadorPlanilha p(arquivo);
    // Row 1 carries the same title in columns 1 to 4.
    for (int c = 1; c <= 4; ++c)
        p.Texto(1, c, titulo);
    // The grid starts at row 2, right under the title row.
    EscreverGrade(p, grade, 2);
    p.Concluir();
    return true;
}
