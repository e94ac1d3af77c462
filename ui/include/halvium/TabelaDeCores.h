#pragma once
// An indexed list of colours with one label per colour, read from and written
// to a small text file. The table is a subject: every change of its colours
// notifies its observers.
#include "halvium/Cores.h"
#include "halvium/Observador.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A plain list of colours. Every operation that changes the list raises
// OnChange (when set); Clear does not.
class TListaCores {
public:
    std::function<void()> OnChange;

    int Count() const { return static_cast<int>(m_cores.size()); }
    int Add(TColor cor);
    void Insert(int indice, TColor cor);
    void AtribuirCor(int indice, TColor cor);
    void Delete(int indice);
    // Removes the first occurrence; returns its former index or -1.
    int Remove(TColor cor);
    // Removes the first occurrence and returns it; 0 when absent.
    TColor Extract(TColor cor);
    int IndexOf(TColor cor) const;
    TColor First() const;
    TColor Last() const;
    TColor ObterCor(int indice) const;
    // Empties the list without raising OnChange.
    void Clear() { m_cores.clear(); }

    TColor operator[](int indice) const { return ObterCor(indice); }

protected:
    void Change();

private:
    void VerificarIndice(int indice) const;
    std::vector<TColor> m_cores;
};

class TTabelaDeCores : public TSubject {
    Q_OBJECT
public:
    explicit TTabelaDeCores(QObject* dono = nullptr);

    TListaCores& Cores() { return m_cores; }
    const TListaCores& Cores() const { return m_cores; }
    const QStringList& Rotulos() const { return m_rotulos; }
    // Copies the lines when they differ from the current labels; always
    // notifies the observers.
    void AtribuirRotulos(const QStringList& rotulos);
    TColor CorPadrao() const { return m_corPadrao; }
    void AtribuirCorPadrao(TColor cor) { m_corPadrao = cor; }

    // Empties colours and labels; observers are not told.
    void Limpar();
    // The label of a colour, or "" when the index is outside the labels.
    QString ObterRotulo(int indice) const;

    // Appends the colours of a colour file to the table, then notifies the
    // observers. A missing file only notifies. The whole file is read and
    // checked before anything is added, so a file that fails (EConvertError
    // for a count or colour that is not an integer, EListError for fewer
    // colour lines than the count) leaves the table as it was.
    void Importar(const QString& arquivo);
    // Writes the table as a colour file (Latin-1, CR LF) through a temporary
    // file; a failure (EInOutError) leaves any earlier file untouched.
    void Exportar(const QString& arquivo) const;

private:
    TListaCores m_cores;
    QStringList m_rotulos;
    TColor m_corPadrao = Cor::Branco;
};
