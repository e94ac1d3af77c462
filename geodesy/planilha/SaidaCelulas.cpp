#include "SaidaCelulas.h"

#include "merrowin/Texto.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QStringConverter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace leitor_planilha {

namespace qp = quadros_planilha;

void Falhar(const QString& motivo) { throw TErroLeitura(motivo.toStdString()); }

void TSaidaCelulas::TextoLongoDemais(std::int64_t linha, std::int64_t coluna)
{
    Falhar(QStringLiteral("o texto da célula na linha %1, coluna %2 é longo demais").arg(linha).arg(coluna));
}

void TSaidaCelulas::Conferir(std::int64_t linha, std::int64_t coluna)
{
    if (linha < 1 || coluna < 1 || linha > qp::MaximoLinhas || coluna > qp::MaximoColunas)
        Falhar(QStringLiteral("a célula na linha %1, coluna %2 fica fora dos limites de uma planilha (%3 linhas, %4 "
                              "colunas)")
                   .arg(linha)
                   .arg(coluna)
                   .arg(qp::MaximoLinhas)
                   .arg(qp::MaximoColunas));
    if (linha < m_linha || (linha == m_linha && coluna <= m_coluna))
        Falhar(QStringLiteral("as células da linha %1 estão fora de ordem no arquivo").arg(linha));
    if (++m_celulas > qp::MaximoCelulas)
        Falhar(qp::TextoCelulasDemais());
    m_linha = linha;
    m_coluna = coluna;
    m_ultimaLinhaUsada = std::uint32_t(linha);
    m_ultimaColunaUsada = std::max(m_ultimaColunaUsada, std::uint32_t(coluna));
}

void TSaidaCelulas::Numero(std::int64_t linha, std::int64_t coluna, double valor, bool data)
{
    if (!std::isfinite(valor))
        return;
    Conferir(linha, coluna);
    m_destino(std::uint32_t(linha), std::uint32_t(coluna), data ? qp::TTipoValor::Data : qp::TTipoValor::Numero, valor,
              {});
}

void TSaidaCelulas::Hora(std::int64_t linha, std::int64_t coluna, double fracao)
{
    if (!std::isfinite(fracao))
        return;
    // A fraction that rounds to the next midnight is midnight.
    if (!(fracao >= 0) || std::llround(fracao * 86400000.0) >= 86400000)
        fracao = 0.0;
    Conferir(linha, coluna);
    m_destino(std::uint32_t(linha), std::uint32_t(coluna), qp::TTipoValor::Hora, fracao, {});
}

void TSaidaCelulas::Formatado(std::int64_t linha, std::int64_t coluna, double armazenado,
                              const TFormatoNumerico& formato, TSistemaDeDatas sistema)
{
    switch (formato.Tipo(armazenado)) {
    case TTipoFormato::Numero:
    case TTipoFormato::Duracao: Numero(linha, coluna, armazenado); return;
    case TTipoFormato::Hora:
        // Only a number within the origin's day is a time of day alone; the
        // format hides the day of any other, it does not remove it.
        if (armazenado >= 0 && armazenado < 1) {
            Hora(linha, coluna, armazenado);
            return;
        }
        [[fallthrough]];
    case TTipoFormato::Data: Numero(linha, coluna, SerialDoArquivo(armazenado, sistema), true); return;
    }
}

void TSaidaCelulas::Texto(std::int64_t linha, std::int64_t coluna, std::string_view t)
{
    if (t.empty())
        return;
    if (t.size() > qp::MaximoTextoCelula)
        TextoLongoDemais(linha, coluna);
    Conferir(linha, coluna);
    QByteArray valido;
    if (!std::all_of(t.begin(), t.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0x80) == 0; })) {
        valido = QString::fromUtf8(t.data(), qsizetype(t.size())).toUtf8();
        if (valido.size() > qsizetype(qp::MaximoTextoCelula))
            TextoLongoDemais(linha, coluna);
        t = std::string_view(valido.constData(), std::size_t(valido.size()));
    }
    m_textoTotal += std::int64_t(t.size());
    if (m_textoTotal > qp::MaximoTextoTotal)
        Falhar(qp::TextoTextoDemais());
    m_destino(std::uint32_t(linha), std::uint32_t(coluna), qp::TTipoValor::Texto, 0.0, t);
}

// A number as the format writes it (xsd:double: "12", "-0.25", "1.5E-3",
// "INF", "NaN"); false when the text is none. Non-finite values are read as
// such (and dropped as empty cells by the output).
bool NumeroXsd(std::string_view t, double& v)
{
    constexpr std::string_view Espacos = " \t\r\n";
    const std::size_t inicio = t.find_first_not_of(Espacos);
    t = inicio == std::string_view::npos ? std::string_view() : t.substr(inicio, t.find_last_not_of(Espacos) - inicio + 1);
    if (t.empty() || t.size() > 1024)
        return false;
    if (t == "INF" || t == "+INF" || t == "-INF" || t == "NaN") {
        v = t == "NaN" ? std::numeric_limits<double>::quiet_NaN()
                       : std::copysign(std::numeric_limits<double>::infinity(), t[0] == '-' ? -1.0 : 1.0);
        return true;
    }
    if (t[0] == '+') {
        t.remove_prefix(1);
        if (t.empty() || t[0] == '+' || t[0] == '-')
            return false;
    }
    if (t.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return false;
    const char* fim = t.data() + t.size();
    const auto r = std::from_chars(t.data(), fim, v);
    if (r.ptr != fim)
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Past a double's range: as close as a double comes (infinite or 0).
        long double longo = 0;
        const auto rl = std::from_chars(t.data(), fim, longo);
        if (rl.ec != std::errc() || rl.ptr != fim)
            return false;
        v = double(longo);
        return true;
    }
    return r.ec == std::errc();
}

namespace {

// Exactly `n` digits at `t[i]` onwards (`minimo` to `maximo` with a range), as a number.
bool Digitos(std::string_view t, std::size_t& i, std::int64_t& valor, std::size_t minimo, std::size_t maximo)
{
    const std::size_t inicio = i;
    valor = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - inicio < maximo)
        valor = valor * 10 + (t[i++] - '0');
    return i - inicio >= minimo && !(i < t.size() && t[i] >= '0' && t[i] <= '9');
}

// "hh:mm:ss" with a fraction of a second after a point, or "hh:mm" when
// the seconds may be left out, in milliseconds from midnight (24:00:00 is
// the day's end, 86,400,000).
bool Hora(std::string_view t, std::size_t& i, bool semSegundos, std::int64_t& ms)
{
    std::int64_t hora = 0, minuto = 0, segundo = 0;
    if (!Digitos(t, i, hora, 2, 2) || i >= t.size() || t[i++] != ':' || !Digitos(t, i, minuto, 2, 2))
        return false;
    double fracao = 0;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!Digitos(t, i, segundo, 2, 2))
            return false;
        if (i < t.size() && t[i] == '.') {
            const std::size_t inicio = ++i;
            for (double escala = 0.1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, escala /= 10)
                fracao += (t[i] - '0') * escala;
            if (i == inicio)
                return false;
        }
    } else if (!semSegundos) {
        return false;
    }
    if (hora > 24 || minuto > 59 || segundo > 59 || (hora == 24 && (minuto + segundo + fracao) > 0))
        return false;
    ms = ((hora * 60 + minuto) * 60 + segundo) * 1000 + std::llround(fracao * 1000);
    return true;
}

}  // namespace

bool DataIso(std::string_view t, double& serial, bool iso8601, bool* soHora)
{
    constexpr std::string_view Espacos = " \t\r\n";
    const std::size_t a = t.find_first_not_of(Espacos);
    t = a == std::string_view::npos ? std::string_view() : t.substr(a, t.find_last_not_of(Espacos) - a + 1);
    std::size_t i = 0;
    QDate data(1899, 12, 30);  // a time alone is a time of the origin's day
    std::int64_t ms = 0;
    const bool horaSozinha = iso8601 && (t.find(':') < t.find('-') || (!t.empty() && t[0] == 'T'));
    if (horaSozinha) {
        if (t[0] == 'T')
            ++i;
        if (!Hora(t, i, true, ms))
            return false;
    } else {
        const bool negativo = !t.empty() && t[0] == '-';
        i = negativo ? 1 : 0;
        std::int64_t ano = 0, mes = 0, dia = 0;
        if (!Digitos(t, i, ano, 4, 9) || i >= t.size() || t[i++] != '-' || !Digitos(t, i, mes, 2, 2) ||
            i >= t.size() || t[i++] != '-' || !Digitos(t, i, dia, 2, 2))
            return false;
        data = QDate(int(negativo ? -ano : ano), int(mes), int(dia));
        if (!data.isValid())
            return false;
        if (i < t.size() && t[i] == 'T' && !Hora(t, ++i, iso8601, ms))
            return false;
    }
    // A time zone ("Z", "+03:00", "-02:00"): the time is taken as written.
    if (i < t.size() && t[i] == 'Z') {
        ++i;
    } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
        std::int64_t zh = 0, zm = 0;
        if (!Digitos(t, i, zh, 2, 2) || i >= t.size() || t[i++] != ':' || !Digitos(t, i, zm, 2, 2) || zh > 14 ||
            zm > 59)
            return false;
    }
    if (i != t.size())
        return false;
    // 24:00:00, or a fraction that rounds up to it, is the next midnight.
    if (ms >= 86400000) {
        data = data.addDays(1);
        ms -= 86400000;
    }
    serial = DataHoraParaSerialLinear(QDateTime(data, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC));
    if (soHora)
        *soHora = horaSozinha && serial < 1;
    return true;
}

namespace {

// The bytes of a part on their way to the stream reader, looked at by a
// lexer of XML's markup that knows just enough to bound what the stream
// reader would keep or walk: the length of every piece of text or markup,
// the nesting, the attributes of an element and the namespace declarations
// in force (the stream reader compares each attribute with every other one
// of its element, and looks each prefix up through every declaration in
// force), and, over all the parts of a package it reads, the elements, the
// attributes, the pairs of attributes of one element, the references and
// the namespace declarations, which the stream reader pays for one by one. Parts in UTF-16 are looked at a
// character at a time; a part in any other encoding is refused before the
// stream reader decodes it, so the lexer always sees the characters the
// stream reader reads.
class TLimitesXml : public QIODevice {
public:
    static constexpr std::int64_t MaximoTrecho = std::int64_t(8) << 20;  // bytes
    static constexpr int MaximoProfundidade = 256;
    static constexpr int MaximoAtributos = 64;
    static constexpr int MaximoNamespaces = 128;
    // The budgets of a package, from the cell cap. A sheet at the cap in the
    // most verbose form office suites write takes less than half of each:
    // an .ods cell and its paragraph are 2 elements and 4 attributes
    // (6 pairs), an .xlsx cell of inline text 3 elements and 2 attributes,
    // an .xlsx cell of a shared text 2 elements in the sheet and 2 in the
    // shared strings.
    static constexpr std::int64_t MaximoElementos = 6 * qp::MaximoCelulas;
    static constexpr std::int64_t MaximoAtributosPacote = 8 * qp::MaximoCelulas;
    static constexpr std::int64_t MaximoParesDeAtributos = 32 * qp::MaximoCelulas;
    // Entity and character references ("&amp;", "&#10;"), in texts and
    // attribute values: each costs the stream reader as much as a short
    // element. Office suites write them for the quotes of formulas, say.
    static constexpr std::int64_t MaximoReferencias = 8 * qp::MaximoCelulas;
    // Office suites declare the namespaces of a part on its root element, and
    // a few more on the elements of their extensions.
    static constexpr std::int64_t MaximoDeclaracoes = 1024;
    // The XML declaration at the start of a part, in characters.
    static constexpr std::size_t MaximoDeclaracaoXml = 1024;

    TLimitesXml(QIODevice& origem, const QString& nome, TPacoteLido::TGastoXml& gasto)
        : m_origem(origem), m_parte(nome), m_gasto(gasto)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return !m_erro.isEmpty() || m_origem.atEnd(); }
    const QString& Erro() const { return m_erro; }

protected:
    qint64 readData(char* destino, qint64 maximo) override
    {
        if (!m_erro.isEmpty())
            return -1;
        const qint64 n = m_origem.read(destino, maximo);
        if (n > 0)
            Examinar(reinterpret_cast<const unsigned char*>(destino), std::size_t(n));
        return m_erro.isEmpty() ? n : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class TEstado : unsigned char {
        Texto,
        Menor,       // after '<'
        Marca,       // a start or end tag, outside quotes
        Aspas,       // an attribute value
        Exclamacao,  // after "<!"
        ComentarioInicio,
        Comentario,
        CData,
        Instrucao,    // "<?...?>"
        Declaracao,   // "<!DOCTYPE ...>" and the like
    };

    void Recusar(const QString& motivo)
    {
        if (m_erro.isEmpty())
            m_erro = QStringLiteral("a parte \"%1\" %2").arg(m_parte, motivo);
    }

    void Examinar(const unsigned char* p, std::size_t n)
    {
        if (m_largura == 0) {
            // The first bytes are kept until the encoding is known.
            m_inicio.insert(m_inicio.end(), p, p + n);
            if (!Inicio())
                return;
            const std::vector<unsigned char> inicio = std::move(m_inicio);
            m_inicio.clear();
            if (m_erro.isEmpty())
                Unidades(inicio.data(), inicio.size());
            return;
        }
        Unidades(p, n);
    }

    // The encoding of the part as the stream reader takes it: from the
    // first four bytes by the stream reader's own rule (a byte order mark, or
    // the "<" the part starts with, in UTF-16 or UTF-32; UTF-8 otherwise),
    // then from the XML declaration, whose encoding must be that one:
    // "UTF-8" in UTF-8, "UTF-16" in UTF-16 with a byte order mark (the order
    // of a part without one is the stream reader's guess), "UTF-16LE" and
    // "UTF-16BE" in UTF-16 of that order (names as the toolkit reads them:
    // without regard to case, "-" and "_"). Any other encoding is refused.
    // False while more bytes are needed.
    bool Inicio()
    {
        if (m_inicio.size() < 4)
            return false;
        const unsigned char* b = m_inicio.data();
        using C = QStringConverter;
        const std::optional<C::Encoding> lida =
            C::encodingForData(QByteArrayView(reinterpret_cast<const char*>(b), 4), u'<');
        m_largura = 1;
        std::size_t bom = 0;
        if (lida == C::Utf32LE || lida == C::Utf32BE) {
            Recusar(QStringLiteral("não está em UTF-8 nem em UTF-16 (começa como UTF-32)"));
            return true;
        }
        if (lida == C::Utf16LE || lida == C::Utf16BE) {
            m_largura = 2;
            m_grande = lida == C::Utf16BE;
            bom = (m_grande ? b[0] == 0xFE && b[1] == 0xFF : b[0] == 0xFF && b[1] == 0xFE) ? 2 : 0;
        } else if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            bom = 3;
        }
        // The characters after the byte order mark, as ASCII (others as
        // DEL), up to the end of the declaration.
        std::string t;
        for (std::size_t i = bom; i + std::size_t(m_largura) <= m_inicio.size() && t.size() <= MaximoDeclaracaoXml;
             i += std::size_t(m_largura)) {
            const unsigned u = m_largura == 1 ? b[i]
                               : m_grande     ? unsigned(b[i]) << 8 | b[i + 1]
                                              : unsigned(b[i + 1]) << 8 | b[i];
            t += u < 0x80 ? char(u) : '\x7F';
            if (t.size() > 6 && t.compare(t.size() - 2, 2, "?>") == 0)
                break;
        }
        constexpr std::string_view Xml = "<?xml";
        const std::size_t visto = std::min(t.size(), Xml.size());
        if (t.compare(0, visto, Xml.substr(0, visto)) != 0)
            return true;  // no declaration
        if (t.size() <= Xml.size())
            return false;
        if (!Espaco(static_cast<unsigned char>(t[Xml.size()])))
            return true;  // a processing instruction, such as <?xml-stylesheet
        if (t.size() < Xml.size() + 3 || t.compare(t.size() - 2, 2, "?>") != 0) {
            if (t.size() <= MaximoDeclaracaoXml)
                return false;
            Recusar(QStringLiteral("tem uma declaração XML de mais de %1 caracteres").arg(MaximoDeclaracaoXml));
            return true;
        }
        Declaracao(std::string_view(t).substr(Xml.size(), t.size() - Xml.size() - 2), bom != 0);
        return true;
    }

    // The pseudo-attributes of the XML declaration (version, encoding,
    // standalone): the encoding must be the one the part's bytes start in.
    void Declaracao(std::string_view d, bool bom)
    {
        std::string_view codificacao;
        bool declarada = false;
        std::size_t i = 0;
        auto pular = [&] {
            while (i < d.size() && Espaco(static_cast<unsigned char>(d[i])))
                ++i;
        };
        for (pular(); i < d.size(); pular()) {
            const std::size_t inicio = i;
            while (i < d.size() && d[i] != '=' && !Espaco(static_cast<unsigned char>(d[i])))
                ++i;
            const std::string_view nome = d.substr(inicio, i - inicio);
            pular();
            if (i >= d.size() || d[i] != '=')
                return Recusar(QStringLiteral("tem uma declaração XML inválida"));
            ++i;
            pular();
            const std::size_t fim =
                i < d.size() && (d[i] == '"' || d[i] == '\'') ? d.find(d[i], i + 1) : std::string_view::npos;
            if (fim == std::string_view::npos)
                return Recusar(QStringLiteral("tem uma declaração XML inválida"));
            if (nome == "encoding") {
                codificacao = d.substr(i + 1, fim - i - 1);
                declarada = true;
            }
            i = fim + 1;
        }
        if (!declarada)
            return;
        using C = QStringConverter;
        const QString citada = QString::fromLatin1(codificacao.substr(0, 40)).replace(QChar(0x7F), QChar(0xFFFD));
        const std::optional<C::Encoding> e = C::encodingForName(std::string(codificacao).c_str());
        if (e != C::Utf8 && e != C::Utf16 && e != C::Utf16LE && e != C::Utf16BE)
            return Recusar(QStringLiteral("declara a codificação \"%1\", e as partes de uma planilha estão em UTF-8 "
                                          "ou em UTF-16")
                               .arg(citada));
        const bool confere = m_largura == 1 ? e == C::Utf8
                                            : (e == C::Utf16 && bom) || (e == C::Utf16LE && !m_grande) ||
                                                  (e == C::Utf16BE && m_grande);
        if (confere)
            return;
        const QString comeco =
            m_largura == 1
                ? (bom ? QStringLiteral("UTF-8 com marca de ordem dos bytes") : QStringLiteral("UTF-8"))
                : (m_grande ? QStringLiteral("UTF-16 big-endian") : QStringLiteral("UTF-16 little-endian")) +
                      (bom ? QString() : QStringLiteral(" sem marca de ordem dos bytes"));
        Recusar(QStringLiteral("declara a codificação \"%1\", mas seus bytes começam em %2").arg(citada, comeco));
    }

    void Unidades(const unsigned char* p, std::size_t n)
    {
        if (m_largura == 1) {
            // Text, attribute values and tags, nearly all of a part, a run
            // at a time; the rest a byte at a time.
            std::size_t i = 0;
            while (i < n && m_erro.isEmpty()) {
                if (m_estado == TEstado::Texto || m_estado == TEstado::Aspas) {
                    const char fim = m_estado == TEstado::Texto ? '<' : char(m_aspas);
                    const void* achado = std::memchr(p + i, fim, n - i);
                    const std::size_t j = achado ? std::size_t(static_cast<const unsigned char*>(achado) - p) : n;
                    Contar(std::int64_t(j - i));
                    Referencias(std::count(p + i, p + j, '&'));
                    i = j;
                    if (!achado)
                        return;
                    Caractere(p[i++]);
                } else if (m_estado == TEstado::Marca) {
                    const std::size_t inicio = i;
                    while (i < n && m_estado == TEstado::Marca && Marca(p[i]))
                        ++i;
                    Contar(std::int64_t(i - inicio));
                    if (i < n && m_estado == TEstado::Marca)
                        Caractere(p[i++]);
                } else {
                    Caractere(p[i++]);
                }
            }
            return;
        }
        for (std::size_t i = 0; i < n && m_erro.isEmpty(); ++i) {
            m_unidade[m_bytes++] = p[i];
            if (m_bytes < m_largura)
                continue;
            m_bytes = 0;
            const char32_t u = m_grande ? char32_t(m_unidade[0]) << 8 | m_unidade[1]
                                        : char32_t(m_unidade[1]) << 8 | m_unidade[0];
            // Only the characters of XML's markup matter.
            Caractere(u < 0x80 ? static_cast<unsigned char>(u) : static_cast<unsigned char>('x'));
        }
    }

    // Counts characters (bytes in UTF-8): what the stream reader keeps.
    void Contar(std::int64_t n)
    {
        m_trecho += n;
        if (m_trecho > MaximoTrecho)
            Recusar(QStringLiteral("tem um texto ou uma marcação XML de mais de %1 MiB").arg(MaximoTrecho >> 20));
    }

    void Referencias(std::int64_t n)
    {
        if ((m_gasto.referencias += n) > MaximoReferencias)
            Recusar(QStringLiteral("leva a pasta de trabalho a mais de %1 referências XML a entidades ou caracteres")
                        .arg(MaximoReferencias));
    }

    static bool Espaco(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // A character of a tag that neither ends it nor opens a quote; false
    // for those two, which are left to Caractere.
    bool Marca(unsigned char c)
    {
        if (c == '>' || c == '"' || c == '\'') {
            return false;
        } else if (c == '=') {
            Atributo();
            m_ultimo = c;
        } else if (Espaco(c)) {
            m_nomeFechado = true;
        } else {
            Nome(c);
            m_ultimo = c;
        }
        return true;
    }

    void Caractere(unsigned char c)
    {
        if (m_estado == TEstado::Texto && c == '<') {
            // The "<" that ends a text is no part of it: it opens markup.
            m_trecho = 1;
            m_estado = TEstado::Menor;
            return;
        }
        Contar(1);
        if (c == '&' && (m_estado == TEstado::Texto || m_estado == TEstado::Aspas))
            Referencias(1);
        switch (m_estado) {
        case TEstado::Texto:
            break;
        case TEstado::Menor:
            m_cauda = 0;
            // An element, a comment, a CDATA section, an instruction: each is
            // a token the stream reader pays for. An end tag closes one.
            if (c != '/' && ++m_gasto.elementos > MaximoElementos)
                Recusar(QStringLiteral("leva a pasta de trabalho a mais de %1 elementos XML (com os comentários e as "
                                       "instruções de processamento)")
                            .arg(MaximoElementos));
            if (c == '!') {
                m_estado = TEstado::Exclamacao;
            } else if (c == '?') {
                m_estado = TEstado::Instrucao;
            } else {
                m_estado = TEstado::Marca;
                m_fechamento = c == '/';
                m_atributos = m_namespacesMarca = 0;
                m_tamanhoNome = 0;
                m_nomeFechado = false;
                m_ultimo = c;
                if (!m_fechamento)
                    Nome(c);
            }
            break;
        case TEstado::Marca:
            if (c == '>') {
                FimDaMarca();
            } else if (c == '"' || c == '\'') {
                m_aspas = c;
                m_ultimo = c;
                m_estado = TEstado::Aspas;
            } else {
                Marca(c);
            }
            break;
        case TEstado::Aspas:
            if (c == m_aspas) {
                m_estado = TEstado::Marca;
                m_nomeFechado = true;
            }
            break;
        case TEstado::Exclamacao:
            if (c == '-') {
                m_estado = TEstado::ComentarioInicio;
            } else if (c == '[') {
                m_estado = TEstado::CData;
            } else {
                m_estado = TEstado::Declaracao;
                m_aspas = 0;
                m_colchetes = 0;
                Declaracao(c);
            }
            break;
        case TEstado::ComentarioInicio:
            m_estado = TEstado::Comentario;
            m_cauda = 0;
            break;
        case TEstado::Comentario:
            Terminar(c, '-');
            break;
        case TEstado::CData:
            Terminar(c, ']');
            break;
        case TEstado::Instrucao:
            if (c == '>' && m_cauda == '?')
                Voltar();
            m_cauda = c;
            break;
        case TEstado::Declaracao:
            Declaracao(c);
            break;
        }
    }

    void Declaracao(unsigned char c)
    {
        if (m_aspas) {
            if (c == m_aspas)
                m_aspas = 0;
        } else if (c == '"' || c == '\'') {
            m_aspas = c;
        } else if (c == '[') {
            ++m_colchetes;
        } else if (c == ']') {
            --m_colchetes;
        } else if (c == '>' && m_colchetes <= 0) {
            Voltar();
        }
    }

    // A comment ends at "-->", a CDATA section at "]]>".
    void Terminar(unsigned char c, unsigned char par)
    {
        if (c == '>' && m_cauda == 2)
            Voltar();
        else
            m_cauda = c == par ? std::min(m_cauda + 1, 2) : 0;
    }

    void Voltar()
    {
        m_estado = TEstado::Texto;
        m_trecho = 0;
    }

    // The first bytes of the name being read in a tag (enough to tell a
    // namespace declaration).
    void Nome(unsigned char c)
    {
        if (m_nomeFechado) {
            m_tamanhoNome = 0;
            m_nomeFechado = false;
        }
        if (m_tamanhoNome < int(sizeof m_nome))
            m_nome[m_tamanhoNome] = char(c);
        m_tamanhoNome = std::min(m_tamanhoNome + 1, int(sizeof m_nome) + 1);
    }

    void Atributo()
    {
        const bool declaracao = (m_tamanhoNome == 5 && std::memcmp(m_nome, "xmlns", 5) == 0) ||
                                (m_tamanhoNome >= 6 && std::memcmp(m_nome, "xmlns:", 6) == 0);
        if (declaracao) {
            // Those in force are counted first: a tag of many declarations
            // passes that limit before the package's.
            if (m_namespaces + ++m_namespacesMarca > MaximoNamespaces)
                Recusar(QStringLiteral("declara mais de %1 espaços de nomes XML").arg(MaximoNamespaces));
            else if (++m_gasto.declaracoes > MaximoDeclaracoes)
                Recusar(QStringLiteral("leva a pasta de trabalho a mais de %1 declarações de espaços de nomes XML")
                            .arg(MaximoDeclaracoes));
        } else if (++m_atributos > MaximoAtributos) {
            Recusar(QStringLiteral("tem um elemento XML com mais de %1 atributos").arg(MaximoAtributos));
        } else if (++m_gasto.atributos > MaximoAtributosPacote) {
            Recusar(QStringLiteral("leva a pasta de trabalho a mais de %1 atributos XML").arg(MaximoAtributosPacote));
        } else if ((m_gasto.pares += m_atributos - 1) > MaximoParesDeAtributos) {
            Recusar(QStringLiteral("leva a pasta de trabalho a mais de %1 pares de atributos de um mesmo elemento XML "
                                   "(elementos de atributos demais)")
                        .arg(MaximoParesDeAtributos));
        }
        m_tamanhoNome = 0;
        m_nomeFechado = false;
    }

    void FimDaMarca()
    {
        if (m_fechamento) {
            if (!m_namespacesPorNivel.empty()) {
                m_namespaces -= m_namespacesPorNivel.back();
                m_namespacesPorNivel.pop_back();
            }
        } else {
            // The declarations in force were counted as they came (Atributo).
            if (m_ultimo != '/') {
                if (int(m_namespacesPorNivel.size()) >= MaximoProfundidade)
                    Recusar(QStringLiteral("tem elementos XML aninhados em mais de %1 níveis").arg(MaximoProfundidade));
                m_namespacesPorNivel.push_back(m_namespacesMarca);
                m_namespaces += m_namespacesMarca;
            }
        }
        Voltar();
    }

    QIODevice& m_origem;
    QString m_parte;
    TPacoteLido::TGastoXml& m_gasto;
    QString m_erro;
    std::vector<unsigned char> m_inicio;
    int m_largura = 0;  // bytes a character: 1 (UTF-8) or 2 (UTF-16); 0 while not known
    bool m_grande = false;
    unsigned char m_unidade[2] = {};
    int m_bytes = 0;
    TEstado m_estado = TEstado::Texto;
    std::int64_t m_trecho = 0;
    unsigned char m_aspas = 0, m_ultimo = 0;
    int m_cauda = 0, m_colchetes = 0;
    bool m_fechamento = false;
    int m_atributos = 0, m_namespacesMarca = 0;
    char m_nome[6] = {};
    int m_tamanhoNome = 0;
    bool m_nomeFechado = false;
    int m_namespaces = 0;
    std::vector<int> m_namespacesPorNivel;
};

}  // namespace

TXmlParte::TXmlParte(const TPacoteLido& pacote, std::string_view parte)
    : m_nome(QString::fromUtf8(parte.data(), qsizetype(parte.size()))), m_dispositivo(pacote.Abrir(parte)),
      m_limites(std::make_unique<TLimitesXml>(*m_dispositivo, m_nome, pacote.GastoXml()))
{
    m_xml.setDevice(m_limites.get());
    m_xml.setNamespaceProcessing(true);
}

TXmlParte::~TXmlParte() = default;

// Why the part could not be given whole (empty when it could).
QString TXmlParte::Erro() const
{
    const QString erroParte = TPacoteLido::Erro(*m_dispositivo);
    return erroParte.isEmpty() ? static_cast<const TLimitesXml&>(*m_limites).Erro() : erroParte;
}

void TXmlParte::ConferirResto()
{
    char resto[1 << 16];
    while (m_dispositivo->read(resto, sizeof resto) > 0) {
    }
    const QString erro = Erro();
    if (!erro.isEmpty())
        Falhar(erro);
}

QXmlStreamReader::TokenType TXmlParte::Proximo()
{
    const QXmlStreamReader::TokenType t = m_xml.readNext();
    if (t == QXmlStreamReader::DTD)
        Falhar(QStringLiteral("a parte \"%1\" declara um tipo de documento (DTD), o que uma planilha não tem")
                   .arg(m_nome));
    if (t == QXmlStreamReader::EndDocument)
        ConferirResto();
    if (t != QXmlStreamReader::Invalid)
        return t;
    const QString erro = Erro();
    if (!erro.isEmpty())
        Falhar(erro);
    Falhar(QStringLiteral("o XML da parte \"%1\" é inválido na linha %2, coluna %3")
               .arg(m_nome, QString::number(m_xml.lineNumber()), QString::number(m_xml.columnNumber())));
}

}  // namespace leitor_planilha
