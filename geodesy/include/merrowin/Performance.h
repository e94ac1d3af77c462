#pragma once
// Named stopwatches and the timing report written when the program ends.
//
// IniciarCronometro("Ler") ... PararCronometro("Ler") adds the span to the
// stopwatch "Ler" and counts one measurement. At program end the report
// "<program path with the extension .per>" is written (also when no stopwatch
// was used); when the program's folder cannot be written, the report goes to
// the user's own data folder, and when that fails too the program ends
// normally without it. The report is never written through a link.
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

// One stopwatch. The name is its key, compared exactly (case-sensitive).
struct TTempo {
    QString Nome;
    QDateTime Inicio;
    QDateTime Fim;
    double Acumulado = 0;  // seconds
    int Chamadas = 0;      // completed measurements
};

// The stopwatches in creation order (owned).
class TListaTempos {
public:
    TListaTempos() = default;
    TListaTempos(const TListaTempos&) = delete;
    TListaTempos& operator=(const TListaTempos&) = delete;

    // The stopwatch of that name, or nullptr.
    TTempo* Localizar(const QString& nome) const;
    // Starts (or restarts) the stopwatch, creating it when new.
    TTempo& Iniciar(const QString& nome, const QDateTime& instante);
    // Stops it: the span since its start is added and the count grows by 1.
    // A name never started is ignored.
    void Parar(const QString& nome, const QDateTime& instante);

    int Count() const { return int(m_itens.size()); }
    const TTempo& operator[](int i) const { return *m_itens.at(size_t(i)); }
    void Limpar() { m_itens.clear(); }

    // The report text (lines ended by CR LF):
    //   "Nome" + 36 blanks + " Chamadas  " + " Tempo"
    //   40 "=", blank, 10 "=", blank, 10 "="
    //   per stopwatch: name right-aligned in 40, blank, count right-aligned
    //   in 10, blank, seconds with 2 decimals and a point right-aligned in 10.
    QString Relatorio() const;
    // Writes the report (Latin-1, through a temporary file and a rename).
    // Throws EInOutError, also when the path is a link or anything but a
    // regular file (the link and what it points to stay as they were).
    void GravarRelatorio(const QString& caminho) const;

private:
    std::vector<std::unique_ptr<TTempo>> m_itens;
};

// The process-wide list.
TListaTempos& ListaTempos();

void IniciarCronometro(const QString& nome);
void PararCronometro(const QString& nome);

// The report path of a program: its path with the extension changed to ".per".
QString CaminhoRelatorioDeTempos(const QString& caminhoPrograma);
// The user's own data folder for the report of a program: a folder named
// after the program in the user's data location ("" when there is none).
QString PastaDeDadosDoRelatorio(const QString& caminhoPrograma);
// Writes `lista`'s report beside the program, or in `pastaDeDados` (made
// when missing) when that fails. A place whose report path is a link, or
// anything but a regular file, is passed over with a warning in the log.
// Returns the path written, or "" when neither could be written. Never
// throws.
QString GravarRelatorioDeTemposAoTerminar(const TListaTempos& lista, const QString& caminhoPrograma,
                                          const QString& pastaDeDados);
