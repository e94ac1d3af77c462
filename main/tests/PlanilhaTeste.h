#pragma once
// Workbooks written by the tests of the imports: an .xlsx whose first sheet
// holds rows of empty cells, numbers, texts and dates.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <variant>
#include <vector>
#include <xlsxwriter.h>

// A cell of a sheet written by the test: empty, number, text or date serial.
struct Data {
    double serial;
};
using Valor = std::variant<std::monostate, double, const char*, Data>;

// Writes an .xlsx whose first sheet holds `linhas` (a header first). Its
// date cells are in dd/mm/yyyy (below 1, a time alone, in hh:mm), or all in
// `formatoData` when one is given.
inline void GravarXlsx(const QString& arquivo, const std::vector<std::vector<Valor>>& linhas,
                       const char* formatoData = nullptr)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(arquivo).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, formatoData ? formatoData : "dd/mm/yyyy");
    lxw_format* hora = workbook_add_format(wb);
    format_set_num_format(hora, "hh:mm");
    for (size_t l = 0; l < linhas.size(); ++l)
        for (size_t c = 0; c < linhas[l].size(); ++c) {
            const Valor& v = linhas[l][c];
            if (auto n = std::get_if<double>(&v))
                worksheet_write_number(ws, lxw_row_t(l), lxw_col_t(c), *n, nullptr);
            else if (auto t = std::get_if<const char*>(&v))
                worksheet_write_string(ws, lxw_row_t(l), lxw_col_t(c), *t, nullptr);
            else if (auto d = std::get_if<Data>(&v))
                worksheet_write_number(ws, lxw_row_t(l), lxw_col_t(c), d->serial,
                                       d->serial < 1 && !formatoData ? hora : data);
        }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

