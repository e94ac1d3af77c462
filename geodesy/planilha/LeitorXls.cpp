// The first sheet of an Excel 97-2003 workbook (.xls: BIFF8, and the BIFF5
// of Excel 5.0 and 95). The file is a compound file: its allocation tables
// and directory lead to the "Workbook" (or "Book") stream, whose sectors are
// read in place from the mapped file. The stream's global records give the
// shared strings, the date formats, the date system and where the first
// worksheet's records start; those are walked once, each cell handed on as
// it is read. Nothing is kept for the places of the sheet's declared range.
//
// Every count, size and link the file gives is checked against the file
// before it is followed: a chain of sectors or a directory that loops or
// points outside the file, a stream longer than its sectors, a record longer
// than its stream are refused in words; whatever a file declares, the work
// and the memory follow from its size.
#include "SaidaCelulas.h"
#include "merrowin/Texto.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace leitor_planilha {

namespace {

namespace qp = quadros_planilha;

const QString Invalido = QStringLiteral("o arquivo não é uma pasta de trabalho do Excel 97-2003 válida");

std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) { return std::uint32_t(U16(p)) | (std::uint32_t(U16(p + 2)) << 16); }
std::uint64_t U64(const unsigned char* p) { return std::uint64_t(U32(p)) | (std::uint64_t(U32(p + 4)) << 32); }

[[noreturn]] void Danificado(const QString& oque)
{
    Falhar(QStringLiteral("a pasta de trabalho do Excel está danificada (%1)").arg(oque));
}

// ---------------------------------------------------------------------------
// The compound file.

constexpr std::uint32_t SetorLivre = 0xFFFFFFFF, FimDaCadeia = 0xFFFFFFFE, SemEntrada = 0xFFFFFFFF;
constexpr std::uint32_t MaiorSetor = 0xFFFFFFFA;  // above: the markers

// The file is mapped whole into the reader's address space (1 GiB), beside
// the libraries and the shared strings (64 MiB of text, met while the
// table grows); half of it is left for those.
constexpr std::uint64_t MaximoArquivo = std::uint64_t(512) << 20;

// A stream of the compound file: pieces of the mapped file, one after the
// other, read sequentially.
class TFluxo {
public:
    struct TTrecho {
        std::uint64_t arquivo;  // offset in the file
        std::uint64_t fluxo;    // offset in the stream
        std::uint32_t tamanho;
    };

    TFluxo(const unsigned char* dados, std::vector<TTrecho> trechos, std::uint64_t tamanho)
        : m_dados(dados), m_trechos(std::move(trechos)), m_tamanho(tamanho)
    {
    }
    std::uint64_t Tamanho() const { return m_tamanho; }
    std::uint64_t Posicao() const { return m_posicao; }
    void Ir(std::uint64_t posicao)
    {
        m_posicao = std::min(posicao, m_tamanho);
        const auto t = std::upper_bound(m_trechos.begin(), m_trechos.end(), m_posicao,
                                        [](std::uint64_t p, const TTrecho& t) { return p < t.fluxo; });
        m_trecho = t == m_trechos.begin() ? 0 : std::size_t(t - m_trechos.begin()) - 1;
    }
    // Copies the next n bytes; false (nothing read) when fewer are left.
    bool Ler(unsigned char* destino, std::size_t n)
    {
        if (n > m_tamanho - m_posicao)
            return false;
        while (n > 0) {
            const TTrecho& t = m_trechos[m_trecho];
            const std::uint64_t dentro = m_posicao - t.fluxo;
            if (dentro >= t.tamanho) {
                ++m_trecho;
                continue;
            }
            const std::size_t k = std::min<std::uint64_t>(n, t.tamanho - dentro);
            std::memcpy(destino, m_dados + t.arquivo + dentro, k);
            destino += k;
            n -= k;
            m_posicao += k;
        }
        return true;
    }

private:
    const unsigned char* m_dados;
    std::vector<TTrecho> m_trechos;
    std::uint64_t m_tamanho;
    std::uint64_t m_posicao = 0;
    std::size_t m_trecho = 0;
};

class TArquivoComposto {
public:
    explicit TArquivoComposto(int descritor);
    // The workbook's stream ("Workbook", or "Book" of the older files).
    TFluxo Livro();

private:
    std::uint64_t Deslocamento(std::uint32_t setor) const { return std::uint64_t(setor + 1) << m_deslocamento; }
    std::uint32_t Seguinte(std::uint32_t setor) const;
    // The sectors of a chain: `quantos` of them, or up to its end when
    // `quantos` is 0. Refuses a chain that loops, leaves the file or ends
    // early.
    std::vector<std::uint32_t> Cadeia(std::uint32_t inicio, std::uint64_t quantos, const QString& oque) const;
    void Acrescentar(std::vector<TFluxo::TTrecho>& trechos, std::uint64_t arquivo, std::uint64_t fluxo,
                     std::uint32_t tamanho) const;

    QFile m_arquivo;
    const unsigned char* m_dados = nullptr;
    std::uint64_t m_tamanho = 0;
    unsigned m_deslocamento = 9;  // log2 of the sector size
    std::uint32_t m_setor = 512;
    std::uint32_t m_setores = 0;  // sectors the file holds (the last may be short)
    std::vector<std::uint32_t> m_tabela;  // the sectors of the allocation table
};

TArquivoComposto::TArquivoComposto(int descritor)
{
    if (!m_arquivo.open(descritor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        Falhar(QStringLiteral("o arquivo não pode ser aberto (%1)").arg(m_arquivo.errorString()));
    m_tamanho = std::uint64_t(std::max<qint64>(m_arquivo.size(), 0));
    unsigned char inicio[8] = {};
    // From the start, whoever read the descriptor before.
    const bool assinatura = m_tamanho >= 512 && m_arquivo.seek(0) &&
                            m_arquivo.read(reinterpret_cast<char*>(inicio), 8) == 8 &&
                            std::memcmp(inicio, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
    if (!assinatura) {
        // The workbooks of Excel 2.x to 4.0 are their records alone.
        if (m_arquivo.seek(0) && m_arquivo.read(reinterpret_cast<char*>(inicio), 4) == 4 && inicio[0] == 0x09 &&
            (inicio[1] == 0x00 || inicio[1] == 0x02 || inicio[1] == 0x04) && inicio[3] == 0)
            Falhar(QStringLiteral("a pasta de trabalho é de uma versão do Excel anterior à 5.0, que não é lida"));
        Falhar(Invalido);
    }
    if (m_tamanho > MaximoArquivo)
        Falhar(QStringLiteral("o arquivo é grande demais para uma pasta de trabalho do Excel 97-2003: tem %1 bytes "
                              "(%2 MiB), e o limite é de %3 MiB")
                   .arg(m_tamanho)
                   .arg((m_tamanho + (1u << 20) - 1) >> 20)
                   .arg(MaximoArquivo >> 20));
    m_dados = m_arquivo.map(0, qint64(m_tamanho));
    if (!m_dados)
        Falhar(QStringLiteral("o arquivo não pode ser lido (%1)").arg(m_arquivo.errorString()));
    const unsigned char* h = m_dados;
    const std::uint16_t deslocamento = U16(h + 0x1E);
    if (U16(h + 0x1C) != 0xFFFE || (deslocamento != 9 && deslocamento != 12) || U16(h + 0x20) != 6)
        Falhar(Invalido);
    m_deslocamento = deslocamento;
    m_setor = 1u << deslocamento;
    if (m_tamanho < m_setor)
        Danificado(QStringLiteral("o arquivo é menor que seu cabeçalho"));
    m_setores = std::uint32_t(std::min<std::uint64_t>((m_tamanho - m_setor + m_setor - 1) / m_setor, MaiorSetor));

    // The allocation table's sectors: 109 in the header, the rest in the
    // chain of the table's index. No more than the file's sectors need.
    const std::uint32_t porSetor = m_setor / 4;
    const std::uint64_t declarados = U32(h + 0x2C);
    const std::uint64_t precisos = (std::uint64_t(m_setores) + porSetor - 1) / porSetor;
    const std::uint64_t quantos = std::min(declarados, precisos);
    auto acrescentar = [&](std::uint32_t s) {
        if (s >= m_setores)
            Danificado(QStringLiteral("a tabela de alocação fica fora do arquivo"));
        m_tabela.push_back(s);
    };
    for (std::uint32_t i = 0; i < 109 && m_tabela.size() < quantos; ++i)
        acrescentar(U32(h + 0x4C + 4 * i));
    std::uint32_t indice = U32(h + 0x44);
    std::vector<bool> visto(m_setores);
    while (m_tabela.size() < quantos) {
        if (indice >= m_setores || visto[indice])
            Danificado(QStringLiteral("o índice da tabela de alocação fica fora do arquivo ou volta sobre si"));
        visto[indice] = true;
        const std::uint64_t d = Deslocamento(indice);
        if (d + m_setor > m_tamanho)
            Danificado(QStringLiteral("o índice da tabela de alocação fica fora do arquivo"));
        for (std::uint32_t i = 0; i + 1 < porSetor && m_tabela.size() < quantos; ++i)
            acrescentar(U32(m_dados + d + 4 * i));
        indice = U32(m_dados + d + m_setor - 4);
    }
    for (std::uint32_t s : m_tabela)
        if (Deslocamento(s) + m_setor > m_tamanho)
            Danificado(QStringLiteral("a tabela de alocação fica fora do arquivo"));
}

std::uint32_t TArquivoComposto::Seguinte(std::uint32_t setor) const
{
    const std::uint32_t porSetor = m_setor / 4;
    if (setor / porSetor >= m_tabela.size())
        Danificado(QStringLiteral("um setor fica fora da tabela de alocação"));
    return U32(m_dados + Deslocamento(m_tabela[setor / porSetor]) + 4 * (setor % porSetor));
}

std::vector<std::uint32_t> TArquivoComposto::Cadeia(std::uint32_t inicio, std::uint64_t quantos,
                                                    const QString& oque) const
{
    if (quantos > m_setores)
        Danificado(QStringLiteral("a cadeia de setores %1 pede mais setores do que o arquivo tem").arg(oque));
    std::vector<std::uint32_t> setores;
    std::vector<bool> visto(m_setores);
    std::uint32_t s = inicio;
    while (quantos == 0 || setores.size() < quantos) {
        if (s == FimDaCadeia && quantos == 0)
            break;
        if (s >= m_setores)
            Danificado(s == FimDaCadeia ? QStringLiteral("a cadeia de setores %1 termina antes do tamanho declarado").arg(oque)
                                        : QStringLiteral("a cadeia de setores %1 aponta para fora do arquivo").arg(oque));
        if (visto[s])
            Danificado(QStringLiteral("a cadeia de setores %1 volta sobre si").arg(oque));
        visto[s] = true;
        setores.push_back(s);
        if (quantos == 0 || setores.size() < quantos)
            s = Seguinte(s);
    }
    return setores;
}

void TArquivoComposto::Acrescentar(std::vector<TFluxo::TTrecho>& trechos, std::uint64_t arquivo,
                                   std::uint64_t fluxo, std::uint32_t tamanho) const
{
    if (arquivo + tamanho > m_tamanho)
        Danificado(QStringLiteral("o arquivo termina antes do fim da pasta de trabalho"));
    if (!trechos.empty() && trechos.back().arquivo + trechos.back().tamanho == arquivo &&
        trechos.back().tamanho <= 0x7FFFFFFF - tamanho)
        trechos.back().tamanho += tamanho;
    else
        trechos.push_back({arquivo, fluxo, tamanho});
}

TFluxo TArquivoComposto::Livro()
{
    const unsigned char* h = m_dados;
    const std::vector<std::uint32_t> diretorio = Cadeia(U32(h + 0x30), 0, QStringLiteral("do diretório"));
    const std::uint64_t porSetor = m_setor / 128;
    const std::uint64_t entradas = diretorio.size() * porSetor;
    auto entrada = [&](std::uint64_t i) { return m_dados + Deslocamento(diretorio[i / porSetor]) + 128 * (i % porSetor); };
    for (std::uint32_t s : diretorio)
        if (Deslocamento(s) + m_setor > m_tamanho)
            Danificado(QStringLiteral("o diretório fica fora do arquivo"));
    if (entradas == 0 || entrada(0)[0x42] != 5)
        Danificado(QStringLiteral("falta a entrada raiz do diretório"));
    // Version 3 files keep only the low half of a size.
    auto tamanho = [&](const unsigned char* e) { return m_deslocamento == 9 ? U32(e + 0x78) : U64(e + 0x78); };

    // The root's children, a tree of left and right siblings: the stream is
    // named "Workbook" in BIFF8 files and "Book" in BIFF5 ones.
    auto nomeado = [](const unsigned char* e, const char* nome) {
        const std::size_t n = std::strlen(nome);
        if (U16(e + 0x40) != 2 * (n + 1))
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t c = U16(e + 2 * i);
            if (c >= 0x80 || std::tolower(int(c)) != std::tolower(int(nome[i])))
                return false;
        }
        return true;
    };
    const unsigned char* achado = nullptr;
    bool livro = false;
    std::vector<bool> visto(entradas);
    std::vector<std::uint32_t> pilha{U32(entrada(0) + 0x4C)};
    while (!pilha.empty()) {
        const std::uint32_t i = pilha.back();
        pilha.pop_back();
        if (i == SemEntrada)
            continue;
        if (i >= entradas || visto[i])
            Danificado(QStringLiteral("o diretório aponta para fora de si ou volta sobre si"));
        visto[i] = true;
        const unsigned char* e = entrada(i);
        pilha.push_back(U32(e + 0x44));
        pilha.push_back(U32(e + 0x48));
        if (e[0x42] != 2)
            continue;
        if (nomeado(e, "Workbook") && !livro) {
            achado = e;
            livro = true;
        } else if (nomeado(e, "Book") && !achado) {
            achado = e;
        }
    }
    if (!achado)
        Falhar(QStringLiteral("%1 (falta o fluxo \"Workbook\")").arg(Invalido));

    const std::uint64_t bytes = tamanho(achado);
    if (bytes > m_tamanho)
        Danificado(QStringLiteral("o fluxo da pasta de trabalho declara mais bytes do que o arquivo tem"));
    std::vector<TFluxo::TTrecho> trechos;
    const std::uint32_t inicio = U32(achado + 0x74);
    if (bytes >= U32(h + 0x38)) {
        const std::vector<std::uint32_t> setores =
            Cadeia(inicio, (bytes + m_setor - 1) / m_setor, QStringLiteral("do fluxo da pasta de trabalho"));
        for (std::size_t i = 0; i < setores.size(); ++i)
            Acrescentar(trechos, Deslocamento(setores[i]), i * m_setor,
                        std::uint32_t(std::min<std::uint64_t>(m_setor, bytes - i * m_setor)));
        return TFluxo(m_dados, std::move(trechos), bytes);
    }
    // A small stream: 64-byte sectors of the mini stream (the root entry's
    // stream), chained by the mini allocation table.
    const std::uint64_t mini = tamanho(entrada(0));
    if (mini > m_tamanho)
        Danificado(QStringLiteral("o minifluxo declara mais bytes do que o arquivo tem"));
    const std::vector<std::uint32_t> setoresMini =
        Cadeia(U32(entrada(0) + 0x74), (mini + m_setor - 1) / m_setor, QStringLiteral("do minifluxo"));
    const std::vector<std::uint32_t> tabelaMini = Cadeia(U32(h + 0x3C), 0, QStringLiteral("da minitabela de alocação"));
    const std::uint64_t porSetorMini = m_setor / 4;
    std::vector<bool> visto2(mini / 64);
    std::uint32_t s = inicio;
    for (std::uint64_t feito = 0; feito < bytes; feito += 64) {
        if (s >= mini / 64 || visto2[s])
            Danificado(QStringLiteral("a cadeia do fluxo da pasta de trabalho no minifluxo é inválida"));
        visto2[s] = true;
        const std::uint64_t noMini = std::uint64_t(s) * 64;
        Acrescentar(trechos, Deslocamento(setoresMini[noMini / m_setor]) + noMini % m_setor, feito,
                    std::uint32_t(std::min<std::uint64_t>(64, bytes - feito)));
        if (s / porSetorMini >= tabelaMini.size())
            Danificado(QStringLiteral("um setor fica fora da minitabela de alocação"));
        const std::uint64_t d = Deslocamento(tabelaMini[s / porSetorMini]) + 4 * (s % porSetorMini);
        if (d + 4 > m_tamanho)
            Danificado(QStringLiteral("a minitabela de alocação fica fora do arquivo"));
        s = U32(m_dados + d);
    }
    return TFluxo(m_dados, std::move(trechos), bytes);
}

// ---------------------------------------------------------------------------
// The records of the workbook stream.

enum : std::uint16_t {
    RegFormula = 0x0006,
    RegEof = 0x000A,
    RegDataMode = 0x0022,
    RegFilePass = 0x002F,
    RegContinue = 0x003C,
    RegCodePage = 0x0042,
    RegBoundSheet = 0x0085,
    RegMulRk = 0x00BD,
    RegRString = 0x00D6,
    RegXf = 0x00E0,
    RegSst = 0x00FC,
    RegLabelSst = 0x00FD,
    RegNumber = 0x0203,
    RegLabel = 0x0204,
    RegBoolErr = 0x0205,
    RegString = 0x0207,
    RegRk = 0x027E,
    RegFormat = 0x041E,
    RegBof = 0x0809,
};

class TRegistros {
public:
    explicit TRegistros(TFluxo& fluxo) : m_fluxo(fluxo) {}
    // The next record; false at the end of the stream. Refuses a record
    // longer than what is left of the stream.
    bool Proximo()
    {
        if (m_devolvido) {
            m_devolvido = false;
            return true;
        }
        unsigned char cabecalho[4];
        if (!m_fluxo.Ler(cabecalho, 4))
            return false;
        m_tipo = U16(cabecalho);
        m_corpo.resize(U16(cabecalho + 2));
        if (!m_fluxo.Ler(m_corpo.data(), m_corpo.size()))
            Danificado(QStringLiteral("um registro passa do fim do fluxo"));
        return true;
    }
    // The record just read comes again from the next Proximo().
    void Devolver() { m_devolvido = true; }
    // The stream, placed after the record just read (none given back).
    TFluxo& Fluxo() { return m_fluxo; }
    void Ir(std::uint64_t posicao)
    {
        m_devolvido = false;
        m_fluxo.Ir(posicao);
    }
    std::uint16_t Tipo() const { return m_tipo; }
    const unsigned char* Dados() const { return m_corpo.data(); }
    std::size_t Tamanho() const { return m_corpo.size(); }

private:
    TFluxo& m_fluxo;
    std::uint16_t m_tipo = 0;
    std::vector<unsigned char> m_corpo;
    bool m_devolvido = false;
};

// Appends the UTF-8 of a UTF-16 code point sequence; unpaired surrogates
// become U+FFFD.
void Utf16ParaUtf8(const std::u16string& u, std::string& destino)
{
    for (std::size_t i = 0; i < u.size(); ++i) {
        std::uint32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            destino.push_back(char(c));
        } else if (c < 0x800) {
            destino.push_back(char(0xC0 | (c >> 6)));
            destino.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            destino.push_back(char(0xE0 | (c >> 12)));
            destino.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            destino.push_back(char(0x80 | (c & 0x3F)));
        } else {
            destino.push_back(char(0xF0 | (c >> 18)));
            destino.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            destino.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            destino.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

// The 8-bit texts of a BIFF5 workbook, in its code page (windows-1252 when
// the workbook names none).
class TPaginaDeCodigo {
public:
    void Definir(std::uint16_t pagina)
    {
        m_pagina = pagina;
        if (pagina == 1252 || pagina == 0x8001 || pagina == 367 || pagina == 1200)
            return;
        const QByteArray nomes[] = {"windows-" + QByteArray::number(pagina), "cp" + QByteArray::number(pagina),
                                    "IBM" + QByteArray::number(pagina),
                                    pagina == 0x8000 ? QByteArray("macintosh") : QByteArray()};
        for (const QByteArray& nome : nomes) {
            if (nome.isEmpty())
                continue;
            m_nome = nome;
            if (QStringDecoder(nome.constData()).isValid())
                return;
        }
        Falhar(QStringLiteral("a página de código %1 da pasta de trabalho não é suportada").arg(pagina));
    }
    void Decodificar(const std::string& bytes, std::u16string& destino) const
    {
        if (m_nome.isEmpty()) {
            // windows-1252: Latin-1 but for 0x80 to 0x9F.
            static constexpr char16_t Altos[32] = {
                0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
            for (const char ch : bytes) {
                const unsigned char b = static_cast<unsigned char>(ch);
                destino.push_back(b >= 0x80 && b < 0xA0 ? Altos[b - 0x80] : char16_t(b));
            }
            return;
        }
        QStringDecoder decodificador(m_nome.constData(), QStringDecoder::Flag::Stateless);
        const QString t = decodificador.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        destino.append(reinterpret_cast<const char16_t*>(t.utf16()), std::size_t(t.size()));
    }

private:
    std::uint16_t m_pagina = 1252;
    QByteArray m_nome;
};

// How a BIFF8 text stands in its record: alone (the cells' and the formula
// results' texts, the number formats), in the rich form of the shared
// strings (its formatting runs and phonetic text after the characters), or
// as the text of a rich-text cell (RSTRING), its runs after it.
enum class TFormaTexto { Simples, Compartilhado, ComCorridas };

// The record just read, from a place in it, and the CONTINUE records after
// it, walked ahead without moving the records on: the stream is put back
// where it was at the end. The characters' bytes are not copied.
class TAdiante {
public:
    TAdiante(TRegistros& registros, std::size_t posicao)
        : m_fluxo(registros.Fluxo()), m_volta(m_fluxo.Posicao()), m_dados(registros.Dados() + posicao),
          m_restam(registros.Tamanho() - posicao)
    {
    }
    ~TAdiante() { m_fluxo.Ir(m_volta); }
    TAdiante(const TAdiante&) = delete;
    TAdiante& operator=(const TAdiante&) = delete;

    std::size_t Restam() const { return m_restam; }
    const unsigned char* Aqui() const { return nullptr; }
    unsigned char Byte()
    {
        unsigned char b = 0;
        if (m_dados)
            b = *m_dados++;
        else
            m_fluxo.Ler(&b, 1);
        --m_restam;
        return b;
    }
    void Pular(std::size_t n)
    {
        if (m_dados)
            m_dados += n;
        else
            m_fluxo.Ir(m_fluxo.Posicao() + n);
        m_restam -= n;
    }
    // Into the next record; false when it is no CONTINUE, or passes the end
    // of the stream.
    bool Continuar()
    {
        if (m_fim)
            return false;
        Pular(m_restam);
        m_dados = nullptr;
        unsigned char cabecalho[4];
        if (!m_fluxo.Ler(cabecalho, 4) || U16(cabecalho) != RegContinue ||
            U16(cabecalho + 2) > m_fluxo.Tamanho() - m_fluxo.Posicao()) {
            m_fim = true;
            return false;
        }
        m_restam = U16(cabecalho + 2);
        return true;
    }
    // Whether the records end with what is left of the text after its
    // characters (a rich-text cell's count of runs and its runs).
    bool Termina(bool corridas)
    {
        if (corridas) {
            unsigned char n[2];
            if (!Passar(n, 2) || !Passar(nullptr, std::size_t(U16(n)) * 4))
                return false;
        }
        if (m_restam > 0)
            return false;
        while (Continuar())
            if (m_restam > 0)
                return false;
        return true;
    }

private:
    bool Passar(unsigned char* destino, std::size_t n)
    {
        while (n > 0) {
            if (m_restam == 0 && !Continuar())
                return false;
            const std::size_t k = std::min(n, m_restam);
            if (destino) {
                for (std::size_t i = 0; i < k; ++i)
                    *destino++ = Byte();
            } else {
                Pular(k);
            }
            n -= k;
        }
        return true;
    }

    TFluxo& m_fluxo;
    const std::uint64_t m_volta;
    const unsigned char* m_dados;  // in the record just read; nullptr past it
    std::size_t m_restam;
    bool m_fim = false;
};

// Reads the bytes of a record and of the CONTINUE records after it as one
// run, as long texts are stored.
class TLeitorContinuado {
public:
    TLeitorContinuado(TRegistros& registros, bool biff8, std::size_t inicio = 0)
        : m_registros(registros), m_biff8(biff8), m_posicao(inicio)
    {
    }
    // False at the end of the record and its continuations.
    bool Bytes(unsigned char* destino, std::size_t n)
    {
        while (n > 0) {
            if (Restam() == 0 && !Continuar())
                return false;
            const std::size_t k = std::min(n, Restam());
            if (destino) {
                std::memcpy(destino, m_registros.Dados() + m_posicao, k);
                destino += k;
            }
            m_posicao += k;
            n -= k;
        }
        return true;
    }
    bool LerU16(std::uint16_t& v)
    {
        unsigned char b[2];
        if (!Bytes(b, 2))
            return false;
        v = U16(b);
        return true;
    }
    // A text as BIFF8 stores it (XLUnicodeString, the rich form of the
    // shared strings, the text of a rich-text cell) or BIFF5 (8-bit, in the
    // code page), its characters appended to `destino` as UTF-16. A record
    // that continues the characters begins, in BIFF8, with a byte saying
    // again whether they are one byte or two; Gnumeric leaves that byte out
    // in all but its shared strings (SemLarguras). False when the bytes end
    // first, or a character is cut in two before a width byte.
    bool Texto(std::u16string& destino, TFormaTexto forma, const TPaginaDeCodigo& pagina)
    {
        std::uint16_t caracteres = 0;
        if (!LerU16(caracteres))
            return false;
        if (!m_biff8) {
            std::string bytes(caracteres, '\0');
            if (!Bytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()))
                return false;
            pagina.Decodificar(bytes, destino);
            return true;
        }
        unsigned char opcoes = 0;
        std::uint16_t corridas = 0;
        std::uint32_t estendidos = 0;
        if (!Bytes(&opcoes, 1))
            return false;
        const bool rico = forma == TFormaTexto::Compartilhado;
        if (rico && (opcoes & 0x08) && !LerU16(corridas))
            return false;
        if (rico && (opcoes & 0x04)) {
            unsigned char b[4];
            if (!Bytes(b, 4))
                return false;
            estendidos = U32(b);
        }
        const bool largos = opcoes & 0x01;
        const bool semLarguras = forma != TFormaTexto::Compartilhado &&
                                 Restam() < std::size_t(caracteres) * (largos ? 2 : 1) &&
                                 SemLarguras(caracteres, largos, forma == TFormaTexto::ComCorridas);
        bool cortado = false;
        if (!Caracteres(*this, caracteres, largos, !semLarguras, &destino, cortado) || cortado)
            return false;
        // The formatting runs and the phonetic text, passed over.
        return Bytes(nullptr, std::size_t(corridas) * 4) && Bytes(nullptr, estendidos);
    }

private:
    // `faltam` characters of a BIFF8 text from where `c` stands, at the
    // width `largos` (two bytes or one) and across the ends of the records:
    // each continuation begins with the byte giving the width again
    // (`larguras`, as the format has it) or holds the bytes alone, a
    // character cut between two records where one ends. Appended to
    // `destino` when given; `cortado` tells a character cut in two before a
    // width byte (never so written). False when the records end first.
    template <class TCursor>
    static bool Caracteres(TCursor& c, std::size_t faltam, bool largos, bool larguras, std::u16string* destino,
                           bool& cortado)
    {
        // The first byte of a two-byte character the record ended after.
        int metade = -1;
        while (faltam > 0) {
            if (c.Restam() == 0) {
                if (!c.Continuar())
                    return false;
                if (larguras && c.Restam() > 0) {
                    largos = c.Byte() & 0x01;
                    cortado = cortado || metade >= 0;
                }
                continue;
            }
            if (metade >= 0) {
                const unsigned char alto = c.Byte();
                if (destino)
                    destino->push_back(char16_t(metade | (alto << 8)));
                metade = -1;
                --faltam;
                continue;
            }
            const std::size_t largura = largos ? 2 : 1;
            const std::size_t k = std::min(faltam, c.Restam() / largura);
            if (k == 0) {
                metade = c.Byte();
                continue;
            }
            if (destino) {
                const unsigned char* p = c.Aqui();
                for (std::size_t i = 0; i < k; ++i)
                    destino->push_back(largos ? char16_t(U16(p + 2 * i)) : char16_t(p[i]));
            }
            c.Pular(k * largura);
            faltam -= k;
        }
        return true;
    }
    // Whether the continuations of the text ahead hold its characters
    // alone, as Gnumeric writes every record longer than 8,224 bytes but its
    // shared strings. Told by the whole text, not by one record: with the
    // width bytes the records of the text hold its characters at their
    // widths plus one byte each; without, its characters at the first width
    // (and a rich-text cell's runs after them). Where both add up, the
    // format's layout, unless that cuts a character before a width byte.
    bool SemLarguras(std::size_t caracteres, bool largos, bool corridas) const
    {
        auto cabe = [&](bool larguras, bool& cortado) {
            TAdiante adiante(m_registros, m_posicao);
            return Caracteres(adiante, caracteres, largos, larguras, nullptr, cortado) && adiante.Termina(corridas);
        };
        bool cortadoCom = false, cortadoSem = false;
        const bool com = cabe(true, cortadoCom);
        return cabe(false, cortadoSem) && (!com || cortadoCom);
    }

    std::size_t Restam() const { return m_registros.Tamanho() - m_posicao; }
    const unsigned char* Aqui() const { return m_registros.Dados() + m_posicao; }
    unsigned char Byte() { return m_registros.Dados()[m_posicao++]; }
    void Pular(std::size_t n) { m_posicao += n; }
    bool Continuar()
    {
        if (!m_registros.Proximo())
            return false;
        if (m_registros.Tipo() != RegContinue) {
            m_registros.Devolver();
            m_posicao = m_registros.Tamanho();
            return false;
        }
        m_posicao = 0;
        return true;
    }

    TRegistros& m_registros;
    const bool m_biff8;
    std::size_t m_posicao;
};

// The shared strings, as UTF-8, one after another.
class TTextos {
public:
    std::size_t Quantos() const { return m_inicios.size() - 1; }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(m_textos).substr(m_inicios[i], m_inicios[i + 1] - m_inicios[i]);
    }
    // Reads the SST record that is the current one and its continuations;
    // the count it declares is only an upper bound.
    void Ler(TRegistros& registros, const TPaginaDeCodigo& pagina)
    {
        if (registros.Tamanho() < 8)
            return;
        const std::uint32_t declarados = U32(registros.Dados() + 4);
        TLeitorContinuado leitor(registros, true, 8);
        std::u16string texto;
        for (std::uint32_t i = 0; i < declarados; ++i) {
            texto.clear();
            if (!leitor.Texto(texto, TFormaTexto::Compartilhado, pagina))
                break;
            if (Quantos() >= std::size_t(qp::MaximoCelulas))
                Falhar(QStringLiteral("a pasta de trabalho tem mais textos compartilhados que o limite de %1")
                           .arg(qp::MaximoCelulas));
            Utf16ParaUtf8(texto, m_textos);
            if (m_textos.size() > std::size_t(qp::MaximoTextoTotal))
                Falhar(QStringLiteral("os textos compartilhados da pasta de trabalho passam do limite de %1 MiB")
                           .arg(qp::MaximoTextoTotal >> 20));
            m_inicios.push_back(std::uint32_t(m_textos.size()));
        }
        // The rest of the table's continuations.
        while (registros.Proximo()) {
            if (registros.Tipo() != RegContinue) {
                registros.Devolver();
                break;
            }
        }
    }

private:
    std::string m_textos;
    std::vector<std::uint32_t> m_inicios{0};
};

// What the global records tell about the sheet's cells.
struct TGlobais {
    bool biff8 = true;
    bool data1904 = false;
    TPaginaDeCodigo pagina;
    TTextos textos;
    std::vector<TFormatoNumerico> datas;  // by cell format (XF): what its number format shows
    std::uint64_t folha = 0;  // where the first worksheet's BOF is
};

void LerGlobais(TRegistros& registros, TGlobais& g)
{
    if (!registros.Proximo() || (registros.Tipo() & 0xFF) != 0x09)
        Falhar(Invalido);
    if (registros.Tipo() != RegBof || registros.Tamanho() < 4)
        Falhar(QStringLiteral("a pasta de trabalho é de uma versão do Excel anterior à 5.0, que não é lida"));
    const std::uint16_t versao = U16(registros.Dados());
    if (versao != 0x0600 && versao != 0x0500)
        Falhar(QStringLiteral("a pasta de trabalho é de uma versão do formato do Excel (0x%1) que não é lida")
                   .arg(versao, 4, 16, QLatin1Char('0')));
    g.biff8 = versao == 0x0600;
    if (U16(registros.Dados() + 2) != 0x0005)
        Falhar(Invalido);

    std::unordered_map<std::uint16_t, TFormatoNumerico> formatos;  // the custom ones, by number format
    std::vector<std::uint16_t> xfs;
    bool achouFolha = false;
    bool planilhas = false;
    for (;;) {
        if (!registros.Proximo())
            Danificado(QStringLiteral("os registros globais não terminam"));
        const std::uint16_t tipo = registros.Tipo();
        const unsigned char* d = registros.Dados();
        const std::size_t n = registros.Tamanho();
        switch (tipo) {
        case RegEof: break;
        case RegFilePass: Falhar(QStringLiteral("a pasta de trabalho está protegida por senha"));
        case RegCodePage:
            if (n >= 2 && !g.biff8)
                g.pagina.Definir(U16(d));
            break;
        case RegDataMode:
            if (n >= 2)
                g.data1904 = U16(d) == 1;
            break;
        case RegFormat:
            if (n >= 3) {
                const std::uint16_t indice = U16(d);
                TLeitorContinuado leitor(registros, g.biff8, 2);
                std::u16string codigo;
                bool lido = false;
                if (g.biff8) {
                    lido = leitor.Texto(codigo, TFormaTexto::Simples, g.pagina);
                } else {
                    // BIFF5: one byte of length.
                    const std::size_t k = std::min<std::size_t>(d[2], n - 3);
                    g.pagina.Decodificar(std::string(reinterpret_cast<const char*>(d + 3), k), codigo);
                    lido = true;
                }
                if (lido)
                    formatos[indice] = FormatoDeData(indice, QStringView(codigo.data(), qsizetype(codigo.size())));
            }
            break;
        case RegXf:
            // A record too short to name its number format still takes its
            // index, as General: the formats after it keep theirs.
            xfs.push_back(n >= 4 ? U16(d + 2) : 0);
            break;
        case RegBoundSheet:
            // The first worksheet (chart, macro and module sheets come in the same list).
            if (n >= 6) {
                planilhas = true;
                if (!achouFolha && d[5] == 0) {
                    achouFolha = true;
                    g.folha = U32(d);
                }
            }
            break;
        case RegSst:
            if (g.biff8 && g.textos.Quantos() == 0)
                g.textos.Ler(registros, g.pagina);
            break;
        default: break;
        }
        if (tipo == RegEof)
            break;
    }
    if (!planilhas || !achouFolha)
        Falhar(QStringLiteral("a pasta de trabalho não tem planilhas"));
    g.datas.resize(xfs.size());
    for (std::size_t i = 0; i < xfs.size(); ++i) {
        const auto it = formatos.find(xfs[i]);
        g.datas[i] = it == formatos.end() ? FormatoDeData(xfs[i], {}) : it->second;
    }
}

// The value of an RK: a 30-bit integer or the high bits of a double, maybe
// in hundredths.
double ValorRk(std::uint32_t rk)
{
    double v;
    if (rk & 0x02) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100 : v;
}

class TFolha {
public:
    TFolha(TSaidaCelulas& saida, const TGlobais& g) : m_saida(saida), m_g(g) {}
    void Ler(TRegistros& registros);

private:
    void Numero(std::int64_t linha, std::int64_t coluna, std::uint16_t xf, double v)
    {
        // An .xls names no writer: the format's own count of the 1900 system.
        m_saida.Formatado(linha + 1, coluna + 1, v, xf < m_g.datas.size() ? m_g.datas[xf] : TFormatoNumerico(),
                          m_g.data1904 ? TSistemaDeDatas::De1904 : TSistemaDeDatas::De1900);
    }
    void Texto(std::int64_t linha, std::int64_t coluna, const std::u16string& t)
    {
        m_utf8.clear();
        Utf16ParaUtf8(t, m_utf8);
        m_saida.Texto(linha + 1, coluna + 1, m_utf8);
    }
    [[noreturn]] static void Ilegivel(std::int64_t linha, std::int64_t coluna)
    {
        Falhar(QStringLiteral("célula ilegível na linha %1, coluna %2").arg(linha + 1).arg(coluna + 1));
    }

    TSaidaCelulas& m_saida;
    const TGlobais& m_g;
    std::string m_utf8;
};

void TFolha::Ler(TRegistros& registros)
{
    if (!registros.Proximo() || registros.Tipo() != RegBof || registros.Tamanho() < 4 ||
        U16(registros.Dados() + 2) != 0x0010)
        Falhar(QStringLiteral("a primeira planilha não pode ser lida"));
    // Charts drawn on the sheet bring their own BOF to EOF inside it.
    int profundidade = 1;
    // A formula whose text result is in the STRING record after it.
    bool textoPendente = false;
    std::int64_t linhaPendente = 0, colunaPendente = 0;
    std::u16string texto;
    while (profundidade > 0) {
        if (!registros.Proximo())
            Danificado(QStringLiteral("a primeira planilha termina antes do seu fim"));
        const std::uint16_t tipo = registros.Tipo();
        if (tipo == RegBof) {
            ++profundidade;
            continue;
        }
        if (tipo == RegEof) {
            --profundidade;
            continue;
        }
        if (profundidade > 1)
            continue;
        const unsigned char* d = registros.Dados();
        const std::size_t n = registros.Tamanho();
        const bool celula = tipo == RegNumber || tipo == RegRk || tipo == RegMulRk || tipo == RegLabelSst ||
                            tipo == RegLabel || tipo == RegRString || tipo == RegBoolErr || tipo == RegFormula;
        if (!celula && tipo != RegString)
            continue;
        if (tipo == RegString) {
            if (!textoPendente)
                continue;
            textoPendente = false;
            texto.clear();
            TLeitorContinuado leitor(registros, m_g.biff8);
            if (!leitor.Texto(texto, TFormaTexto::Simples, m_g.pagina))
                Ilegivel(linhaPendente, colunaPendente);
            Texto(linhaPendente, colunaPendente, texto);
            continue;
        }
        // A formula's text result missing: an empty cell.
        textoPendente = false;
        if (n < 6)
            Danificado(QStringLiteral("um registro de célula é curto demais"));
        const std::int64_t linha = U16(d), coluna = U16(d + 2);
        switch (tipo) {
        case RegNumber:
            if (n < 14)
                Ilegivel(linha, coluna);
            double v;
            std::memcpy(&v, d + 6, 8);  // the stream is little-endian, as the machines this runs on
            Numero(linha, coluna, U16(d + 4), v);
            break;
        case RegRk:
            if (n < 10)
                Ilegivel(linha, coluna);
            Numero(linha, coluna, U16(d + 4), ValorRk(U32(d + 6)));
            break;
        case RegMulRk:
            // Column of the first, (format, RK) pairs, column of the last.
            for (std::size_t i = 0; 4 + 6 * (i + 1) + 2 <= n; ++i)
                Numero(linha, coluna + std::int64_t(i), U16(d + 4 + 6 * i), ValorRk(U32(d + 6 + 6 * i)));
            break;
        case RegLabelSst: {
            if (n < 10)
                Ilegivel(linha, coluna);
            const std::uint32_t i = U32(d + 6);
            if (i >= m_g.textos.Quantos())
                Falhar(QStringLiteral("a célula na linha %1, coluna %2 indica o texto compartilhado \"%3\", que a "
                                      "pasta de trabalho não tem")
                           .arg(linha + 1)
                           .arg(coluna + 1)
                           .arg(i));
            m_saida.Texto(linha + 1, coluna + 1, m_g.textos[i]);
            break;
        }
        case RegLabel:
        case RegRString: {
            texto.clear();
            TLeitorContinuado leitor(registros, m_g.biff8, 6);
            if (!leitor.Texto(texto, tipo == RegRString ? TFormaTexto::ComCorridas : TFormaTexto::Simples, m_g.pagina))
                Ilegivel(linha, coluna);
            Texto(linha, coluna, texto);
            break;
        }
        case RegBoolErr:
            if (n < 8)
                Ilegivel(linha, coluna);
            // An error is an empty cell.
            if (d[7] == 0)
                m_saida.Numero(linha + 1, coluna + 1, d[6] ? 1.0 : 0.0);
            break;
        case RegFormula:
            if (n < 14)
                Ilegivel(linha, coluna);
            if (U16(d + 12) != 0xFFFF) {
                double r;
                std::memcpy(&r, d + 6, 8);
                Numero(linha, coluna, U16(d + 4), r);
            } else if (d[6] == 0) {
                textoPendente = true;
                linhaPendente = linha;
                colunaPendente = coluna;
            } else if (d[6] == 1) {
                m_saida.Numero(linha + 1, coluna + 1, d[8] ? 1.0 : 0.0);
            }
            // 2, an error, and 3, an empty text: empty cells.
            break;
        default: break;
        }
    }
}

}  // namespace

void LerXls(int descritor, TSaidaCelulas& saida)
{
    TArquivoComposto arquivo(descritor);
    TFluxo fluxo = arquivo.Livro();
    TRegistros registros(fluxo);
    TGlobais globais;
    LerGlobais(registros, globais);
    if (globais.folha >= fluxo.Tamanho())
        Danificado(QStringLiteral("a primeira planilha começa fora do fluxo da pasta de trabalho"));
    registros.Ir(globais.folha);
    TFolha(saida, globais).Ler(registros);
}

}  // namespace leitor_planilha
