#pragma once
// A two-column grid that edits an attribute list in place: column 0 the
// names, column 1 the values, one row per attribute.
#include "halvium/Informacoes.h"

#include <QTableWidget>

class TConfigurarInformacoes : public QTableWidget {
    Q_OBJECT
public:
    explicit TConfigurarInformacoes(QWidget* parent = nullptr);
    ~TConfigurarInformacoes() override;

    TInformacoes& Informacoes() { return m_informacoes; }
    const TInformacoes& Informacoes() const { return m_informacoes; }
    // Copies the given list into the grid's own and rebuilds the grid.
    void AtribuirInformacoes(const TInformacoes& informacoes);
    // Appends (or updates) one attribute and rebuilds the grid.
    void IncluirLinha(const QString& nome, const QString& valor);
    // Rebuilds the rows from the attribute list.
    void Atualizar();

    // A cell's text typed by the user (the editor's commit). Renames the
    // attribute (column 0) or sets its value (column 1) when the text is not
    // blank; see the source for rows past the list.
    void SetEditText(int coluna, int linha, const QString& texto);
    // The text the cell had when its editing began.
    QString TextoAnterior() const { return m_textoAnterior; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool edit(const QModelIndex& indice, EditTrigger gatilho, QEvent* evento) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint dica) override;

private:
    QString Celula(int linha, int coluna) const;
    void AtribuirCelula(int linha, int coluna, const QString& texto);
    void RemoverSeValorVazio(int linha);
    bool TratarTecla(QKeyEvent* evento);

    TInformacoes m_informacoes;
    QString m_textoAnterior;
};
