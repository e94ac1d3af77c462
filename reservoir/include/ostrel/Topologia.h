#pragma once
// The topology of a cascade: an indented list of plant names, four blanks per
// tributary level, kept in a ".top" file and turned into a tree of plants.
#include "ostrel/Usina.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;

// The file dialogs' filter.
inline constexpr const char* FiltroTopologia = "Arquivo de Topologia do Wendra (*.top);;Todos os Arquivos (*)";

// Builds the tree from the lines (read bottom up: an indented line is a
// tributary of the nearest less-indented line below it). Throws Exception
// naming the first line, from the bottom, that has no plant of the level
// above it further down; `usinas` is then left unchanged.
void MontarArvore(const QStringList& linhas, CUsinaArray& usinas);

// The file: Latin-1, one non-empty entry per line, each ended by a line
// feed. Reading strips every trailing CR and blank of a line (leading
// blanks are the indentation), skips lines left empty and keeps long lines
// whole. Both throw
// EInOutError.
void GravarArquivoTopologia(const QString& arquivo, const QStringList& linhas);
QStringList LerArquivoTopologia(const QString& arquivo);

class CDlgTopologia : public QDialog {
    Q_OBJECT
public:
    explicit CDlgTopologia(QWidget* pai = nullptr);

    CUsinaArray Usinas;  // the tree built by OK

    QListWidget* Lista() const { return m_lista; }
    QLineEdit* Nome() const { return m_nome; }

    void InserirUsina();
    void TornarAfluente();
    void MoverParaCima();
    void MoverParaBaixo();
    void Renomear();
    void Remover();
    void SalvarTopologia();
    void AbrirTopologia();
    QStringList Linhas() const;
    // Builds the tree of the list's lines into `Usinas`; throws Exception for
    // a line without parent (see the free MontarArvore).
    void MontarArvore();
    // OK: builds the tree and closes; an empty list does nothing, a line
    // without parent shows why and keeps the dialog open.
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QListWidget* m_lista;
    QLineEdit* m_nome;
};
