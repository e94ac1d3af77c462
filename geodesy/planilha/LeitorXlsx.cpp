// The first sheet of an Office Open XML workbook (.xlsx): the package's
// relationships lead to the workbook, the workbook to its first worksheet;
// the shared strings and the date formats of the styles are read first, then
// the worksheet's part in one pass, each cell handed on as it is read. No
// other sheet's part is opened.
#include "SaidaCelulas.h"
#include "merrowin/Texto.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace leitor_planilha {

namespace {

namespace qp = quadros_planilha;

// The namespaces of the format, in its transitional and strict forms.
constexpr QLatin1StringView NsPrincipal("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
constexpr QLatin1StringView NsPrincipalEstrito("http://purl.oclc.org/ooxml/spreadsheetml/main");
constexpr QLatin1StringView NsRelacaoId("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
constexpr QLatin1StringView NsRelacaoIdEstrito("http://purl.oclc.org/ooxml/officeDocument/relationships");
constexpr QLatin1StringView NsRelacoes("http://schemas.openxmlformats.org/package/2006/relationships");

QString DeUtf8(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

// A value quoted in a message: its start, when it is long.
QString Trecho(QStringView t)
{
    constexpr qsizetype Maximo = 40;
    return t.size() <= Maximo ? t.toString() : t.left(Maximo).toString() + QChar(0x2026);
}
QString Trecho(std::string_view t) { return Trecho(DeUtf8(t.substr(0, 160))); }

std::u16string_view U16(QStringView t) { return {t.utf16(), std::size_t(t.size())}; }

std::string_view SemEspacos(std::string_view t)
{
    constexpr std::string_view Espacos = " \t\r\n";
    const std::size_t i = t.find_first_not_of(Espacos);
    if (i == std::string_view::npos)
        return {};
    return t.substr(i, t.find_last_not_of(Espacos) - i + 1);
}

// Appends the UTF-8 bytes of `texto` to `destino`, which holds at most one
// byte more than a cell's text may have from `inicio` on (a text that long is
// refused when the cell is handed on, so the rest of it is never kept).
void Acrescentar(std::string& destino, std::size_t inicio, QStringView texto)
{
    const std::size_t maximo = inicio + qp::MaximoTextoCelula + 1;
    if (destino.size() >= maximo)
        return;
    const bool ascii = std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        const std::size_t n = std::min(std::size_t(texto.size()), maximo - destino.size());
        for (std::size_t i = 0; i < n; ++i)
            destino.push_back(char(texto[qsizetype(i)].unicode()));
        return;
    }
    const QByteArray utf8 = texto.toUtf8();
    destino.append(utf8.constData(), std::min(std::size_t(utf8.size()), maximo - destino.size()));
}

// The format's escapes in texts: "_x" and four hexadecimal digits and "_"
// stand for that UTF-16 code unit ("_x000D_" a carriage return, which XML
// would not keep; "_x005F_" a "_", so that a literal "_x0041_" is written
// "_x005F_x0041_"). Decoded in one pass from left to right, so the "_" an
// escape gives never starts another, as the text comes in pieces: the start
// of an escape at the end of a piece waits for the next one, and is text
// when the text ends there. The decoded text is never longer.
class TEscapes {
public:
    // Hands the decoded `texto` on to `acrescentar`.
    template <typename TAcrescentar>
    void Caracteres(QStringView texto, TAcrescentar&& acrescentar)
    {
        QString junto;
        if (!m_pendente.isEmpty()) {
            junto = m_pendente;
            junto.append(texto);
            m_pendente.clear();
            texto = junto;
        }
        qsizetype i = texto.indexOf(QLatin1Char('_'));
        if (i < 0) {
            acrescentar(texto);
            return;
        }
        QString decodificado;
        qsizetype feito = 0;  // what is before it is handled
        for (; i >= 0; i = texto.indexOf(QLatin1Char('_'), i)) {
            const QStringView resto = texto.mid(i);
            if (resto.size() < Tamanho && Inicio(resto)) {
                m_pendente = resto.toString();
                break;
            }
            char16_t c = 0;
            if (!Escape(resto, c)) {
                ++i;
                continue;
            }
            if (decodificado.isNull())
                decodificado.reserve(texto.size());
            decodificado.append(texto.mid(feito, i - feito)).append(QChar(c));
            i += Tamanho;
            feito = i;
        }
        const qsizetype fim = texto.size() - m_pendente.size();
        if (decodificado.isNull()) {
            acrescentar(texto.left(fim));
            return;
        }
        decodificado.append(texto.mid(feito, fim - feito));
        acrescentar(QStringView(decodificado));
    }
    // The text ends: the start of an escape still waiting is text.
    template <typename TAcrescentar>
    void Terminar(TAcrescentar&& acrescentar)
    {
        if (m_pendente.isEmpty())
            return;
        const QString t = std::exchange(m_pendente, QString());
        acrescentar(QStringView(t));
    }

private:
    static constexpr qsizetype Tamanho = 7;  // "_xHHHH_"
    static int Hexa(QChar c)
    {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9' ? u - u'0' : u >= u'a' && u <= u'f' ? u - u'a' + 10
                                                  : u >= u'A' && u <= u'F' ? u - u'A' + 10
                                                                          : -1;
    }
    // Whether `t` (shorter than an escape) is the start of one.
    static bool Inicio(QStringView t)
    {
        for (qsizetype k = 1; k < t.size(); ++k)
            if (k == 1 ? t[k] != QLatin1Char('x') : Hexa(t[k]) < 0)
                return false;
        return true;
    }
    static bool Escape(QStringView t, char16_t& c)
    {
        if (t.size() < Tamanho || t[1] != QLatin1Char('x') || t[6] != QLatin1Char('_'))
            return false;
        int v = 0;
        for (qsizetype k = 2; k < 6; ++k) {
            const int h = Hexa(t[k]);
            if (h < 0)
                return false;
            v = v * 16 + h;
        }
        c = char16_t(v);
        return true;
    }

    QString m_pendente;  // at most an escape's first six characters
};

// A whole number written in decimal digits, blanks around it allowed.
template <typename TTexto>
bool LerInteiro(TTexto t, std::uint64_t& v)
{
    auto espaco = [](auto c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 0, n = std::size_t(t.size());
    while (i < n && espaco(t[i]))
        ++i;
    while (n > i && espaco(t[n - 1]))
        --n;
    if (i == n || n - i > 19)
        return false;
    v = 0;
    for (; i < n; ++i) {
        const auto c = t[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    return true;
}

bool Principal(QStringView ns) { return ns == NsPrincipal || ns == NsPrincipalEstrito; }

// The element the reader stands on, in the format's main namespace.
bool E(const QXmlStreamReader& x, QLatin1StringView nome) { return x.name() == nome && Principal(x.namespaceUri()); }

// A relationship's target, from the folder of the part it belongs to.
std::string Resolver(const std::string& pasta, QStringView alvo)
{
    if (alvo.isEmpty())
        return {};
    const std::string texto = alvo.toString().toStdString();
    const std::string caminho = texto[0] == '/' ? texto.substr(1) : pasta + texto;
    std::vector<std::string> partes;
    std::size_t i = 0;
    while (i <= caminho.size()) {
        const std::size_t barra = std::min(caminho.find('/', i), caminho.size());
        const std::string parte = caminho.substr(i, barra - i);
        if (parte == "..") {
            if (!partes.empty())
                partes.pop_back();
        } else if (!parte.empty() && parte != ".") {
            partes.push_back(parte);
        }
        i = barra + 1;
    }
    std::string r;
    for (const std::string& p : partes)
        r += (r.empty() ? "" : "/") + p;
    return r;
}

std::string Pasta(const std::string& parte) { return parte.substr(0, parte.rfind('/') + 1); }

// The relationships part of a part ("xl/workbook.xml" has
// "xl/_rels/workbook.xml.rels").
std::string PartesDeRelacoes(const std::string& parte)
{
    const std::string pasta = Pasta(parte);
    return pasta + "_rels/" + parte.substr(pasta.size()) + ".rels";
}

struct TRelacao {
    QString id, tipo;
    std::string alvo;  // the part, resolved
};

// The internal relationships of the part whose relationships part is
// `relacoes`, those `quer` takes (by id and type), in document order.
template <typename TQuer>
std::vector<TRelacao> LerRelacoes(const TPacoteLido& pacote, const std::string& relacoes, const std::string& pasta,
                                  TQuer quer)
{
    std::vector<TRelacao> achadas;
    TXmlParte xml(pacote, relacoes);
    for (QXmlStreamReader::TokenType t; (t = xml.Proximo()) != QXmlStreamReader::EndDocument;) {
        const QXmlStreamReader& x = xml.Xml();
        if (t != QXmlStreamReader::StartElement || x.name() != QLatin1StringView("Relationship") ||
            x.namespaceUri() != NsRelacoes)
            continue;
        const QXmlStreamAttributes a = x.attributes();
        if (a.value(QLatin1StringView("TargetMode")) == QLatin1StringView("External"))
            continue;
        const QStringView id = a.value(QLatin1StringView("Id")), tipo = a.value(QLatin1StringView("Type"));
        if (quer(id, tipo))
            achadas.push_back({id.toString(), tipo.toString(), Resolver(pasta, a.value(QLatin1StringView("Target")))});
    }
    return achadas;
}

bool DoTipo(QStringView tipo, QLatin1StringView fim)
{
    return tipo.endsWith(fim) && tipo.size() > fim.size() && tipo[tipo.size() - fim.size() - 1] == QLatin1Char('/');
}

// The parts a read of the first sheet needs.
struct TPartesDoLivro {
    std::string folha, textos, estilos;  // textos and estilos empty when absent
    std::string propriedades;            // the extended properties; empty when absent
    bool data1904 = false;
};

TPartesDoLivro PartesDoLivro(const TPacoteLido& pacote)
{
    const QString naoIndica = QStringLiteral("a pasta de trabalho não indica a parte da primeira planilha");
    if (!pacote.Tem("_rels/.rels"))
        Falhar(QStringLiteral("o arquivo não é uma pasta de trabalho XLSX válida (falta no pacote a parte "
                              "\"_rels/.rels\")"));
    // The workbook, and the extended properties (they name the writer).
    TPartesDoLivro partes;
    std::string livro;
    bool achouLivro = false;
    for (TRelacao& r : LerRelacoes(pacote, "_rels/.rels", {}, [](QStringView, QStringView tipo) {
             return DoTipo(tipo, QLatin1StringView("officeDocument")) ||
                    DoTipo(tipo, QLatin1StringView("extended-properties")) ||
                    DoTipo(tipo, QLatin1StringView("extendedProperties"));
         })) {
        if (DoTipo(r.tipo, QLatin1StringView("officeDocument"))) {
            if (!achouLivro)
                livro = std::move(r.alvo);
            achouLivro = true;
        } else if (partes.propriedades.empty()) {
            partes.propriedades = std::move(r.alvo);
        }
    }
    if (livro.empty())
        Falhar(naoIndica);
    const std::string relacoesDoLivro = PartesDeRelacoes(livro);
    if (!pacote.Tem(livro))
        Falhar(QStringLiteral("falta no pacote a parte \"%1\", da pasta de trabalho").arg(QString::fromStdString(livro)));
    if (!pacote.Tem(relacoesDoLivro))
        Falhar(naoIndica);

    // The sheets of the workbook by relationship, and the first shared
    // strings and styles parts it names.
    std::unordered_map<QString, std::pair<bool, std::string>> folhas;  // id: (worksheet?, part)
    for (TRelacao& r : LerRelacoes(pacote, relacoesDoLivro, Pasta(livro), [](QStringView, QStringView) { return true; })) {
        if (DoTipo(r.tipo, QLatin1StringView("sharedStrings"))) {
            if (partes.textos.empty())
                partes.textos = r.alvo;
        } else if (DoTipo(r.tipo, QLatin1StringView("styles"))) {
            if (partes.estilos.empty())
                partes.estilos = r.alvo;
        } else {
            folhas.try_emplace(r.id, DoTipo(r.tipo, QLatin1StringView("worksheet")), std::move(r.alvo));
        }
    }

    // The first sheet that is a worksheet (chart sheets, macro and dialog
    // sheets come in the same list); its relationship must exist.
    TXmlParte xml(pacote, livro);
    int profundidade = 0;
    bool emFolhas = false;
    for (QXmlStreamReader::TokenType t; (t = xml.Proximo()) != QXmlStreamReader::EndDocument;) {
        const QXmlStreamReader& x = xml.Xml();
        if (t == QXmlStreamReader::EndElement) {
            if (--profundidade == 1)
                emFolhas = false;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        ++profundidade;
        if (profundidade == 1 && !E(x, QLatin1StringView("workbook")))
            Falhar(QStringLiteral("a parte \"%1\" não é uma pasta de trabalho").arg(xml.Nome()));
        const QXmlStreamAttributes atributos = x.attributes();
        if (profundidade == 2 && E(x, QLatin1StringView("workbookPr"))) {
            const QStringView v = atributos.value(QLatin1StringView("date1904"));
            partes.data1904 = v == QLatin1StringView("1") || v == QLatin1StringView("true");
        }
        if (profundidade == 2 && E(x, QLatin1StringView("sheets")))
            emFolhas = true;
        if (profundidade != 3 || !emFolhas || !E(x, QLatin1StringView("sheet")) || !partes.folha.empty())
            continue;
        QStringView id;
        for (const QXmlStreamAttribute& a : atributos)
            if (a.name() == QLatin1StringView("id") &&
                (a.namespaceUri() == NsRelacaoId || a.namespaceUri() == NsRelacaoIdEstrito))
                id = a.value();
        const auto it = folhas.find(id.toString());
        if (it == folhas.end() || it->second.second.empty())
            Falhar(naoIndica);
        if (it->second.first)
            partes.folha = it->second.second;
    }
    if (partes.folha.empty())
        Falhar(QStringLiteral("a pasta de trabalho não tem planilhas"));
    return partes;
}

// The extended properties' namespaces, transitional and strict.
constexpr QLatin1StringView NsPropriedades("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
constexpr QLatin1StringView NsPropriedadesEstrito("http://purl.oclc.org/ooxml/officeDocument/extendedProperties");

// Whether the package's extended properties (`parte`, empty when it has
// none) name LibreOffice as the writer (<Application>LibreOffice/7.4…),
// which counts the 1900 system's serials below 61 its own way. The part is
// small: one larger than 64 KiB names no writer and is not read.
bool EscritoPeloLibreOffice(const TPacoteLido& pacote, const std::string& parte)
{
    constexpr std::uint64_t Maximo = 64 * 1024;
    if (parte.empty() || !pacote.Tem(parte) || pacote.Tamanho(parte) > Maximo)
        return false;
    TXmlParte xml(pacote, parte);
    int profundidade = 0;
    bool propriedades = false, emAplicacao = false;
    QString aplicacao;
    for (QXmlStreamReader::TokenType t; (t = xml.Proximo()) != QXmlStreamReader::EndDocument;) {
        const QXmlStreamReader& x = xml.Xml();
        auto nosso = [&](QLatin1StringView nome) {
            return x.name() == nome &&
                   (x.namespaceUri() == NsPropriedades || x.namespaceUri() == NsPropriedadesEstrito);
        };
        if (t == QXmlStreamReader::StartElement) {
            ++profundidade;
            if (profundidade == 1)
                propriedades = nosso(QLatin1StringView("Properties"));
            emAplicacao = propriedades && profundidade == 2 && aplicacao.isNull() &&
                          nosso(QLatin1StringView("Application"));
            if (emAplicacao)
                aplicacao = QStringLiteral("");
        } else if (t == QXmlStreamReader::EndElement) {
            --profundidade;
            emAplicacao = false;
        } else if (t == QXmlStreamReader::Characters && emAplicacao && aplicacao.size() < 256) {
            aplicacao += x.text();
        }
    }
    const QString nome = aplicacao.trimmed();
    return nome.startsWith(QLatin1StringView("LibreOffice/")) || nome.startsWith(QLatin1StringView("LibreOfficeDev/"));
}

// The shared strings of the workbook: the text of each <si> (a plain <t>, or
// the <t> of its rich-text runs one after the other; phonetic runs are not
// part of it).
class TTextosCompartilhados {
public:
    std::size_t Quantos() const { return m_inicios.size() - 1; }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(m_textos).substr(m_inicios[i], m_inicios[i + 1] - m_inicios[i]);
    }

    void Ler(const TPacoteLido& pacote, const std::string& parte);

private:
    std::string m_textos;
    std::vector<std::uint32_t> m_inicios{0};
};

// The text of a <si> or <is>, built from the elements inside it, its escapes
// decoded: the reader stands inside the element, `profundidade` below it.
class TTextoRico {
public:
    explicit TTextoRico(std::string& destino) : m_destino(destino) {}
    void Iniciar()
    {
        m_inicio = m_destino.size();
        m_profundidade = 0;
        m_emTexto = false;
        m_caminho = 0;
    }
    void Abrir(const QXmlStreamReader& x)
    {
        TerminarTexto();
        ++m_profundidade;
        // <t> right inside, or inside a run <r>; not inside <rPh>.
        if (m_profundidade == 1)
            m_caminho = E(x, QLatin1StringView("r")) ? 1 : 0;
        m_emTexto = E(x, QLatin1StringView("t")) && (m_profundidade == 1 || (m_profundidade == 2 && m_caminho == 1));
    }
    void Fechar()
    {
        TerminarTexto();
        m_emTexto = false;
        --m_profundidade;
    }
    void Caracteres(QStringView t)
    {
        if (m_emTexto)
            m_escapes.Caracteres(t, [this](QStringView d) { Acrescentar(m_destino, m_inicio, d); });
    }
    std::size_t Inicio() const { return m_inicio; }

private:
    // Each <t> is a text of its own: no escape runs past it.
    void TerminarTexto()
    {
        m_escapes.Terminar([this](QStringView d) { Acrescentar(m_destino, m_inicio, d); });
    }

    std::string& m_destino;
    TEscapes m_escapes;
    std::size_t m_inicio = 0;
    int m_profundidade = 0;
    int m_caminho = 0;
    bool m_emTexto = false;
};

void TTextosCompartilhados::Ler(const TPacoteLido& pacote, const std::string& parte)
{
    TXmlParte xml(pacote, parte);
    TTextoRico texto(m_textos);
    int profundidade = 0;
    bool emSi = false;
    for (QXmlStreamReader::TokenType t; (t = xml.Proximo()) != QXmlStreamReader::EndDocument;) {
        const QXmlStreamReader& x = xml.Xml();
        switch (t) {
        case QXmlStreamReader::StartElement:
            ++profundidade;
            if (profundidade == 1 && !E(x, QLatin1StringView("sst")))
                Falhar(QStringLiteral("a parte \"%1\" não é uma tabela de textos compartilhados").arg(xml.Nome()));
            if (profundidade == 2 && E(x, QLatin1StringView("si"))) {
                if (Quantos() >= std::size_t(qp::MaximoCelulas))
                    Falhar(QStringLiteral("a pasta de trabalho tem mais textos compartilhados que o limite de %1")
                               .arg(qp::MaximoCelulas));
                texto.Iniciar();
                emSi = true;
            } else if (profundidade > 2 && emSi) {
                texto.Abrir(x);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (profundidade > 2 && emSi) {
                texto.Fechar();
            } else if (profundidade == 2 && emSi) {
                emSi = false;
                if (m_textos.size() > std::size_t(qp::MaximoTextoTotal))
                    Falhar(QStringLiteral("os textos compartilhados da pasta de trabalho passam do limite de %1 MiB")
                               .arg(qp::MaximoTextoTotal >> 20));
                m_inicios.push_back(std::uint32_t(m_textos.size()));
            }
            --profundidade;
            break;
        case QXmlStreamReader::Characters:
            if (profundidade > 2 && emSi)
                texto.Caracteres(x.text());
            break;
        default: break;
        }
    }
}

// What each cell format (<xf> of <cellXfs>, by index) shows, by its number
// format: a built-in one or a custom one by its code (FormatoDeData).
std::vector<TFormatoNumerico> LerFormatosDeData(const TPacoteLido& pacote, const std::string& parte)
{
    std::vector<std::pair<std::uint32_t, TFormatoNumerico>> codigos;  // custom formats: identifier, kinds
    std::vector<std::uint32_t> formatos;                  // number format of each cell format
    TXmlParte xml(pacote, parte);
    int profundidade = 0;
    QStringView pai;
    for (QXmlStreamReader::TokenType t; (t = xml.Proximo()) != QXmlStreamReader::EndDocument;) {
        const QXmlStreamReader& x = xml.Xml();
        if (t == QXmlStreamReader::EndElement) {
            --profundidade;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        ++profundidade;
        if (profundidade == 1 && !E(x, QLatin1StringView("styleSheet")))
            Falhar(QStringLiteral("a parte \"%1\" não é uma folha de estilos").arg(xml.Nome()));
        if (profundidade == 2) {
            pai = E(x, QLatin1StringView("numFmts"))  ? QStringView(u"numFmts")
                  : E(x, QLatin1StringView("cellXfs")) ? QStringView(u"cellXfs")
                                                       : QStringView();
            continue;
        }
        if (profundidade != 3)
            continue;
        const QXmlStreamAttributes a = x.attributes();
        std::uint64_t id = 0;
        // An identifier past 32 bits is none (no format has one).
        const bool temId = LerInteiro(U16(a.value(QLatin1StringView("numFmtId"))), id) && id <= std::numeric_limits<std::uint32_t>::max();
        if (pai == u"numFmts" && E(x, QLatin1StringView("numFmt")) && temId) {
            codigos.emplace_back(std::uint32_t(id), FormatoDeData(id, a.value(QLatin1StringView("formatCode"))));
        } else if (pai == u"cellXfs" && E(x, QLatin1StringView("xf"))) {
            formatos.push_back(temId ? std::uint32_t(id) : 0);
        }
    }
    // A format defined twice is the last definition.
    std::stable_sort(codigos.begin(), codigos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TFormatoNumerico> datas(formatos.size());
    for (std::size_t i = 0; i < formatos.size(); ++i) {
        auto it = std::upper_bound(codigos.begin(), codigos.end(), formatos[i],
                                   [](std::uint32_t id, const auto& c) { return id < c.first; });
        datas[i] = it != codigos.begin() && std::prev(it)->first == formatos[i] ? std::prev(it)->second
                                                                                 : FormatoDeData(formatos[i], {});
    }
    return datas;
}

// A cell reference ("B12"): its column and row; false when it is none.
bool LerReferencia(QStringView r, std::int64_t& linha, std::int64_t& coluna)
{
    qsizetype i = 0;
    coluna = 0;
    for (; i < r.size() && i < 4; ++i) {
        const char16_t c = r[i].unicode();
        const char16_t maiuscula = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
        if (maiuscula < u'A' || maiuscula > u'Z')
            break;
        coluna = coluna * 26 + (maiuscula - u'A' + 1);
    }
    if (i == 0 || coluna > qp::MaximoColunas || i == r.size() || r.size() - i > 7)
        return false;
    linha = 0;
    for (; i < r.size(); ++i) {
        const char16_t c = r[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        linha = linha * 10 + (c - u'0');
    }
    return linha >= 1 && linha <= qp::MaximoLinhas;
}

// The walk of the worksheet's part.
class TFolha {
public:
    TFolha(TSaidaCelulas& saida, const TTextosCompartilhados& textos, const std::vector<TFormatoNumerico>& datas,
           TSistemaDeDatas sistema)
        : m_saida(saida), m_textos(textos), m_datas(datas), m_sistema(sistema), m_rico(m_valor)
    {
    }

    void Ler(const TPacoteLido& pacote, const std::string& parte);

private:
    void IniciarLinha(const QXmlStreamReader& x);
    void IniciarCelula(const QXmlStreamReader& x);
    void Valor();
    // `modelo` names the row (%1), the column (%2) and the value (%3).
    [[noreturn]] void Recusar(const QString& modelo, std::string_view valor) const
    {
        Falhar(modelo.arg(QString::number(m_linha), QString::number(m_coluna), Trecho(valor)));
    }

    TSaidaCelulas& m_saida;
    const TTextosCompartilhados& m_textos;
    const std::vector<TFormatoNumerico>& m_datas;
    const TSistemaDeDatas m_sistema;

    // The row being read (0 while a row without a number has not met a
    // cell), the last row before it, the cell being read.
    std::int64_t m_linha = 0, m_linhaAnterior = 0, m_coluna = 0;
    enum class TTipo { Numero, Compartilhado, Texto, Rico, Logico, Erro, Data } m_tipo = TTipo::Numero;
    TFormatoNumerico m_formato;
    bool m_temValor = false;
    std::string m_valor;  // the <v> or the <is> of the cell, UTF-8
    TEscapes m_escapes;   // of the <v> of a formula's text
    TTextoRico m_rico;
};

void TFolha::IniciarLinha(const QXmlStreamReader& x)
{
    const QXmlStreamAttributes a = x.attributes();
    const QStringView r = a.value(QLatin1StringView("r"));
    m_coluna = 0;
    if (r.isNull()) {
        // Its number is its first cell's, or the one after the last row.
        m_linha = 0;
        return;
    }
    std::uint64_t n = 0;
    if (!LerInteiro(U16(r), n) || n < 1 || n > qp::MaximoLinhas)
        Falhar(QStringLiteral("a linha \"%1\" da planilha não tem um número de linha válido (de 1 a %2)")
                   .arg(Trecho(r), QString::number(qp::MaximoLinhas)));
    m_linha = std::int64_t(n);
}

void TFolha::IniciarCelula(const QXmlStreamReader& x)
{
    const QXmlStreamAttributes a = x.attributes();
    const QStringView r = a.value(QLatin1StringView("r"));
    if (r.isNull()) {
        if (m_linha == 0)
            m_linha = m_linhaAnterior + 1;
        ++m_coluna;
    } else {
        std::int64_t linha = 0, coluna = 0;
        if (!LerReferencia(r, linha, coluna))
            Falhar(QStringLiteral("a referência de célula \"%1\" na linha %2 é inválida")
                       .arg(Trecho(r), QString::number(m_linha ? m_linha : m_linhaAnterior + 1)));
        if (m_linha == 0)
            m_linha = linha;
        if (linha != m_linha)
            Falhar(QStringLiteral("a célula \"%1\" está dentro da linha %2 da planilha")
                       .arg(Trecho(r), QString::number(m_linha)));
        m_coluna = coluna;
    }
    const QStringView t = a.value(QLatin1StringView("t"));
    if (t.isEmpty() || t == QLatin1StringView("n"))
        m_tipo = TTipo::Numero;
    else if (t == QLatin1StringView("s"))
        m_tipo = TTipo::Compartilhado;
    else if (t == QLatin1StringView("str"))
        m_tipo = TTipo::Texto;
    else if (t == QLatin1StringView("inlineStr"))
        m_tipo = TTipo::Rico;
    else if (t == QLatin1StringView("b"))
        m_tipo = TTipo::Logico;
    else if (t == QLatin1StringView("e"))
        m_tipo = TTipo::Erro;
    else if (t == QLatin1StringView("d"))
        m_tipo = TTipo::Data;
    else
        Falhar(QStringLiteral("a célula na linha %1, coluna %2 tem um tipo que o leitor não conhece (\"%3\")")
                   .arg(QString::number(m_linha), QString::number(m_coluna), Trecho(t)));
    m_formato = TFormatoNumerico();
    const QStringView s = a.value(QLatin1StringView("s"));
    if (m_tipo == TTipo::Numero && !s.isEmpty()) {
        std::uint64_t estilo = 0;
        // An unknown format is the default one, which shows a number.
        if (LerInteiro(U16(s), estilo) && estilo < m_datas.size())
            m_formato = m_datas[estilo];
    }
    m_temValor = false;
    m_valor.clear();
}

// The value of the cell just read: its <v>, or its <is> for an inline string.
void TFolha::Valor()
{
    const std::string_view v = m_valor;
    // An empty cell, or a formula without a stored result.
    if (!m_temValor || (m_tipo != TTipo::Texto && m_tipo != TTipo::Rico && SemEspacos(v).empty()))
        return;
    switch (m_tipo) {
    case TTipo::Numero: {
        double n = 0;
        if (v.size() > qp::MaximoTextoCelula || !NumeroXsd(v, n))
            Recusar(QStringLiteral("o valor \"%3\" da célula na linha %1, coluna %2 não é um número"), v);
        m_saida.Formatado(m_linha, m_coluna, n, m_formato, m_sistema);
        break;
    }
    case TTipo::Compartilhado: {
        std::uint64_t i = 0;
        if (!LerInteiro(v, i) || i >= m_textos.Quantos())
            Recusar(QStringLiteral("a célula na linha %1, coluna %2 indica o texto compartilhado \"%3\", que a pasta "
                                   "de trabalho não tem"),
                    v);
        m_saida.Texto(m_linha, m_coluna, m_textos[std::size_t(i)]);
        break;
    }
    case TTipo::Texto:
    case TTipo::Rico: m_saida.Texto(m_linha, m_coluna, v); break;
    case TTipo::Logico: {
        const std::string_view b = SemEspacos(v);
        if (b != "0" && b != "1" && b != "true" && b != "false")
            Recusar(QStringLiteral("o valor \"%3\" da célula na linha %1, coluna %2 não é um valor lógico"), v);
        m_saida.Numero(m_linha, m_coluna, b == "1" || b == "true" ? 1.0 : 0.0);
        break;
    }
    case TTipo::Erro: break;
    case TTipo::Data: {
        double serial = 0;
        bool soHora = false;
        if (!DataIso(v, serial, true, &soHora))
            Recusar(QStringLiteral("o valor \"%3\" da célula na linha %1, coluna %2 não é uma data"), v);
        if (soHora)
            m_saida.Hora(m_linha, m_coluna, serial);
        else
            m_saida.Numero(m_linha, m_coluna, serial, true);
        break;
    }
    }
}

void TFolha::Ler(const TPacoteLido& pacote, const std::string& parte)
{
    TXmlParte xml(pacote, parte);
    // Where the reader stands: depth 1 the worksheet, 2 <sheetData>, 3 a
    // row, 4 a cell, 5 a cell's <v> or <is> (whose text elements go deeper).
    enum TLugar { EmNada, EmDados, EmLinha, EmCelula, EmValor, EmRico };
    TLugar lugar = EmNada;
    int profundidade = 0;
    for (QXmlStreamReader::TokenType t; (t = xml.Proximo()) != QXmlStreamReader::EndDocument;) {
        const QXmlStreamReader& x = xml.Xml();
        switch (t) {
        case QXmlStreamReader::StartElement:
            ++profundidade;
            if (profundidade == 1) {
                if (!E(x, QLatin1StringView("worksheet")))
                    Falhar(QStringLiteral("a parte \"%1\", da primeira planilha, não é uma planilha").arg(xml.Nome()));
            } else if (lugar == EmRico) {
                m_rico.Abrir(x);
            } else if (profundidade == 2 && E(x, QLatin1StringView("sheetData"))) {
                lugar = EmDados;
            } else if (profundidade == 3 && lugar == EmDados && E(x, QLatin1StringView("row"))) {
                lugar = EmLinha;
                IniciarLinha(x);
            } else if (profundidade == 4 && lugar == EmLinha && E(x, QLatin1StringView("c"))) {
                lugar = EmCelula;
                IniciarCelula(x);
            } else if (profundidade == 5 && lugar == EmCelula && m_tipo != TTipo::Rico &&
                       E(x, QLatin1StringView("v"))) {
                lugar = EmValor;
                m_temValor = true;
                m_valor.clear();
            } else if (profundidade == 5 && lugar == EmCelula && m_tipo == TTipo::Rico &&
                       E(x, QLatin1StringView("is"))) {
                lugar = EmRico;
                m_temValor = true;
                m_valor.clear();
                m_rico.Iniciar();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (lugar == EmRico && profundidade > 5) {
                m_rico.Fechar();
            } else if (profundidade == 5 && (lugar == EmValor || lugar == EmRico)) {
                if (lugar == EmValor && m_tipo == TTipo::Texto)
                    m_escapes.Terminar([this](QStringView d) { Acrescentar(m_valor, 0, d); });
                lugar = EmCelula;
            } else if (profundidade == 4 && lugar == EmCelula) {
                lugar = EmLinha;
                Valor();
            } else if (profundidade == 3 && lugar == EmLinha) {
                lugar = EmDados;
                m_linhaAnterior = m_linha ? m_linha : m_linhaAnterior + 1;
            } else if (profundidade == 2 && lugar == EmDados) {
                lugar = EmNada;
            }
            --profundidade;
            break;
        case QXmlStreamReader::Characters:
            if (lugar == EmValor && m_tipo == TTipo::Texto)
                m_escapes.Caracteres(x.text(), [this](QStringView d) { Acrescentar(m_valor, 0, d); });
            else if (lugar == EmValor)
                Acrescentar(m_valor, 0, x.text());
            else if (lugar == EmRico)
                m_rico.Caracteres(x.text());
            break;
        default: break;
        }
    }
}

}  // namespace

void LerXlsx(int descritor, TSaidaCelulas& saida)
{
    const TPacoteLido pacote(descritor);
    const TPartesDoLivro partes = PartesDoLivro(pacote);
    if (!pacote.Tem(partes.folha))
        Falhar(QStringLiteral("falta no pacote a parte \"%1\", da primeira planilha")
                   .arg(QString::fromStdString(partes.folha)));
    TTextosCompartilhados textos;
    if (!partes.textos.empty())
        textos.Ler(pacote, partes.textos);
    std::vector<TFormatoNumerico> datas;
    if (!partes.estilos.empty())
        datas = LerFormatosDeData(pacote, partes.estilos);
    const TSistemaDeDatas sistema = partes.data1904 ? TSistemaDeDatas::De1904
                                    : EscritoPeloLibreOffice(pacote, partes.propriedades)
                                        ? TSistemaDeDatas::De1900Linear
                                        : TSistemaDeDatas::De1900;
    TFolha(saida, textos, datas, sistema).Ler(pacote, partes.folha);
}

}  // namespace leitor_planilha
