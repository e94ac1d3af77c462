#pragma once
// Line-oriented text read and written the way the symbol-table file needs it:
// numbers are separated by blanks and may cross line ends, a number with a
// fraction always has a point, lines end with CR LF when written (CR LF, LF or
// a lone CR are accepted when read). The text is Latin-1 on disk; these
// classes work on the decoded text.
#include "merrowin/Excecoes.h"

#include <QString>

// A number in the text that cannot be read (thrown by LerInteiro and LerReal).
class EEntradaNumerica : public EInOutError {
public:
    using EInOutError::EInOutError;
};

class TLeitorTexto {
public:
    explicit TLeitorTexto(const QString& texto) : m_texto(texto) {}

    bool Eof() const { return m_pos >= m_texto.size(); }
    // True at a line end or at the end of the text.
    bool Eoln() const;
    // The next character without consuming it (a null QChar at the end).
    QChar Espiar() const { return Eof() ? QChar() : m_texto[m_pos]; }
    // Consumes one character (a null QChar at the end).
    QChar Ler();

    // Up to `n` characters, stopping before a line end.
    QString LerCaracteres(int n);
    // The rest of the current line; the line end is not consumed.
    QString LerResto();
    // Skips to the start of the next line.
    void LerLinha();
    // Skips blanks, tabs and line ends, then reads a decimal integer ending at
    // a blank, tab or line end. Throws EEntradaNumerica.
    int LerInteiro();
    // The same for a real number written with a point. Throws EEntradaNumerica.
    double LerReal();
    // Skips blanks, tabs and line ends; true when text other than those remains.
    bool RestaConteudo();

private:
    QString LerPalavra();
    QString m_texto;
    int m_pos = 0;
};

class TEscritorTexto {
public:
    void Escrever(const QString& texto) { m_texto += texto; }
    // Writes the text and a CR LF.
    void EscreverLinha(const QString& texto = QString());
    const QString& Texto() const { return m_texto; }

private:
    QString m_texto;
};

// printf-like padding of the file: "%-Ns" and "%Nd".
QString AlinharEsquerda(const QString& texto, int largura);
QString AlinharDireita(long long valor, int largura);
