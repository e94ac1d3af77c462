#pragma once
// What the walks of the three formats share: the one place every cell they
// read goes through, and the reading of a package part's XML.
#include "LeitorPlanilha.h"
#include "PacoteLido.h"
#include "merrowin/Texto.h"

#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <memory>
#include <string_view>

namespace leitor_planilha {

[[noreturn]] void Falhar(const QString& motivo);

// The kinds of number format section (FormatoDeData says which each is).
enum class TTipoFormato : std::uint8_t { Numero, Data, Hora, Duracao };

// A number format as the kinds of its sections that show numbers, and the
// rule that picks the section a number is shown by (FormatoDeData makes
// one; a kind alone stands for a format of one section).
class TFormatoNumerico {
public:
    TFormatoNumerico(TTipoFormato tipo = TTipoFormato::Numero) : m_tipos{tipo, tipo, tipo} {}
    // The kind of the section that shows `valor`.
    TTipoFormato Tipo(double valor) const;

private:
    friend TFormatoNumerico FormatoDeData(std::uint64_t identificador, QStringView codigo);
    // A section's condition ([>100], [<=-1], [=0], [<>5]): 0 for none.
    struct TCondicao {
        char operador = 0;  // '<', '>', '=', 'l' (<=), 'g' (>=), 'd' (<>)
        double limite = 0;
        bool Vale(double v) const;
    };
    TTipoFormato m_tipos[3];
    TCondicao m_condicoes[3];
    std::uint8_t m_secoes = 1;  // the sections that show numbers, 1 to 3
};

// Takes each cell a walk reads, in the order of the sheet (row by row, left
// to right), counts the cells against the cap and hands them to the
// destination: empty texts and non-finite numbers are empty cells and are
// not sent, a text that is not UTF-8 has its bad bytes replaced. Refuses
// (TErroLeitura) a cell past the sheet's limits, a cell that comes before
// one already sent, a text above the cell's cap, the cell past the cap and
// the text that takes the sheet's texts past their cap.
class TSaidaCelulas {
public:
    explicit TSaidaCelulas(const TDestino& destino) : m_destino(destino) {}

    // Rows and columns from 1.
    void Numero(std::int64_t linha, std::int64_t coluna, double valor, bool data = false);
    void Texto(std::int64_t linha, std::int64_t coluna, std::string_view texto);
    // A time of day alone (a fraction of a day, 0 <= fracao < 1), as a
    // time-of-day cell.
    void Hora(std::int64_t linha, std::int64_t coluna, double fracao);
    // A number a workbook stores under a number format (FormatoDeData), in
    // the date system `sistema`, as the kind of the section that shows it:
    // a date is its linear serial (SerialDoArquivo) as a date cell; a time
    // of day hides the day but keeps it: a number below one day (0 to 1) is
    // a time of day, the same in both systems, any other (a day part, or
    // before the origin) the date-time it stands for, as a date would be
    // read; a duration is the number of days as written, a number; anything
    // else the number.
    void Formatado(std::int64_t linha, std::int64_t coluna, double armazenado, const TFormatoNumerico& formato,
                   TSistemaDeDatas sistema);

    // The refusal of a cell's text above MaximoTextoCelula, for a walk that
    // refuses it before the text is whole.
    [[noreturn]] static void TextoLongoDemais(std::int64_t linha, std::int64_t coluna);

    // The used range: the last row and the last column that hold something.
    TArea Area() const { return {m_ultimaLinhaUsada, m_ultimaColunaUsada}; }
    std::int64_t Celulas() const { return m_celulas; }

private:
    void Conferir(std::int64_t linha, std::int64_t coluna);
    const TDestino& m_destino;
    std::int64_t m_celulas = 0;
    std::int64_t m_textoTotal = 0;
    std::int64_t m_linha = 0, m_coluna = 0;
    std::uint32_t m_ultimaLinhaUsada = 0, m_ultimaColunaUsada = 0;
};

// The XML of one part of a package, read as it is inflated. Refuses
// (TErroLeitura, naming the part and the place) XML that is not well
// formed, a part that cannot be inflated, and a document type declaration
// (no part of a workbook has one; its entities are never expanded). Refuses
// too, before the stream reader pays for them, what no workbook writes and
// the stream reader would hold whole or take quadratic time on: a text,
// tag, comment or other piece of markup above 8 MiB, elements nested more
// than 256 deep, an element with more than 64 attributes, more than 128
// namespace declarations in force at once.
class TXmlParte {
public:
    TXmlParte(const TPacoteLido& pacote, std::string_view parte);
    ~TXmlParte();

    // The next token; never Invalid (that throws) and EndDocument once the
    // part is done.
    QXmlStreamReader::TokenType Proximo();
    // Inflates the rest of the part without reading its XML, so that its
    // length and checksum are checked; throws when they do not hold.
    void ConferirResto();
    QXmlStreamReader& Xml() { return m_xml; }
    // Whether the current element is `nome` in the namespace `ns`.
    bool E(QLatin1StringView ns, QLatin1StringView nome) const
    {
        return m_xml.name() == nome && m_xml.namespaceUri() == ns;
    }
    const QString& Nome() const { return m_nome; }

private:
    QString Erro() const;
    QString m_nome;
    std::unique_ptr<QIODevice> m_dispositivo;
    std::unique_ptr<QIODevice> m_limites;
    QXmlStreamReader m_xml;
};

// A number as both package formats write it (xsd:double: "12", "-0.25",
// "1.5E-3", "INF", "NaN", blanks around it); false when the text is none.
// Non-finite values are read as such (the output drops them as empty
// cells); a value past a double's range as the infinity or zero it stands
// for.
bool NumeroXsd(std::string_view texto, double& valor);

// A date as both package formats write it, as a linear date serial (the
// days from 1899-12-30, the time of day as the fraction, on both sides of
// that day): xsd:date or xsd:dateTime ("2008-01-15", "1899-12-29T06:00:00",
// "2008-01-15T06:00:00.5", a time zone after it taken as written), blanks
// around it allowed; false when the text is none. With `iso8601` (an .xlsx
// date cell) also a time of day alone ("06:00:00", "T06:00:00", a time of
// the origin's day) and times without seconds ("2008-01-15T06:00");
// `soHora`, when given, then tells a time of day alone (below 24:00).
bool DataIso(std::string_view texto, double& serial, bool iso8601, bool* soHora = nullptr);

// What a number format makes of the numbers it shows, as both workbook
// formats with number formats decide it (.xlsx and .xls): a custom format by
// its code, a built-in one, whose code is null, by its number.
//
// A code has up to four sections parted by ';': with no conditions, one
// section shows every number, two show numbers from zero up and negative
// numbers, three positive, negative and zero; a fourth (or any section
// holding @) shows texts and no number. When the first section has a
// condition ([>100]), a number is shown by the first of the three sections
// whose condition holds (a section without one holds for all), and by
// General when none does. The kind of each section is read from its parts:
// its d, m, y, h and s outside quoted text, bracketed parts such as [Red]
// or [$-416] and escaped characters, and AM/PM and A/P, in any case; an m
// is a minute right after an h or right before an s, a month elsewhere.
//  - Data: a date or a date-time (a d, y or month, or built-in 14 to 17, 22,
//    27 to 31, 34 to 36, 50 to 58);
//  - Duracao: an elapsed time ([h], [mm] or [ss] in any case and no date
//    part, or built-in 46, [h]:mm:ss), a number of days;
//  - Hora: a time of day (only h, minutes, s and AM/PM, or built-in 18 to
//    21, 32, 33, 45 and 47);
//  - Numero: anything else.
TFormatoNumerico FormatoDeData(std::uint64_t identificador, QStringView codigo);

// The walks of the three formats: each reads the first sheet of the file
// open at `descritor` (Ler puts it at its start first) into `saida`.
void LerOds(int descritor, TSaidaCelulas& saida);
void LerXlsx(int descritor, TSaidaCelulas& saida);
void LerXls(int descritor, TSaidaCelulas& saida);

}  // namespace leitor_planilha
