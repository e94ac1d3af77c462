#pragma once
// The reader program the spreadsheet tests run, built beside the test program.
#include <QCoreApplication>
#include <QString>

inline QString ProgramaLeitor()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/leitor_planilha");
}
