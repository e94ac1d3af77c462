// The first sheet of an OpenDocument spreadsheet (.ods): one pass over
// content.xml up to the end of that sheet; the rest of the part is only
// inflated, so that its length and checksum are checked.
//
// A sheet is a table:table child of office:spreadsheet (in office:body of
// office:document-content); a table anywhere else (in the styles, inside a
// paragraph, among the DDE links) is passed over with everything in it. The
// sheet's rows are its table:table-row children, also inside row groups and
// header rows; a row's cells are its table:table-cell and
// table:covered-table-cell children (a covered cell, under a merged one, is
// an empty cell in its place). A repeat count stands for that many rows or
// cells; an empty row or cell costs nothing however often it is repeated,
// and a repeated row that holds cells is sent once for every row it stands
// for.
//
// A time (office:time-value, a duration) and a date are read by the cell's
// number style, as the number formats of the other two formats are: a time
// in a clock style is a time of day when it is below one day, and the
// date-time it stands for (days from the document's null date) otherwise;
// in an elapsed style (number:truncate-on-overflow="false", LibreOffice's
// [HH]:MM:SS) or a number style it is its number of days. A time without a
// style is read as in a clock style. A date in a clock style is a time of
// day when it falls within the null date's day, in an elapsed style its
// number of days from the null date; any other date is a date. The cell's
// style is its own table:style-name, or its row's or else its column's
// default cell style, with the number style of the nearest style:style up
// its parents; the styles are those of styles.xml and of content.xml's
// automatic styles.
#include "SaidaCelulas.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace leitor_planilha {

namespace {

namespace qp = quadros_planilha;
using T = QXmlStreamReader::TokenType;

constexpr QLatin1StringView NsOffice("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
constexpr QLatin1StringView NsTable("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
constexpr QLatin1StringView NsText("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
constexpr QLatin1StringView NsDraw("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
constexpr QLatin1StringView NsStyle("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
constexpr QLatin1StringView NsNumber("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");

// The styles kept, of each kind, and the longest name a style, its parent
// or its number style may have: no writer comes near them; a style past
// them is not known (its cells read as cells without a style), so what the
// styles hold stays within a few tens of MiB.
constexpr qsizetype MaximoEstilos = 65536;
constexpr qsizetype MaximoNomeEstilo = 256;

// Past the last row or column of a sheet: counts stop here.
constexpr std::int64_t AlemDasLinhas = std::int64_t(qp::MaximoLinhas) + 1;
constexpr std::int64_t AlemDasColunas = std::int64_t(qp::MaximoColunas) + 1;

bool EspacoXml(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

QStringView Aparado(QStringView v)
{
    while (!v.isEmpty() && EspacoXml(v.front()))
        v = v.mid(1);
    while (!v.isEmpty() && EspacoXml(v.back()))
        v.chop(1);
    return v;
}

// A value as a message shows it: short and on one line.
QString Citado(QStringView v)
{
    QString t = v.left(40).toString();
    for (QChar& c : t)
        if (c.unicode() < 0x20)
            c = u' ';
    return v.size() > 40 ? t + QStringLiteral("…") : t;
}

// A count of the format (a positive decimal integer, blanks around it
// allowed), stopped at `teto`; 0 when the text is no such count.
std::int64_t Contagem(QStringView v, std::int64_t teto)
{
    v = Aparado(v);
    if (v.isEmpty())
        return 0;
    std::int64_t n = 0;
    for (const QChar c : v) {
        if (c < u'0' || c > u'9')
            return 0;
        n = std::min(n * 10 + (c.unicode() - u'0'), teto);
    }
    return n;
}

// The text as Latin-1 bytes, or false when it holds anything else (no
// number of the format does).
bool Ascii(QStringView v, std::string& s)
{
    s.clear();
    for (const QChar c : v) {
        if (c.unicode() >= 0x80)
            return false;
        s += char(c.unicode());
    }
    return true;
}

// xsd:double, as the output's reading of it.
bool NumeroOds(QStringView v, double& valor)
{
    std::string s;
    return Ascii(v, s) && NumeroXsd(s, valor);
}

// Digits at `s[i]` onwards, as a number; false when there are none.
bool Digitos(const std::string& s, std::size_t& i, double& valor, std::size_t minimo = 1, std::size_t maximo = 20)
{
    const std::size_t inicio = i;
    valor = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - inicio < maximo)
        valor = valor * 10 + (s[i++] - '0');
    return i - inicio >= minimo && !(i < s.size() && s[i] >= '0' && s[i] <= '9');
}

// A fraction of a second after its point, at `s[i]` (the point included);
// none is 0.
bool Fracao(const std::string& s, std::size_t& i, double& fracao)
{
    fracao = 0;
    if (i >= s.size() || s[i] != '.')
        return true;
    ++i;
    double escala = 1;
    const std::size_t inicio = i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        escala /= 10;
        fracao += (s[i] - '0') * escala;
    }
    return i > inicio;
}

// The text without the blanks around it as ASCII bytes, and whether a
// minus sign opens it (`i` then past it).
bool AsciiComSinal(QStringView v, std::string& s, std::size_t& i, bool& negativo)
{
    if (!Ascii(Aparado(v), s))
        return false;
    negativo = !s.empty() && s[0] == '-';
    i = negativo ? 1 : 0;
    return true;
}

// xsd:date or xsd:dateTime ("2008-01-15", "2008-01-15T06:00:00.5", a time
// zone after it ignored) as a linear date serial, as the output's reading of it.
bool DataXsd(QStringView v, double& serial)
{
    std::string s;
    return Ascii(v, s) && DataIso(s, serial, false);
}

// xsd:duration ("PT10H30M00S", "P1DT2H", "-PT0.5S") in days; years and
// months, which have no fixed length, only when they are zero.
bool DuracaoXsd(QStringView v, double& dias)
{
    std::string s;
    std::size_t i = 0;
    bool negativo = false;
    if (!AsciiComSinal(v, s, i, negativo))
        return false;
    if (i >= s.size() || s[i++] != 'P')
        return false;
    bool tempo = false, algum = false, tempoVazio = false;
    const char* ordem = "YMDHMS";  // the units in the order they may come
    int proxima = 0;
    dias = 0;
    while (i < s.size()) {
        if (s[i] == 'T') {
            if (tempo)
                return false;
            tempo = true;
            tempoVazio = true;
            proxima = 3;
            ++i;
            continue;
        }
        double n = 0, fracao = 0;
        if (!Digitos(s, i, n, 1, 15))
            return false;
        if (i < s.size() && s[i] == '.' && !(tempo && (Fracao(s, i, fracao), i < s.size() && s[i] == 'S')))
            return false;
        if (i >= s.size())
            return false;
        int unidade = proxima;
        while (unidade < 6 && ordem[unidade] != s[i])
            ++unidade;
        if (unidade >= 6 || (unidade >= 3) != tempo)
            return false;
        ++i;
        proxima = unidade + 1;
        algum = true;
        tempoVazio = false;
        switch (unidade) {
        case 0:
        case 1:
            if (n != 0)
                return false;
            break;
        case 2: dias += n; break;
        case 3: dias += n / 24; break;
        case 4: dias += n / 1440; break;
        default: dias += (n + fracao) / 86400; break;
        }
    }
    if (!algum || tempoVazio)
        return false;
    if (negativo)
        dias = -dias;
    return true;
}

bool BooleanoXsd(QStringView v, double& valor)
{
    v = Aparado(v);
    if (v == u"true" || v == u"1")
        valor = 1;
    else if (v == u"false" || v == u"0")
        valor = 0;
    else
        return false;
    return true;
}

// Appends UTF-16 text as UTF-8 (a lone surrogate as U+FFFD).
void AcrescentarUtf8(std::string& s, QStringView t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t c = t[i].unicode();
        if (c < 0x80) {
            s += char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), t[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
        }
        s += char(0x80 | (c & 0x3F));
    }
}

// A filled cell of a repeated row, kept to be sent again for the rows the
// row stands for.
struct TCelulaGuardada {
    std::int64_t coluna, vezes;
    double valor;
    qp::TTipoValor tipo;  // of a value that is no text
    bool texto;
    std::size_t inicio, tamanho;  // of the text, in TLeitorOds::m_textosLinha
};

// The number styles and cell styles of a document, by name: what kind of
// number style each cell style shows its values by.
class TEstilos {
public:
    // Reads the styles that are children of the element just opened
    // (office:styles, office:automatic-styles), up to its end.
    void Ler(TXmlParte& xml)
    {
        for (int nivel = 1; nivel > 0;) {
            const T t = xml.Proximo();
            if (t == T::EndDocument)
                return;
            if (t == T::EndElement) {
                --nivel;
                continue;
            }
            if (t != T::StartElement)
                continue;
            ++nivel;
            if (nivel != 2)
                continue;
            const QXmlStreamReader& x = xml.Xml();
            const QXmlStreamAttributes a = x.attributes();
            const QStringView nome = a.value(NsStyle, QLatin1StringView("name"));
            if (nome.isEmpty() || nome.size() > MaximoNomeEstilo)
                continue;
            if (x.namespaceUri() == NsNumber) {
                if (m_numeros.size() >= MaximoEstilos)
                    continue;
                const QStringView n = x.name();
                const TTipoFormato tipo =
                    n == u"date-style" ? TTipoFormato::Data
                    : n == u"time-style"
                        ? (Aparado(a.value(NsNumber, QLatin1StringView("truncate-on-overflow"))) == u"false"
                               ? TTipoFormato::Duracao
                               : TTipoFormato::Hora)
                        : TTipoFormato::Numero;
                m_numeros.insert(nome.toString(), tipo);
            } else if (xml.E(NsStyle, QLatin1StringView("style")) &&
                       a.value(NsStyle, QLatin1StringView("family")) == u"table-cell") {
                const QStringView numero = a.value(NsStyle, QLatin1StringView("data-style-name"));
                const QStringView pai = a.value(NsStyle, QLatin1StringView("parent-style-name"));
                if (m_celulas.size() >= MaximoEstilos || numero.size() > MaximoNomeEstilo ||
                    pai.size() > MaximoNomeEstilo)
                    continue;
                m_celulas.insert(nome.toString(), {numero.toString(), pai.toString()});
            }
        }
    }

    // The kind of number style of the cell style `nome`; none when the style,
    // its parents or its number style are not known.
    std::optional<TTipoFormato> Tipo(QStringView nome)
    {
        if (nome.isEmpty() || nome.size() > MaximoNomeEstilo)
            return std::nullopt;
        // The cells of a column mostly share one style: the last one asked
        // for is kept at hand.
        if (nome == m_ultimo)
            return m_tipoDoUltimo;
        m_ultimo = nome.toString();
        m_tipoDoUltimo = Resolver(m_ultimo);
        return m_tipoDoUltimo;
    }

private:
    std::optional<TTipoFormato> Resolver(const QString& chave)
    {
        if (const auto it = m_resolvidos.constFind(chave); it != m_resolvidos.cend())
            return *it;
        std::optional<TTipoFormato> tipo;
        QString atual = chave;
        // Up the parents, a few steps at most (a loop ends there too).
        for (int passo = 0; passo < 16; ++passo) {
            const auto it = m_celulas.constFind(atual);
            if (it == m_celulas.cend())
                break;
            if (!it->numero.isEmpty()) {
                if (const auto n = m_numeros.constFind(it->numero); n != m_numeros.cend())
                    tipo = *n;
                break;
            }
            atual = it->pai;
        }
        if (m_resolvidos.size() < MaximoEstilos)
            m_resolvidos.insert(chave, tipo);
        return tipo;
    }

    struct TEstiloCelula {
        QString numero, pai;  // the number style's and the parent's names
    };
    QHash<QString, TTipoFormato> m_numeros;
    QHash<QString, TEstiloCelula> m_celulas;
    QHash<QString, std::optional<TTipoFormato>> m_resolvidos;
    QString m_ultimo;
    std::optional<TTipoFormato> m_tipoDoUltimo;
};

class TLeitorOds {
public:
    TLeitorOds(TXmlParte& xml, TSaidaCelulas& saida, TEstilos& estilos)
        : m_xml(xml), m_saida(saida), m_estilos(estilos)
    {
    }

    void Ler()
    {
        // Down office:document-content, office:body, office:spreadsheet to
        // the first table:table; anything else is passed over whole.
        int nivel = 0;
        for (;;) {
            const T t = m_xml.Proximo();
            if (t == T::EndDocument)
                break;
            if (t == T::EndElement) {
                --nivel;
            } else if (t == T::StartElement) {
                ++nivel;
                if ((nivel == 1 && m_xml.E(NsOffice, QLatin1StringView("document-content"))) ||
                    (nivel == 2 && m_xml.E(NsOffice, QLatin1StringView("body"))) ||
                    (nivel == 3 && m_xml.E(NsOffice, QLatin1StringView("spreadsheet"))))
                    continue;
                if (nivel == 2 && m_xml.E(NsOffice, QLatin1StringView("automatic-styles"))) {
                    m_estilos.Ler(m_xml);
                    --nivel;
                    continue;
                }
                if (nivel == 4 && m_xml.E(NsTable, QLatin1StringView("calculation-settings"))) {
                    LerDataNula();
                    --nivel;
                    continue;
                }
                if (nivel == 4 && m_xml.E(NsTable, QLatin1StringView("table"))) {
                    LerFolha();
                    // The other sheets are not read, but the part is
                    // checked whole.
                    m_xml.ConferirResto();
                    return;
                }
                Pular();
                --nivel;
            }
        }
        Falhar(QStringLiteral("a pasta de trabalho não tem planilhas"));
    }

private:
    // Passes over the element just opened, up to its end.
    void Pular()
    {
        for (int nivel = 1; nivel > 0;) {
            const T t = m_xml.Proximo();
            if (t == T::StartElement)
                ++nivel;
            else if (t == T::EndElement)
                --nivel;
            else if (t == T::EndDocument)
                return;
        }
    }

    // The null date of the document (table:null-date in the calculation
    // settings just opened), from which times count their days.
    void LerDataNula()
    {
        for (int nivel = 1; nivel > 0;) {
            const T t = m_xml.Proximo();
            if (t == T::EndDocument)
                return;
            if (t == T::EndElement) {
                --nivel;
            } else if (t == T::StartElement) {
                ++nivel;
                if (nivel == 2 && m_xml.E(NsTable, QLatin1StringView("null-date"))) {
                    const QXmlStreamAttributes a = m_xml.Xml().attributes();
                    const QStringView v = a.value(NsTable, QLatin1StringView("date-value"));
                    double serial = 0;
                    if (!v.isNull() && !DataXsd(v, serial))
                        Falhar(QStringLiteral("a data nula da planilha é inválida (table:date-value=\"%1\")")
                                   .arg(Citado(v)));
                    m_dataNula = std::floor(serial);
                }
            }
        }
    }

    // The sheet's rows, in row groups and header rows too, and its columns'
    // default cell styles.
    void LerFolha()
    {
        for (int grupos = 0;;) {
            const T t = m_xml.Proximo();
            if (t == T::EndDocument)
                return;
            if (t == T::EndElement) {
                if (grupos-- == 0)
                    return;
            } else if (t == T::StartElement) {
                if (m_xml.E(NsTable, QLatin1StringView("table-row")))
                    LerLinha();
                else if (m_xml.E(NsTable, QLatin1StringView("table-column")))
                    LerColuna();
                else if (m_xml.E(NsTable, QLatin1StringView("table-row-group")) ||
                         m_xml.E(NsTable, QLatin1StringView("table-header-rows")) ||
                         m_xml.E(NsTable, QLatin1StringView("table-rows")) ||
                         m_xml.E(NsTable, QLatin1StringView("table-column-group")) ||
                         m_xml.E(NsTable, QLatin1StringView("table-header-columns")) ||
                         m_xml.E(NsTable, QLatin1StringView("table-columns")))
                    ++grupos;
                else
                    Pular();
            }
        }
    }

    // A column element: its default cell style, for as many columns as it
    // stands for (past the sheet's last column nothing is kept).
    void LerColuna()
    {
        const QXmlStreamAttributes a = m_xml.Xml().attributes();
        std::int64_t vezes = 1;
        if (a.hasAttribute(NsTable, QLatin1StringView("number-columns-repeated")))
            vezes = std::max<std::int64_t>(
                1, Contagem(a.value(NsTable, QLatin1StringView("number-columns-repeated")), AlemDasColunas));
        const std::int64_t primeira = m_colunaDeEstilo;
        m_colunaDeEstilo = std::min(primeira + vezes, AlemDasColunas);
        if (primeira < AlemDasColunas) {
            const auto tipo = m_estilos.Tipo(a.value(NsTable, QLatin1StringView("default-cell-style-name")));
            if (tipo)
                m_colunas.push_back({primeira, m_colunaDeEstilo, *tipo});
        }
        Pular();
    }

    // The kind of number style of the column `coluna`'s default cell style.
    std::optional<TTipoFormato> TipoDaColuna(std::int64_t coluna) const
    {
        const auto it = std::upper_bound(m_colunas.begin(), m_colunas.end(), coluna,
                                         [](std::int64_t c, const TColunaEstilo& e) { return c < e.fim; });
        if (it != m_colunas.end() && it->inicio <= coluna)
            return it->tipo;
        return std::nullopt;
    }

    void LerLinha()
    {
        std::int64_t vezes = 1;
        const QXmlStreamAttributes atributos = m_xml.Xml().attributes();
        if (atributos.hasAttribute(NsTable, QLatin1StringView("number-rows-repeated"))) {
            const QStringView v = atributos.value(NsTable, QLatin1StringView("number-rows-repeated"));
            vezes = Contagem(v, AlemDasLinhas);
            if (vezes < 1)
                Falhar(QStringLiteral("o número de repetições na linha %1 é inválido (table:number-rows-repeated="
                                      "\"%2\")")
                           .arg(m_linha)
                           .arg(Citado(v)));
        }
        // Copies past the sheet's last row: the first of them, when the row
        // holds something, is refused by the output.
        vezes = std::min(vezes, AlemDasLinhas - m_linha + 1);
        m_estiloDaLinha = atributos.value(NsTable, QLatin1StringView("default-cell-style-name")).toString();
        m_guardar = vezes > 1;
        m_guardadas.clear();
        m_textosLinha.clear();
        m_coluna = 1;
        for (;;) {
            const T t = m_xml.Proximo();
            if (t == T::EndElement || t == T::EndDocument)
                break;
            if (t != T::StartElement)
                continue;
            if (m_xml.E(NsTable, QLatin1StringView("table-cell")))
                LerCelula(false);
            else if (m_xml.E(NsTable, QLatin1StringView("covered-table-cell")))
                LerCelula(true);
            else
                Pular();
        }
        for (std::int64_t copia = 1; copia < vezes && !m_guardadas.empty(); ++copia)
            for (const TCelulaGuardada& c : m_guardadas)
                Enviar(m_linha + copia, c);
        m_linha = std::min(m_linha + vezes, AlemDasLinhas);
    }

    // The attributes of a cell its reading looks at, found in one pass.
    struct TAtributosCelula {
        QXmlStreamAttributes lista;
        std::optional<QStringView> repeticoes, tipo, valor, data, hora, booleano, texto, estilo;
    };

    void LerAtributos(TAtributosCelula& a) const
    {
        a.lista = m_xml.Xml().attributes();
        for (const QXmlStreamAttribute& x : std::as_const(a.lista)) {
            const QStringView nome = x.name();
            if (nome == u"number-columns-repeated" || nome == u"style-name") {
                if (x.namespaceUri() == NsTable)
                    (nome == u"style-name" ? a.estilo : a.repeticoes) = x.value();
                continue;
            }
            std::optional<QStringView>* campo = nome == u"value-type"      ? &a.tipo
                                                : nome == u"value"         ? &a.valor
                                                : nome == u"date-value"    ? &a.data
                                                : nome == u"time-value"    ? &a.hora
                                                : nome == u"boolean-value" ? &a.booleano
                                                : nome == u"string-value"  ? &a.texto
                                                                           : nullptr;
            if (campo && x.namespaceUri() == NsOffice)
                *campo = x.value();
        }
    }

    void LerCelula(bool coberta)
    {
        const std::int64_t coluna = m_coluna;
        TAtributosCelula a;
        LerAtributos(a);
        std::int64_t vezes = 1;
        if (a.repeticoes) {
            vezes = Contagem(*a.repeticoes, AlemDasColunas);
            if (vezes < 1)
                Falhar(QStringLiteral("o número de repetições na linha %1, coluna %2 é inválido "
                                      "(table:number-columns-repeated=\"%3\")")
                           .arg(m_linha)
                           .arg(coluna)
                           .arg(Citado(*a.repeticoes)));
        }
        vezes = std::min(vezes, AlemDasColunas - coluna + 1);
        m_coluna = std::min(coluna + vezes, AlemDasColunas);
        if (coberta) {
            Pular();
            return;
        }
        TCelulaGuardada c{coluna, vezes, 0.0, qp::TTipoValor::Numero, false, 0, 0};
        if (!Valor(a, c))
            return;
        if (!(c.texto ? c.tamanho > 0 : std::isfinite(c.valor)))
            return;  // an empty cell
        Enviar(m_linha, c);
        if (m_guardar)
            m_guardadas.push_back(c);
    }

    // The value of the cell just opened, read up to its end; false when the
    // cell holds none.
    bool Valor(const TAtributosCelula& a, TCelulaGuardada& c)
    {
        const QStringView tipo = a.tipo.value_or(QStringView());
        auto invalido = [&](const char* atributo, const std::optional<QStringView>& valor) {
            Falhar(QStringLiteral("o valor da célula na linha %1, coluna %2 é inválido (%3=\"%4\")")
                       .arg(m_linha)
                       .arg(c.coluna)
                       .arg(QLatin1StringView(atributo))
                       .arg(Citado(valor.value_or(QStringView()))));
        };
        auto ler = [&](const char* atributo, const std::optional<QStringView>& valor, auto&& conversao) {
            if (!valor || !conversao(*valor, c.valor))
                invalido(atributo, valor);
        };
        if (tipo == u"float" || tipo == u"percentage" || tipo == u"currency") {
            ler("office:value", a.valor, NumeroOds);
        } else if (tipo == u"date") {
            ler("office:date-value", a.data, DataXsd);
            c.tipo = qp::TTipoValor::Data;
            const auto estilo = TipoDoEstilo(a, c.coluna);
            // Days from the null date: a time of day within its day, a
            // number of days in an elapsed style.
            const double dias = c.valor - m_dataNula;
            if (estilo == TTipoFormato::Hora && dias >= 0 && dias < 1)
                DeHora(c, dias);
            else if (estilo == TTipoFormato::Duracao)
                Numero(c, dias);
        } else if (tipo == u"time") {
            ler("office:time-value", a.hora, DuracaoXsd);
            // A number of days in an elapsed or a number style; a time of
            // day below one day in a clock style; the date-time it stands
            // for, from the null date, otherwise.
            const auto estilo = TipoDoEstilo(a, c.coluna).value_or(TTipoFormato::Hora);
            if (estilo == TTipoFormato::Hora && c.valor >= 0 && c.valor < 1) {
                DeHora(c, c.valor);
            } else if (estilo == TTipoFormato::Hora || estilo == TTipoFormato::Data) {
                c.tipo = qp::TTipoValor::Data;
                c.valor += m_dataNula;
            }
        } else if (tipo == u"boolean") {
            ler("office:boolean-value", a.booleano, BooleanoXsd);
        } else if (tipo == u"void") {
            Pular();
            return false;
        } else if (tipo == u"string" || !a.tipo) {
            // The text the cell shows; a string value given apart wins.
            c.texto = true;
            c.inicio = m_textosLinha.size();
            if (a.texto) {
                m_texto.clear();
                AcrescentarUtf8(m_texto, *a.texto);
                if (m_texto.size() > qp::MaximoTextoCelula)
                    TSaidaCelulas::TextoLongoDemais(m_linha, c.coluna);
                Pular();
            } else {
                LerTexto(c.coluna);
            }
            c.tamanho = m_texto.size();
            if (m_guardar)
                m_textosLinha += m_texto;
            else
                c.inicio = std::string::npos;
            return true;
        } else {
            Falhar(QStringLiteral("a célula na linha %1, coluna %2 tem um tipo de valor desconhecido "
                                  "(office:value-type=\"%3\")")
                       .arg(m_linha)
                       .arg(c.coluna)
                       .arg(Citado(tipo)));
        }
        // A formula's stored result is its value; the cell's text is not
        // needed.
        Pular();
        return true;
    }

    // The kind of number style of the cell's style: its own, or its row's
    // or else its column's default one.
    std::optional<TTipoFormato> TipoDoEstilo(const TAtributosCelula& a, std::int64_t coluna)
    {
        if (a.estilo)
            return m_estilos.Tipo(*a.estilo);
        if (!m_estiloDaLinha.isEmpty())
            return m_estilos.Tipo(m_estiloDaLinha);
        return TipoDaColuna(coluna);
    }
    static void DeHora(TCelulaGuardada& c, double fracao)
    {
        c.tipo = qp::TTipoValor::Hora;
        c.valor = fracao;
    }
    static void Numero(TCelulaGuardada& c, double dias)
    {
        c.tipo = qp::TTipoValor::Numero;
        c.valor = dias;
    }

    void Enviar(std::int64_t linha, const TCelulaGuardada& c)
    {
        const std::string_view texto = c.inicio == std::string::npos
                                           ? std::string_view(m_texto)
                                           : std::string_view(m_textosLinha).substr(c.inicio, c.tamanho);
        for (std::int64_t k = 0; k < c.vezes; ++k) {
            if (c.texto)
                m_saida.Texto(linha, c.coluna + k, texto);
            else if (c.tipo == qp::TTipoValor::Hora)
                m_saida.Hora(linha, c.coluna + k, c.valor);
            else
                m_saida.Numero(linha, c.coluna + k, c.valor, c.tipo == qp::TTipoValor::Data);
        }
    }

    // The text of the cell just opened, into m_texto: its paragraphs (text:p,
    // text:h) one a line, their spaces collapsed as the format says, text:s
    // as its spaces, text:tab and text:line-break as a tab and a line break,
    // the text of the elements inside a paragraph (spans, links, fields) as
    // it stands. Notes, annotations, drawings and tables in the cell are no
    // part of its text.
    void LerTexto(std::int64_t coluna)
    {
        m_texto.clear();
        int nivel = 1;
        int paragrafo = 0;  // the level of the paragraph being read, 0 outside one
        bool primeiro = true, inicio = true, espaco = false;
        auto acrescentar = [&](QStringView t) {
            if (t.size() * 3 + std::int64_t(m_texto.size()) > std::int64_t(qp::MaximoTextoCelula)) {
                // Perhaps too long: the exact length is looked at.
                std::string s;
                AcrescentarUtf8(s, t);
                if (s.size() + m_texto.size() > qp::MaximoTextoCelula)
                    TSaidaCelulas::TextoLongoDemais(m_linha, coluna);
                m_texto += s;
                return;
            }
            AcrescentarUtf8(m_texto, t);
        };
        auto pendente = [&] {
            if (espaco && !inicio)
                acrescentar(u" ");
            espaco = false;
            inicio = false;
        };
        while (nivel > 0) {
            const T t = m_xml.Proximo();
            if (t == T::EndDocument)
                return;
            if (t == T::EndElement) {
                if (nivel-- == paragrafo)
                    paragrafo = 0;
                continue;
            }
            if (t == T::Characters) {
                if (!paragrafo)
                    continue;
                const QStringView texto = m_xml.Xml().text();
                qsizetype i = 0;
                while (i < texto.size()) {
                    if (EspacoXml(texto[i])) {
                        espaco = true;
                        ++i;
                        continue;
                    }
                    qsizetype j = i;
                    while (j < texto.size() && !EspacoXml(texto[j]))
                        ++j;
                    pendente();
                    acrescentar(texto.mid(i, j - i));
                    i = j;
                }
                continue;
            }
            if (t != T::StartElement)
                continue;
            const QStringView ns = m_xml.Xml().namespaceUri();
            const QStringView nome = m_xml.Xml().name();
            if (ns == NsOffice ? nome == u"annotation" || nome == u"annotation-end"
                               : ns == NsDraw || ns == NsTable || (ns == NsText && nome == u"note")) {
                Pular();
                continue;
            }
            ++nivel;
            if (ns != NsText)
                continue;
            if (!paragrafo && (nome == u"p" || nome == u"h")) {
                paragrafo = nivel;
                if (!primeiro)
                    acrescentar(u"\n");
                primeiro = false;
                inicio = true;
                espaco = false;
            } else if (paragrafo && nome == u"s") {
                std::int64_t n = 1;
                if (m_xml.Xml().attributes().hasAttribute(NsText, QLatin1StringView("c"))) {
                    const QStringView v = m_xml.Xml().attributes().value(NsText, QLatin1StringView("c"));
                    n = Contagem(v, std::int64_t(qp::MaximoTextoCelula) + 1);
                    if (n < 1)
                        Falhar(QStringLiteral("o texto da célula na linha %1, coluna %2 é inválido (text:c=\"%3\")")
                                   .arg(m_linha)
                                   .arg(coluna)
                                   .arg(Citado(v)));
                }
                pendente();
                if (m_texto.size() + std::size_t(n) > qp::MaximoTextoCelula)
                    TSaidaCelulas::TextoLongoDemais(m_linha, coluna);
                m_texto.append(std::size_t(n), ' ');
            } else if (paragrafo && (nome == u"tab" || nome == u"line-break")) {
                pendente();
                acrescentar(nome == u"tab" ? u"\t" : u"\n");
            }
        }
    }

    struct TColunaEstilo {
        std::int64_t inicio, fim;  // the columns [inicio, fim)
        TTipoFormato tipo;
    };

    TXmlParte& m_xml;
    TSaidaCelulas& m_saida;
    TEstilos& m_estilos;
    double m_dataNula = 0;  // the null date's serial (1899-12-30 unless the document names another)
    std::int64_t m_colunaDeEstilo = 1;  // the column the next column element starts at
    std::vector<TColunaEstilo> m_colunas;  // the columns with a known default cell style, in order
    QString m_estiloDaLinha;  // the default cell style of the row being read
    std::int64_t m_linha = 1;   // the row the next row element starts at
    std::int64_t m_coluna = 1;  // the column the next cell element starts at
    bool m_guardar = false;     // whether the row is repeated
    std::vector<TCelulaGuardada> m_guardadas;
    std::string m_textosLinha;  // the texts of m_guardadas
    std::string m_texto;        // the text of the cell being read
};

}  // namespace

void LerOds(int descritor, TSaidaCelulas& saida)
{
    TPacoteLido pacote(descritor);
    if (!pacote.Tem("content.xml"))
        Falhar(QStringLiteral("falta no pacote a parte \"content.xml\", que guarda as planilhas"));
    TEstilos estilos;
    if (pacote.Tem("styles.xml")) {
        // The common styles, in office:styles, and the automatic ones.
        TXmlParte xml(pacote, "styles.xml");
        for (int nivel = 0;;) {
            const T t = xml.Proximo();
            if (t == T::EndDocument)
                break;
            if (t == T::EndElement) {
                --nivel;
            } else if (t == T::StartElement && ++nivel == 2 &&
                       (xml.E(NsOffice, QLatin1StringView("styles")) ||
                        xml.E(NsOffice, QLatin1StringView("automatic-styles")))) {
                estilos.Ler(xml);
                --nivel;
            }
        }
    }
    TXmlParte xml(pacote, "content.xml");
    TLeitorOds(xml, saida, estilos).Ler();
}

}  // namespace leitor_planilha
