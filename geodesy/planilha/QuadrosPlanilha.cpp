/*
 * Encodes and decodes the little-endian record stream declared in the header. TEscritorQuadros
 * packs the header, cell, end and error records into a 64 KiB buffer and flushes it with write(2)
 * on its descriptor; once a write fails, every later call returns false. TDecodificadorQuadros
 * accepts the reply in chunks of any size. It matches the header as the bytes arrive, passes each
 * record that lies whole within a chunk straight to Registro, and gathers a record split across
 * chunks in m_pendente. Registro checks position, order, kind and the caps, then hands the cell to
 * whichever destination was set; an end or error record moves the state out of Lendo. Terminar
 * must be called at end of input so that a reply without its final record is marked invalid.
 */
#include "QuadrosPlanilha.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace quadros_planilha {

namespace {

// The header is the signature alone, so its length is that of the array: 5 bytes.
constexpr std::size_t TamanhoCabecalho = sizeof(Assinatura);
// Type, row, column, kind, value, text length.
constexpr std::size_t TamanhoCelula = 1 + 4 + 4 + 1 + 8 + 4;
// End: type, rows, columns. Error: type and message length, with the message following.
constexpr std::size_t TamanhoFim = 1 + 4 + 4;
constexpr std::size_t TamanhoErro = 1 + 4;

// Stores v little-endian: 0x01020304 becomes the bytes 04 03 02 01.
void Por32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// Reads the highest-address byte first and shifts it up, so the bytes 04 03 02 01 give back
// 0x01020304.
std::uint32_t Le32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(p[i]);
    return v;
}

// Reads an f64 as two little-endian halves, low half first, matching Celula; the bits are copied
// into the double, not converted.
double LeReal(const char* p)
{
    std::uint64_t bits = std::uint64_t(Le32(p)) | (std::uint64_t(Le32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

QString TextoUtf8(const char* p, std::size_t n)
{
    // ConvertInitialBom keeps a leading byte order mark as a character instead of dropping it.
    QStringDecoder decodificador(QStringDecoder::Utf8,
                                 QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString t = decodificador(QByteArrayView(p, qsizetype(n)));
    // Any malformed sequence sets hasError, and the result becomes a null QString, which callers
    // test with isNull.
    if (decodificador.hasError())
        return QString();
    return t;
}

QString TextoCelulasDemais()
{
    return QStringLiteral("a planilha tem mais células preenchidas que o limite de %1").arg(MaximoCelulas);
}

QString TextoTextoDemais()
{
    // The shift by 20 turns bytes into MiB: 64 MiB gives 64.
    return QStringLiteral("a planilha tem mais de %1 MiB de texto").arg(MaximoTextoTotal >> 20);
}

TEscritorQuadros::TEscritorQuadros(int descritor) : m_descritor(descritor) {}

// Loops over short writes and retries EINTR. Any other failure, or a write of zero bytes, sets
// m_falhou for good. The buffer is emptied even on failure, so unwritten bytes are dropped.
bool TEscritorQuadros::Descarregar()
{
    std::size_t feito = 0;
    while (!m_falhou && feito < m_usado) {
        const ssize_t n = ::write(m_descritor, m_buffer + feito, m_usado - feito);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_falhou = true;
        else
            feito += std::size_t(n);
    }
    m_usado = 0;
    return !m_falhou;
}

// Copies in pieces and flushes only when the buffer is full. With an empty buffer and 100,000
// bytes in, 65,536 bytes are copied and flushed, then 34,464 are copied and left for a later
// flush.
bool TEscritorQuadros::Acrescentar(const void* dados, std::size_t n)
{
    const char* p = static_cast<const char*>(dados);
    while (n > 0 && !m_falhou) {
        if (m_usado == sizeof m_buffer && !Descarregar())
            break;
        const std::size_t k = std::min(n, sizeof m_buffer - m_usado);
        std::memcpy(m_buffer + m_usado, p, k);
        m_usado += k;
        p += k;
        n -= k;
    }
    return !m_falhou;
}

bool TEscritorQuadros::Cabecalho() { return Acrescentar(Assinatura, sizeof Assinatura); }

bool TEscritorQuadros::Celula(std::uint32_t linha, std::uint32_t coluna, TTipoValor tipo, double valor,
                              std::string_view texto)
{
    char r[TamanhoCelula];
    r[0] = RegistroCelula;
    Por32(r + 1, linha);
    Por32(r + 5, coluna);
    r[9] = char(tipo);
    std::uint64_t bits;
    std::memcpy(&bits, &valor, sizeof bits);
    Por32(r + 10, std::uint32_t(bits));
    Por32(r + 14, std::uint32_t(bits >> 32));
    // The length is checked before anything is appended, so a refused cell leaves the stream
    // untouched.
    if (texto.size() > MaximoTextoCelula)
        return false;
    Por32(r + 18, std::uint32_t(texto.size()));
    return Acrescentar(r, sizeof r) && Acrescentar(texto.data(), texto.size());
}

bool TEscritorQuadros::Fim(std::uint32_t linhas, std::uint32_t colunas)
{
    char r[TamanhoFim];
    r[0] = RegistroFim;
    Por32(r + 1, linhas);
    Por32(r + 5, colunas);
    // Fim flushes, so the whole reply reaches the descriptor once the end record is queued.
    return Acrescentar(r, sizeof r) && Descarregar();
}

bool TEscritorQuadros::Erro(std::string_view mensagem)
{
    if (mensagem.size() > MaximoMensagem) {
        // Cut at a character's start, never inside a UTF-8 sequence: the
        // last character kept must end within the limit.
        std::size_t corte = MaximoMensagem;
        // Steps back over continuation bytes (10xxxxxx). If byte 4096 is the second byte of a
        // two-byte character starting at 4095, corte becomes 4095 and that character is dropped
        // whole.
        while (corte > 0 && (std::uint8_t(mensagem[corte]) & 0xC0) == 0x80)
            --corte;
        mensagem = mensagem.substr(0, corte);
    }
    char r[TamanhoErro];
    r[0] = RegistroErro;
    Por32(r + 1, std::uint32_t(mensagem.size()));
    return Acrescentar(r, sizeof r) && Acrescentar(mensagem.data(), mensagem.size()) && Descarregar();
}

bool TDecodificadorQuadros::Invalido(const QString& motivo)
{
    // Invalid is a final state. The gathered bytes are dropped, and false is returned so callers
    // can return this call directly.
    m_estado = TEstado::Invalido;
    m_motivo = motivo;
    m_pendente.clear();
    return false;
}

// Needs only the fixed part. A cell needs its 22 bytes to read its text length at offset 18, and
// an error needs 5; an end record is 9 bytes, known from its type byte alone. A length above the
// cap is refused before any text is gathered, so m_pendente never holds more than one capped
// record.
std::int64_t TDecodificadorQuadros::TamanhoRegistro(const char* p, std::size_t n)
{
    switch (p[0]) {
    case RegistroCelula: {
        if (n < TamanhoCelula)
            return 0;
        const std::uint32_t texto = Le32(p + 18);
        if (texto > MaximoTextoCelula) {
            Invalido(QStringLiteral("uma célula declara um texto de %1 bytes").arg(texto));
            return -1;
        }
        return std::int64_t(TamanhoCelula) + texto;
    }
    case RegistroFim:
        return TamanhoFim;
    case RegistroErro: {
        if (n < TamanhoErro)
            return 0;
        const std::uint32_t texto = Le32(p + 1);
        if (texto > MaximoMensagem) {
            Invalido(QStringLiteral("a mensagem de erro declara %1 bytes").arg(texto));
            return -1;
        }
        return std::int64_t(TamanhoErro) + texto;
    }
    default:
        Invalido(QStringLiteral("registro de tipo desconhecido (%1)").arg(std::uint8_t(p[0])));
        return -1;
    }
}

bool TDecodificadorQuadros::Acrescentar(const char* dados, std::size_t n)
{
    while (n > 0) {
        // Only a final record enters Fim or ErroDoLeitor, so any further byte breaks the reply;
        // Invalido and GrandeDemais just return false.
        if (m_estado == TEstado::Fim || m_estado == TEstado::ErroDoLeitor)
            return Invalido(QStringLiteral("há dados depois do fim da resposta"));
        if (m_estado != TEstado::Lendo)
            return false;
        if (!m_cabecalho) {
            // The prefix gathered so far is compared, so a wrong byte is refused as soon as it
            // arrives rather than after all five.
            const std::size_t k = std::min(n, TamanhoCabecalho - std::size_t(m_pendente.size()));
            m_pendente.append(dados, qsizetype(k));
            dados += k;
            n -= k;
            if (std::memcmp(m_pendente.constData(), Assinatura, std::size_t(m_pendente.size())) != 0)
                return Invalido(QStringLiteral("a resposta não começa pelo cabeçalho esperado"));
            if (std::size_t(m_pendente.size()) == TamanhoCabecalho) {
                m_cabecalho = true;
                m_pendente.clear();
            }
            continue;
        }
        std::int64_t tamanho = 0;
        if (m_pendente.isEmpty()) {
            // A whole record at hand is taken without copying it.
            tamanho = TamanhoRegistro(dados, n);
            if (tamanho < 0)
                return false;
            // A length of 0 (fixed part incomplete) or one longer than the chunk falls through to
            // gathering.
            if (tamanho > 0 && std::size_t(tamanho) <= n) {
                // After a final record, the loop refuses any byte left.
                Registro(dados, std::size_t(tamanho));
                dados += tamanho;
                n -= std::size_t(tamanho);
                continue;
            }
        } else {
            tamanho = TamanhoRegistro(m_pendente.constData(), std::size_t(m_pendente.size()));
        }
        // Otherwise the record is gathered: first its fixed part, which
        // gives its length, then the rest.
        const char tipo = m_pendente.isEmpty() ? dados[0] : m_pendente[0];
        const std::size_t fixo = tipo == RegistroCelula ? TamanhoCelula : tipo == RegistroFim ? TamanhoFim : TamanhoErro;
        // Example: a cell with 10 text bytes arrives as 7 bytes, then 25. The first call gathers 7
        // of the 22 fixed bytes, and the length is still 0. The second call adds 15 bytes and
        // reads a length of 32. The loop runs again, adds the other 10 bytes and hands all 32 to
        // Registro.
        const std::size_t alvo = tamanho > 0 ? std::size_t(tamanho) : fixo;
        const std::size_t k = std::min(n, alvo - std::size_t(m_pendente.size()));
        m_pendente.append(dados, qsizetype(k));
        dados += k;
        n -= k;
        if (tamanho == 0) {
            tamanho = TamanhoRegistro(m_pendente.constData(), std::size_t(m_pendente.size()));
            if (tamanho < 0)
                return false;
        }
        if (tamanho > 0 && m_pendente.size() == tamanho) {
            // m_pendente is emptied before Registro runs, so the next pass starts a new record;
            // the loop reads Registro's outcome from m_estado, not from its result.
            const QByteArray registro = std::exchange(m_pendente, QByteArray());
            Registro(registro.constData(), std::size_t(registro.size()));
        }
    }
    return m_estado == TEstado::Lendo;
}

bool TDecodificadorQuadros::Registro(const char* r, std::size_t n)
{
    switch (r[0]) {
    case RegistroCelula: {
        const std::uint32_t linha = Le32(r + 1), coluna = Le32(r + 5);
        const std::uint8_t tipo = std::uint8_t(r[9]);
        const double valor = LeReal(r + 10);
        // n is the record's full length, so the text is whatever follows the 22 fixed bytes.
        const std::size_t tamanhoTexto = n - TamanhoCelula;
        if (linha < 1 || linha > MaximoLinhas || coluna < 1 || coluna > MaximoColunas)
            return Invalido(QStringLiteral("célula fora da planilha (linha %1, coluna %2)").arg(linha).arg(coluna));
        // Order is strict by row, then column, starting from (0, 0). After (3, 5), a cell at (3,
        // 2) or a repeat of (3, 5) is refused.
        if (linha < m_ultimaLinha || (linha == m_ultimaLinha && coluna <= m_ultimaColuna))
            return Invalido(QStringLiteral("célula fora de ordem (linha %1, coluna %2)").arg(linha).arg(coluna));
        // The count rises before the kind is checked; passing the cap sets GrandeDemais directly,
        // not through Invalido.
        if (++m_celulas > MaximoCelulas) {
            m_estado = TEstado::GrandeDemais;
            m_motivo = TextoCelulasDemais();
            return false;
        }
        QString texto;
        switch (TTipoValor(tipo)) {
        case TTipoValor::Numero:
        case TTipoValor::Data:
        case TTipoValor::Hora:
            // Numbers, dates and times carry no text. A time must lie in [0, 1), so 0.75 passes
            // and 1.0 is refused.
            if (!std::isfinite(valor) || tamanhoTexto != 0 ||
                (TTipoValor(tipo) == TTipoValor::Hora && !(valor >= 0 && valor < 1)))
                return Invalido(QStringLiteral("número inválido na linha %1, coluna %2").arg(linha).arg(coluna));
            break;
        case TTipoValor::Texto:
            if (valor != 0.0 || tamanhoTexto == 0)
                return Invalido(QStringLiteral("texto inválido na linha %1, coluna %2").arg(linha).arg(coluna));
            // Text bytes count against the total before their UTF-8 is checked.
            m_textoTotal += std::int64_t(tamanhoTexto);
            if (m_textoTotal > MaximoTextoTotal) {
                m_estado = TEstado::GrandeDemais;
                m_motivo = TextoTextoDemais();
                return false;
            }
            // A destination of UTF-8 bytes makes its own text when it needs
            // it: the bytes are only checked here.
            if (m_destinoUtf8 ? !QByteArrayView(r + TamanhoCelula, qsizetype(tamanhoTexto)).isValidUtf8()
                              : (texto = TextoUtf8(r + TamanhoCelula, tamanhoTexto)).isNull())
                return Invalido(QStringLiteral("texto que não é UTF-8 na linha %1, coluna %2").arg(linha).arg(coluna));
            break;
        default:
            return Invalido(QStringLiteral("tipo de célula desconhecido (%1)").arg(tipo));
        }
        // The position is recorded only after the cell has been accepted.
        m_ultimaLinha = linha;
        m_ultimaColuna = coluna;
        m_maiorColuna = std::max(m_maiorColuna, coluna);
        // The used range is not capped here: the cells are, and only they
        // are kept, so a sparse sheet of a large range reads.
        if (m_destinoUtf8)
            m_destinoUtf8(int(linha), int(coluna), TTipoValor(tipo), valor,
                          std::string_view(r + TamanhoCelula, tamanhoTexto));
        else
            m_destino(int(linha), int(coluna), TTipoValor(tipo), valor, std::move(texto));
        return true;
    }
    case RegistroFim: {
        const std::uint32_t linhas = Le32(r + 1), colunas = Le32(r + 5);
        // The range must cover every cell seen. With the last cell in row 10 and columns reaching
        // 7, an end record of 9 rows or 6 columns is refused.
        if (linhas > MaximoLinhas || colunas > MaximoColunas || linhas < m_ultimaLinha || colunas < m_maiorColuna)
            return Invalido(QStringLiteral("área usada inválida (%1 linhas, %2 colunas)").arg(linhas).arg(colunas));
        m_linhas = int(linhas);
        m_colunas = int(colunas);
        m_estado = TEstado::Fim;
        // Returns false even though the reply is complete; the caller reads the outcome from the
        // state.
        return false;
    }
    case RegistroErro: {
        const QString mensagem = TextoUtf8(r + TamanhoErro, n - TamanhoErro).trimmed();
        // A message that is not UTF-8 comes back null, and one of spaces alone trims to empty;
        // both are refused.
        if (mensagem.isEmpty())
            return Invalido(QStringLiteral("mensagem de erro vazia ou que não é UTF-8"));
        m_estado = TEstado::ErroDoLeitor;
        m_motivo = mensagem;
        return false;
    }
    }
    return Invalido(QStringLiteral("registro de tipo desconhecido"));
}

void TDecodificadorQuadros::Terminar()
{
    // A reply still in Lendo lacks its final record. With no header bytes seen and nothing
    // gathered, it is reported as empty, otherwise as cut short; a decoder already finished keeps
    // its state.
    if (m_estado == TEstado::Lendo)
        Invalido(m_cabecalho || !m_pendente.isEmpty() ? QStringLiteral("a resposta terminou antes do fim")
                                                      : QStringLiteral("a resposta veio vazia"));
}

}  // namespace quadros_planilha
