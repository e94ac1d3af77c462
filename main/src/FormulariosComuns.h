#pragma once
// Small builders the program's forms share: named buttons and edits (tests
// find them by name) and the read-only grids of the result windows.

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

inline QPushButton* Botao(const QString& texto, const char* nome, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    return b;
}

inline QLineEdit* Edit(const char* nome, QWidget* pai)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    return e;
}

// A grid named "StringGrid1" with no headers (row 0 and column 0 are cells),
// which the user reads but does not edit.
inline QTableWidget* GradeSomenteLeitura(int linhas, int colunas, QWidget* pai)
{
    auto* g = new QTableWidget(linhas, colunas, pai);
    g->setObjectName(QStringLiteral("StringGrid1"));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}
