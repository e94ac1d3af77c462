#include "LeitorPlanilha.h"
#include "PacoteZip.h"
#include "merrowin/Texto.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>
#include <freexl.h>
#include <ixion/address.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/sax_ns_parser.hpp>
#include <orcus/xml_namespace.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>

namespace leitor_planilha {

namespace {

namespace ss = orcus::spreadsheet;
namespace qp = quadros_planilha;
using qp::TTipoValor;

[[noreturn]] void Falhar(const QString& motivo) { throw TErroLeitura(motivo.toStdString()); }

void VerificarTamanho(std::int64_t linhas, std::int64_t colunas)
{
    if (linhas * colunas > qp::MaximoCelulas)
        Falhar(qp::TextoAreaGrandeDemais(linhas, colunas));
}

// The package in memory with the zip64 values in its classic end record,
// when that record holds zip64 escape values (the parser's zip reader does
// not follow the zip64 end record); empty when the file serves as it is.
std::string CopiaSemEscapesZip64(const char* caminho)
{
    QFile f(QFile::decodeName(caminho));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 tamanho = f.size();
    const qint64 inicioCauda = std::max<qint64>(0, tamanho - pacote_zip::CaudaMaxima);
    if (!f.seek(inicioCauda))
        return {};
    const QByteArray cauda = f.read(tamanho - inicioCauda);
    const auto* c = reinterpret_cast<const uchar*>(cauda.constData());
    // The last end record, the one a reader that searches from the end takes.
    qsizetype fim = cauda.size() - pacote_zip::TamanhoFim;
    while (fim >= 0 && pacote_zip::Le32(c + fim) != pacote_zip::AssinaturaFim)
        --fim;
    if (fim < 0)
        return {};
    pacote_zip::TDiretorio d;
    auto lerEm = [&](qint64 posicao, qint64 n) {
        QByteArray b;
        if (posicao + n <= tamanho && f.seek(posicao))
            b = f.read(n);
        return b;
    };
    if (!pacote_zip::LerFimDeDiretorio(c + fim, fim, lerEm, d) || !d.zip64 || d.entradas >= 0xFFFF ||
        d.tamanho >= 0xFFFFFFFFu || d.inicio >= 0xFFFFFFFFu)
        return {};
    std::string copia(std::size_t(tamanho), '\0');
    if (!f.seek(0) || f.read(copia.data(), tamanho) != tamanho)
        return {};
    auto por = [&](qint64 posicao, quint64 valor, int bytes) {
        for (int i = 0; i < bytes; ++i)
            copia[std::size_t(posicao + i)] = char((valor >> (8 * i)) & 0xFF);
    };
    const qint64 registro = inicioCauda + fim;
    por(registro + 8, d.entradas, 2);
    por(registro + 10, d.entradas, 2);
    por(registro + 12, d.tamanho, 4);
    por(registro + 16, d.inicio, 4);
    return copia;
}

// The parts of a workbook's zip package, through the parser's own zip
// reader (the zip check of the importing program has looked at it), and
// the package handed to the parser.
class TPacote {
public:
    explicit TPacote(const char* caminho) : m_caminho(caminho), m_copia(CopiaSemEscapesZip64(caminho))
    {
        if (m_copia.empty())
            m_fluxo = std::make_unique<orcus::zip_archive_stream_fd>(caminho);
        else
            m_fluxo = std::make_unique<orcus::zip_archive_stream_blob>(
                reinterpret_cast<const std::uint8_t*>(m_copia.data()), m_copia.size());
        m_zip = std::make_unique<orcus::zip_archive>(m_fluxo.get());
        m_zip->load();
    }

    bool Tem(std::string_view parte) const
    {
        for (std::size_t i = 0; i < m_zip->get_file_entry_count(); ++i)
            if (m_zip->get_file_entry_name(i) == parte)
                return true;
        return false;
    }
    // The bytes of a part followed by a NUL (the parser's XML reader looks
    // at the byte after the last one); none when the part is missing.
    std::vector<unsigned char> Ler(std::string_view parte) const
    {
        std::vector<unsigned char> b;
        if (!Tem(parte) || !m_zip->read_file_entry(parte, b))
            b.clear();
        else
            b.push_back(0);
        return b;
    }
    void Importar(orcus::iface::import_filter& filtro) const
    {
        if (m_copia.empty())
            filtro.read_file(m_caminho);
        else
            filtro.read_stream(m_copia);
    }

private:
    std::string m_caminho;
    std::string m_copia;
    std::unique_ptr<orcus::zip_archive_stream> m_fluxo;
    std::unique_ptr<orcus::zip_archive> m_zip;
};

struct TAtributoXml {
    std::string_view ns, nome;
    std::string valor;
};

// Walks the elements of an XML part (as TPacote::Ler gives it, NUL after
// its bytes) with the parser's namespace-aware reader: `abrir` gets each element (namespace, local name, attributes) as
// it opens, `fechar` as it closes.
template <typename TAbrir, typename TFechar = void (*)(std::string_view, std::string_view)>
void VarrerXml(const std::vector<unsigned char>& xml, TAbrir abrir,
               TFechar fechar = [](std::string_view, std::string_view) {})
{
    struct TManipulador : orcus::sax_ns_handler {
        TAbrir& abrir;
        TFechar& fechar;
        std::vector<TAtributoXml> atributos;

        TManipulador(TAbrir& a, TFechar& f) : abrir(a), fechar(f) {}
        static std::string_view Ns(orcus::xmlns_id_t ns) { return ns ? std::string_view(ns) : std::string_view(); }
        void attribute(std::string_view, std::string_view) {}
        void attribute(const orcus::sax_ns_parser_attribute& a)
        {
            atributos.push_back({Ns(a.ns), a.name, std::string(a.value)});
        }
        void start_element(const orcus::sax_ns_parser_element& e)
        {
            abrir(Ns(e.ns), e.name, atributos);
            atributos.clear();
        }
        void end_element(const orcus::sax_ns_parser_element& e) { fechar(Ns(e.ns), e.name); }
    };
    if (xml.size() <= 1)
        return;
    orcus::xmlns_repository repositorio;
    orcus::xmlns_context contexto = repositorio.create_context();
    TManipulador manipulador(abrir, fechar);
    orcus::sax_ns_parser<TManipulador> leitor(reinterpret_cast<const char*>(xml.data()), xml.size() - 1, contexto,
                                              manipulador);
    leitor.parse();
}

// The rows of an .ods sheet that stand for more than one
// (table:number-rows-repeated), by the row index the parser gives them. The
// parser keeps only the first of them, leaving the copies empty while the
// rows below keep their places; the copies are filled in from here.
class TRepeticoes {
public:
    void Acrescentar(std::int64_t linha, std::int64_t vezes)
    {
        // Copies past the sheet are not kept.
        vezes = std::min(vezes, std::int64_t(qp::MaximoLinhas) - linha);
        if (vezes > 1)
            m_blocos.push_back({linha, vezes});
    }
    // How many rows the row at `linha` stands for.
    std::int64_t Vezes(std::int64_t linha) const
    {
        const auto it = Bloco(linha);
        return it != m_blocos.end() && it->linha == linha ? it->vezes : 1;
    }
    // The row whose cells the row at `linha` holds.
    std::int64_t Origem(std::int64_t linha) const
    {
        const auto it = Bloco(linha);
        return it != m_blocos.end() && linha < it->linha + it->vezes ? it->linha : linha;
    }

private:
    struct TBloco {
        std::int64_t linha, vezes;
    };
    // The last block that starts at `linha` or before it.
    std::vector<TBloco>::const_iterator Bloco(std::int64_t linha) const
    {
        auto it = std::upper_bound(m_blocos.begin(), m_blocos.end(), linha,
                                   [](std::int64_t l, const TBloco& b) { return l < b.linha; });
        return it == m_blocos.begin() ? m_blocos.end() : std::prev(it);
    }

    std::vector<TBloco> m_blocos;  // in row order
};

// The repeated rows of the first table of content.xml, counted as the
// parser counts rows: every table row of that table (in row groups and
// header rows too, not in tables inside its cells) moves the next row down
// by its repeat count. False when the package has no content.xml.
bool LerRepeticoesOds(const TPacote& pacote, TRepeticoes& repeticoes)
{
    static constexpr std::string_view Tabela = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
    const std::vector<unsigned char> conteudo = pacote.Ler("content.xml");
    if (conteudo.empty())
        return false;
    int profundidade = 0, tabelas = 0;
    std::int64_t linha = 0, vezes = 1;
    auto primeira = [&] { return tabelas == 1 && profundidade == 1; };
    VarrerXml(
        conteudo,
        [&](std::string_view ns, std::string_view nome, const std::vector<TAtributoXml>& atributos) {
            if (ns != Tabela)
                return;
            if (nome == "table") {
                if (++profundidade == 1)
                    ++tabelas;
            } else if (nome == "table-row" && primeira()) {
                vezes = 1;
                for (const TAtributoXml& a : atributos)
                    if (a.ns == Tabela && a.nome == "number-rows-repeated")
                        vezes = std::max<std::int64_t>(1, QByteArray::fromStdString(a.valor).toLongLong());
            }
        },
        [&](std::string_view ns, std::string_view nome) {
            if (ns != Tabela)
                return;
            if (nome == "table") {
                --profundidade;
            } else if (nome == "table-row" && primeira() && linha < qp::MaximoLinhas) {
                repeticoes.Acrescentar(linha, vezes);
                linha += std::min<std::int64_t>(vezes, qp::MaximoLinhas);
            }
        });
    return true;
}

// The part that holds the first sheet of an .xlsx package, as the package's
// relationships name it; empty when they name none.
std::string ParteDaPrimeiraFolha(const TPacote& pacote)
{
    // A relationship's target, from the folder of the part it belongs to.
    auto resolver = [](const std::string& pasta, std::string_view alvo) {
        if (alvo.empty())
            return std::string();
        const std::string caminho = alvo[0] == '/' ? std::string(alvo.substr(1)) : pasta + std::string(alvo);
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
    };
    auto alvo = [&](const std::string& relacoes, const auto& procurada) {
        std::string achado;
        VarrerXml(
            pacote.Ler(relacoes),
            [&](std::string_view, std::string_view nome, const std::vector<TAtributoXml>& atributos) {
                if (nome != "Relationship" || !achado.empty())
                    return;
                std::string_view id, tipo, destino;
                for (const TAtributoXml& a : atributos) {
                    if (a.nome == "Id")
                        id = a.valor;
                    else if (a.nome == "Type")
                        tipo = a.valor;
                    else if (a.nome == "Target")
                        destino = a.valor;
                }
                if (procurada(id, tipo))
                    achado = destino;
            });
        return achado;
    };
    const std::string livro = resolver({}, alvo("_rels/.rels", [](std::string_view, std::string_view tipo) {
                                           return tipo.ends_with("/officeDocument");
                                       }));
    if (livro.empty())
        return {};
    std::string folha;
    VarrerXml(
        pacote.Ler(livro),
        [&](std::string_view, std::string_view nome, const std::vector<TAtributoXml>& atributos) {
            if (nome != "sheet" || !folha.empty())
                return;
            for (const TAtributoXml& a : atributos)
                if (a.nome == "id" && !a.ns.empty())
                    folha = a.valor;
        });
    if (folha.empty())
        return {};
    const std::string pasta = livro.substr(0, livro.rfind('/') + 1);
    return resolver(pasta, alvo(pasta + "_rels/" + livro.substr(pasta.size()) + ".rels",
                                [&](std::string_view id, std::string_view) { return id == folha; }));
}

// Hands a cell on: empty texts and non-finite numbers are empty cells, and a
// text that is not UTF-8 has its bad bytes replaced.
class TSaida {
public:
    explicit TSaida(const TDestino& destino) : m_destino(destino) {}

    void Numero(std::uint32_t l, std::uint32_t c, double v, bool data = false)
    {
        if (std::isfinite(v))
            m_destino(l, c, data ? TTipoValor::Data : TTipoValor::Numero, v, {});
    }
    void Texto(std::uint32_t l, std::uint32_t c, std::string_view t)
    {
        if (t.empty())
            return;
        if (t.size() > qp::MaximoTextoCelula)
            Falhar(QStringLiteral("o texto da célula na linha %1, coluna %2 é longo demais").arg(l).arg(c));
        if (std::all_of(t.begin(), t.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0x80) == 0; })) {
            m_destino(l, c, TTipoValor::Texto, 0.0, t);
            return;
        }
        const QByteArray valido = QString::fromUtf8(t.data(), qsizetype(t.size())).toUtf8();
        if (valido.size() > qsizetype(qp::MaximoTextoCelula))
            Falhar(QStringLiteral("o texto da célula na linha %1, coluna %2 é longo demais").arg(l).arg(c));
        m_destino(l, c, TTipoValor::Texto, 0.0, std::string_view(valido.constData(), std::size_t(valido.size())));
    }

private:
    const TDestino& m_destino;
};

// True when a number format code shows a date or a time: a d, m, y, h or s
// outside quoted text, bracketed parts ([Red], [$-416]) and escaped
// characters. Built-in formats have no code and are known by number.
bool FormatoDeData(size_t identificador, std::string_view codigo)
{
    if (codigo.empty())
        return (identificador >= 14 && identificador <= 22) || (identificador >= 45 && identificador <= 47) ||
               (identificador >= 27 && identificador <= 36) || (identificador >= 50 && identificador <= 58);
    bool aspas = false;
    for (size_t i = 0; i < codigo.size(); ++i) {
        const char ch = codigo[i];
        if (aspas) {
            aspas = ch != '"';
            continue;
        }
        if (ch == '[') {
            // Colours and locales are skipped; elapsed times ([h], [mm], [ss]) are times.
            const size_t fim = codigo.find(']', i);
            if (fim == std::string_view::npos)
                return false;
            const std::string_view dentro = codigo.substr(i + 1, fim - i - 1);
            if (!dentro.empty() && dentro.find_first_not_of("hHmMsS") == std::string_view::npos &&
                dentro.find_first_not_of(dentro[0]) == std::string_view::npos)
                return true;
            i = fim;
            continue;
        }
        switch (ch) {
        case '"': aspas = true; break;
        case '\\':
        case '_':
        case '*': ++i; break;
        case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
        case 'h': case 'H': case 's': case 'S':
            return true;
        default: break;
        }
    }
    return false;
}

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss" of freexl to a serial.
bool SerialDeTextoIso(const QString& t, double& serial)
{
    const QString s = t.trimmed();
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return false;
        serial = DateToSerial(d);
        return true;
    }
    if (s.size() == 8) {
        const QTime h = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        if (!h.isValid())
            return false;
        serial = h.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    const QDateTime dh = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dh.isValid())
        return false;
    serial = DateToSerial(dh.date()) + dh.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

TArea LerXls(const char* caminho, TSaida& saida)
{
    const void* h = nullptr;
    const int r = freexl_open(caminho, &h);
    struct Fechar {
        const void* h;
        ~Fechar()
        {
            if (h)
                freexl_close(h);
        }
    } fechar{h};
    if (r != FREEXL_OK || !h)
        Falhar(QStringLiteral("o arquivo não é uma pasta de trabalho do Excel 97-2003 válida"));
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        Falhar(QStringLiteral("a pasta de trabalho está protegida por senha"));
    unsigned int folhas = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &folhas) != FREEXL_OK || folhas == 0)
        Falhar(QStringLiteral("a pasta de trabalho não tem planilhas"));
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK)
        Falhar(QStringLiteral("a primeira planilha não pode ser lida"));
    unsigned int linhas = 0;
    unsigned short colunas = 0;
    if (freexl_worksheet_dimensions(h, &linhas, &colunas) != FREEXL_OK)
        Falhar(QStringLiteral("a primeira planilha não pode ser lida"));
    VerificarTamanho(linhas, colunas);
    if (linhas > qp::MaximoLinhas || colunas > qp::MaximoColunas)
        Falhar(qp::TextoAreaGrandeDemais(linhas, colunas));
    for (unsigned int l = 0; l < linhas; ++l) {
        for (unsigned short c = 0; c < colunas; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, l, c, &v) != FREEXL_OK)
                Falhar(QStringLiteral("célula ilegível na linha %1, coluna %2").arg(l + 1).arg(c + 1));
            const std::uint32_t linha = l + 1, coluna = c + 1u;
            switch (v.type) {
            case FREEXL_CELL_INT: saida.Numero(linha, coluna, v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: saida.Numero(linha, coluna, v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value)
                    saida.Texto(linha, coluna, v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const std::string_view t = v.value.text_value ? v.value.text_value : "";
                double serial = 0;
                if (SerialDeTextoIso(QString::fromUtf8(t.data(), qsizetype(t.size())), serial))
                    saida.Numero(linha, coluna, serial, true);
                else
                    saida.Texto(linha, coluna, t);
                break;
            }
            default: break;
            }
        }
    }
    return {linhas, colunas};
}

// What the parser puts into the first sheet passes through here: the used
// range it reaches and the cells it sets (a repeated row as every row it
// stands for) are checked against the cap at every cell, so a sheet too
// large is refused before it is built. The other sheets are never read
// into memory.
class TLimiteArea {
public:
    explicit TLimiteArea(const TRepeticoes& repeticoes) : m_repeticoes(repeticoes) {}

    // A cell set by the parser.
    void Celula(std::int64_t linha, std::int64_t coluna)
    {
        const std::int64_t vezes = m_repeticoes.Vezes(linha);
        Marcar(linha + vezes - 1, coluna, vezes);
    }
    void Marcar(std::int64_t linha, std::int64_t coluna, std::int64_t celulas = 1)
    {
        if (linha < 0 || coluna < 0)
            return;
        m_linhas = std::max(m_linhas, linha + 1);
        m_colunas = std::max(m_colunas, coluna + 1);
        VerificarTamanho(m_linhas, m_colunas);
        m_celulas += celulas;
        if (m_celulas > qp::MaximoCelulas)
            Falhar(qp::TextoCelulasDemais());
    }

private:
    const TRepeticoes& m_repeticoes;
    std::int64_t m_linhas = 0, m_colunas = 0, m_celulas = 0;
};

class TFormulaContada : public ss::iface::import_formula {
public:
    TFormulaContada(ss::iface::import_formula* real, TLimiteArea& limite) : m_real(real), m_limite(limite) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        m_limite.Celula(row, col);
        if (m_real)
            m_real->set_position(row, col);
    }
    void set_formula(ss::formula_grammar_t g, std::string_view f) override
    {
        if (m_real)
            m_real->set_formula(g, f);
    }
    void set_shared_formula_index(size_t i) override
    {
        if (m_real)
            m_real->set_shared_formula_index(i);
    }
    void set_result_string(std::string_view v) override
    {
        if (m_real)
            m_real->set_result_string(v);
    }
    void set_result_value(double v) override
    {
        if (m_real)
            m_real->set_result_value(v);
    }
    void set_result_bool(bool v) override
    {
        if (m_real)
            m_real->set_result_bool(v);
    }
    void set_result_empty() override
    {
        if (m_real)
            m_real->set_result_empty();
    }
    void commit() override
    {
        if (m_real)
            m_real->commit();
    }

private:
    ss::iface::import_formula* m_real;
    TLimiteArea& m_limite;
};

class TFormulaMatrizContada : public ss::iface::import_array_formula {
public:
    TFormulaMatrizContada(ss::iface::import_array_formula* real, TLimiteArea& limite)
        : m_real(real), m_limite(limite) {}
    void set_range(const ss::range_t& r) override
    {
        m_limite.Marcar(std::max(r.first.row, r.last.row), std::max(r.first.column, r.last.column),
                        (std::abs(std::int64_t(r.last.row) - r.first.row) + 1) *
                            (std::abs(std::int64_t(r.last.column) - r.first.column) + 1));
        if (m_real)
            m_real->set_range(r);
    }
    void set_formula(ss::formula_grammar_t g, std::string_view f) override
    {
        if (m_real)
            m_real->set_formula(g, f);
    }
    void set_result_string(ss::row_t r, ss::col_t c, std::string_view v) override
    {
        if (m_real)
            m_real->set_result_string(r, c, v);
    }
    void set_result_value(ss::row_t r, ss::col_t c, double v) override
    {
        if (m_real)
            m_real->set_result_value(r, c, v);
    }
    void set_result_bool(ss::row_t r, ss::col_t c, bool v) override
    {
        if (m_real)
            m_real->set_result_bool(r, c, v);
    }
    void set_result_empty(ss::row_t r, ss::col_t c) override
    {
        if (m_real)
            m_real->set_result_empty(r, c);
    }
    void commit() override
    {
        if (m_real)
            m_real->commit();
    }

private:
    ss::iface::import_array_formula* m_real;
    TLimiteArea& m_limite;
};

// A sheet of the workbook. The first one counts its range and its cells and
// keeps them in the document; the others (`real` null) drop what they get.
class TFolhaContada : public ss::iface::import_sheet {
public:
    TFolhaContada(ss::iface::import_sheet* real, TLimiteArea& limite)
        : m_real(real), m_limite(limite), m_formula(real ? real->get_formula() : nullptr, limite),
          m_matriz(real ? real->get_array_formula() : nullptr, limite)
    {
    }

    ss::iface::import_sheet_view* get_sheet_view() override { return m_real ? m_real->get_sheet_view() : nullptr; }
    ss::iface::import_sheet_properties* get_sheet_properties() override
    {
        return m_real ? m_real->get_sheet_properties() : nullptr;
    }
    ss::iface::import_named_expression* get_named_expression() override
    {
        return m_real ? m_real->get_named_expression() : nullptr;
    }
    ss::iface::import_formula* get_formula() override { return &m_formula; }
    ss::iface::import_array_formula* get_array_formula() override { return &m_matriz; }

    void set_auto(ss::row_t r, ss::col_t c, std::string_view s) override
    {
        if (Contar(r, c))
            m_real->set_auto(r, c, s);
    }
    void set_string(ss::row_t r, ss::col_t c, ss::string_id_t s) override
    {
        if (Contar(r, c))
            m_real->set_string(r, c, s);
    }
    void set_value(ss::row_t r, ss::col_t c, double v) override
    {
        if (Contar(r, c))
            m_real->set_value(r, c, v);
    }
    void set_bool(ss::row_t r, ss::col_t c, bool v) override
    {
        if (Contar(r, c))
            m_real->set_bool(r, c, v);
    }
    void set_date_time(ss::row_t r, ss::col_t c, int ano, int mes, int dia, int hora, int minuto,
                       double segundo) override
    {
        if (Contar(r, c))
            m_real->set_date_time(r, c, ano, mes, dia, hora, minuto, segundo);
    }
    void set_format(ss::row_t r, ss::col_t c, size_t xf) override
    {
        if (m_real)
            m_real->set_format(r, c, xf);
    }
    void set_format(ss::row_t r0, ss::col_t c0, ss::row_t r1, ss::col_t c1, size_t xf) override
    {
        if (m_real)
            m_real->set_format(r0, c0, r1, c1, xf);
    }
    void fill_down_cells(ss::row_t r, ss::col_t c, ss::row_t n) override
    {
        if (!m_real)
            return;
        m_limite.Marcar(std::int64_t(r) + std::max<ss::row_t>(n, 0), c, std::max<ss::row_t>(n, 0));
        m_real->fill_down_cells(r, c, n);
    }
    ss::range_size_t get_sheet_size() const override
    {
        return m_real ? m_real->get_sheet_size() : ss::range_size_t{qp::MaximoLinhas, qp::MaximoColunas};
    }

private:
    bool Contar(std::int64_t r, std::int64_t c)
    {
        if (!m_real)
            return false;
        m_limite.Celula(r, c);
        return true;
    }

    ss::iface::import_sheet* m_real;
    TLimiteArea& m_limite;
    TFormulaContada m_formula;
    TFormulaMatrizContada m_matriz;
};

class TFabricaContada : public ss::iface::import_factory {
public:
    TFabricaContada(ss::import_factory& real, const TRepeticoes& repeticoes) : m_real(real), m_limite(repeticoes) {}

    // True once the parser went to the first sheet's part (an .xlsx names its
    // sheets first and reads the part of each later, when it finds it).
    bool PrimeiraLida() const { return m_primeiraLida; }

    ss::iface::import_global_settings* get_global_settings() override { return m_real.get_global_settings(); }
    ss::iface::import_shared_strings* get_shared_strings() override { return m_real.get_shared_strings(); }
    ss::iface::import_named_expression* get_named_expression() override { return m_real.get_named_expression(); }
    ss::iface::import_styles* get_styles() override { return m_real.get_styles(); }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t cxt) override
    {
        return m_real.get_reference_resolver(cxt);
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t indice, std::string_view nome) override
    {
        ss::iface::import_sheet* real = m_real.append_sheet(indice, nome);
        if (!real)
            return nullptr;
        auto folha = std::make_unique<TFolhaContada>(indice == 0 ? real : nullptr, m_limite);
        if (indice == 0)
            m_primeira = folha.get();
        m_porReal[real] = folha.get();
        m_folhas.push_back(std::move(folha));
        return m_folhas.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view nome) override { return Nossa(m_real.get_sheet(nome)); }
    ss::iface::import_sheet* get_sheet(ss::sheet_t indice) override { return Nossa(m_real.get_sheet(indice)); }
    void finalize() override { m_real.finalize(); }

private:
    ss::iface::import_sheet* Nossa(ss::iface::import_sheet* real)
    {
        const auto it = m_porReal.find(real);
        if (it == m_porReal.end())
            return nullptr;
        m_primeiraLida = m_primeiraLida || it->second == m_primeira;
        return it->second;
    }

    ss::import_factory& m_real;
    TLimiteArea m_limite;
    TFolhaContada* m_primeira = nullptr;
    bool m_primeiraLida = false;
    std::vector<std::unique_ptr<TFolhaContada>> m_folhas;
    std::unordered_map<ss::iface::import_sheet*, TFolhaContada*> m_porReal;
};

TArea LerOrcus(const char* caminho, bool ods, TSaida& saida)
{
    ss::document doc(ss::range_size_t{qp::MaximoLinhas, qp::MaximoColunas});
    ss::import_factory real(doc);
    TRepeticoes repeticoes;
    TFabricaContada fabrica(real, repeticoes);
    std::unique_ptr<TPacote> pacote;
    bool temConteudo = true;
    try {
        pacote = std::make_unique<TPacote>(caminho);
        if (ods) {
            temConteudo = LerRepeticoesOds(*pacote, repeticoes);
            orcus::orcus_ods filtro(&fabrica);
            pacote->Importar(filtro);
        } else {
            orcus::orcus_xlsx filtro(&fabrica);
            pacote->Importar(filtro);
        }
    } catch (const TErroLeitura&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The reader gives no reason for some files that are no workbook at all.
        const QString motivo = QString::fromUtf8(e.what()).trimmed();
        Falhar(motivo.isEmpty() ? (ods ? QStringLiteral("o arquivo não é uma planilha ODS válida")
                                       : QStringLiteral("o arquivo não é uma pasta de trabalho XLSX válida"))
                                : motivo);
    }
    // The parser passes over a missing part as if it were empty.
    if (!temConteudo)
        Falhar(QStringLiteral("falta no pacote a parte \"content.xml\", que guarda as planilhas"));
    if (doc.get_sheet_count() == 0)
        Falhar(QStringLiteral("a pasta de trabalho não tem planilhas"));
    if (!ods && !fabrica.PrimeiraLida()) {
        std::string parte;
        try {
            parte = ParteDaPrimeiraFolha(*pacote);
        } catch (const std::exception&) {
        }
        if (parte.empty())
            Falhar(QStringLiteral("a pasta de trabalho não indica a parte da primeira planilha"));
        Falhar((pacote->Tem(parte) ? QStringLiteral("a parte \"%1\", da primeira planilha, não pôde ser lida")
                                   : QStringLiteral("falta no pacote a parte \"%1\", da primeira planilha"))
                   .arg(QString::fromStdString(parte)));
    }
    const ss::sheet* folha = doc.get_sheet(0);
    if (!folha)
        Falhar(QStringLiteral("a primeira planilha não pode ser lida"));
    const ixion::abs_range_t area = folha->get_data_range();
    if (!area.valid() || area.last.row < 0 || area.last.column < 0)
        return {}; // an empty sheet
    // The last row with cells may stand for more rows.
    const std::int64_t linhas = std::int64_t(area.last.row) + repeticoes.Vezes(area.last.row);
    const std::int64_t colunas = std::int64_t(area.last.column) + 1;
    VerificarTamanho(linhas, colunas);

    const ixion::model_context& modelo = doc.get_model_context();
    const ss::styles& estilos = doc.get_styles();
    // A cell format names its number format by identifier (xlsx numFmtId);
    // built-in formats have no entry of their own.
    std::unordered_map<size_t, bool> datas;
    for (size_t i = 0; i < estilos.get_number_format_count(); ++i)
        if (const ss::number_format_t* nf = estilos.get_number_format(i))
            datas.emplace(nf->identifier, FormatoDeData(nf->identifier, nf->format_string));
    auto ehData = [&](int l, int c) {
        const ss::cell_format_t* formato = estilos.get_cell_format(folha->get_cell_format(l, c));
        if (!formato)
            return false;
        const auto it = datas.find(formato->number_format);
        return it != datas.end() ? it->second : FormatoDeData(formato->number_format, {});
    };
    for (std::int64_t i = 0; i < linhas; ++i) {
        // A copy of a repeated row reads the cells of the row it copies.
        const int l = int(repeticoes.Origem(i));
        for (int c = 0; c < colunas; ++c) {
            const ixion::abs_address_t end(0, l, c);
            const std::uint32_t linha = std::uint32_t(i) + 1, coluna = std::uint32_t(c) + 1;
            try {
                switch (modelo.get_celltype(end)) {
                case ixion::celltype_t::string:
                    saida.Texto(linha, coluna, modelo.get_string_value(end));
                    break;
                case ixion::celltype_t::numeric:
                    saida.Numero(linha, coluna, modelo.get_numeric_value(end), ehData(l, c));
                    break;
                case ixion::celltype_t::boolean:
                    saida.Numero(linha, coluna, modelo.get_boolean_value(end) ? 1.0 : 0.0);
                    break;
                case ixion::celltype_t::formula: {
                    const ixion::formula_result r = modelo.get_formula_result(end);
                    if (r.get_type() == ixion::formula_result::result_type::value)
                        saida.Numero(linha, coluna, r.get_value(), ehData(l, c));
                    else if (r.get_type() == ixion::formula_result::result_type::string)
                        saida.Texto(linha, coluna, r.get_string());
                    break;
                }
                default: break;
                }
            } catch (const TErroLeitura&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // A formula without a stored result reads as empty.
            }
        }
    }
    return {std::uint32_t(linhas), std::uint32_t(colunas)};
}

}  // namespace

TArea Ler(TFormato formato, const char* caminho, const TDestino& destino)
{
    TSaida saida(destino);
    switch (formato) {
    case TFormato::Xls: return LerXls(caminho, saida);
    case TFormato::Xlsx: return LerOrcus(caminho, false, saida);
    case TFormato::Ods: return LerOrcus(caminho, true, saida);
    }
    return {};
}

}  // namespace leitor_planilha
