/*
 * Reads a workbook's zip package from a descriptor the caller keeps open. The constructor loads
 * the entry list once through pacote_zip::LerDiretorio. Achar finds an entry by a name that
 * ignores ASCII case, and Abrir validates that entry's local header before handing back a TParte
 * device. TParte streams the stored or deflated bytes and checks the declared size and CRC when
 * the data ends. Every device shares the package's QFile, and each one seeks to its own position
 * before every read, so reads from several devices may interleave.
 */
#include "PacoteLido.h"
#include "LeitorPlanilha.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace leitor_planilha {

namespace {

// The reason reaches TErroLeitura as UTF-8, since toStdString encodes that way.
[[noreturn]] void Falhar(const QString& motivo) { throw TErroLeitura(motivo.toStdString()); }

// Only ASCII A–Z are folded, so "Content.XML" matches "content.xml" but other bytes must match
// exactly; names of different lengths never match.
bool MesmoNome(std::string_view a, const QByteArray& b)
{
    if (a.size() != std::size_t(b.size()))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (minuscula(a[i]) != minuscula(b[qsizetype(i)]))
            return false;
    }
    return true;
}

// The inflated bytes of one entry, as a sequential device.
class TParte : public QIODevice {
public:
    // A negative window size asks zlib for raw deflate with no zlib header, which is how zip
    // stores it; m_restante counts the compressed bytes still unread.
    TParte(QFile& arquivo, const pacote_zip::TEntrada& entrada, qint64 inicioDados)
        : m_arquivo(arquivo), m_entrada(entrada), m_posicao(inicioDados), m_restante(qint64(entrada.comprimido))
    {
        if (m_entrada.metodo == 8 && inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
            m_erro = QStringLiteral("não há memória para descompactar a parte");
        // inflateEnd in the destructor runs only when inflateInit2 succeeded, and never for stored
        // entries.
        m_iniciado = m_entrada.metodo == 8 && m_erro.isEmpty();
        m_crc = crc32(0L, Z_NULL, 0);
        open(QIODevice::ReadOnly);
    }
    ~TParte() override
    {
        if (m_iniciado)
            inflateEnd(&m_z);
    }
    bool isSequential() const override { return true; }
    // The device is at its end only once the entry's data is finished and Qt's own buffer is also
    // drained.
    bool atEnd() const override { return m_fim && QIODevice::atEnd(); }
    const QString& Erro() const { return m_erro; }

protected:
    // Once m_erro is set, every later read returns -1. The produced count is checked before the
    // CRC is updated, and the exact size and CRC are checked only when the data ends.
    qint64 readData(char* destino, qint64 maximo) override
    {
        if (!m_erro.isEmpty())
            return -1;
        if (m_fim || maximo <= 0)
            return 0;
        const qint64 n = m_entrada.metodo == 0 ? Copiar(destino, maximo) : Inflar(destino, maximo);
        if (n < 0)
            return -1;
        m_produzido += quint64(n);
        if (m_produzido > m_entrada.descomprimido)
            return Quebrar(QStringLiteral("tem mais bytes do que declara (%1)").arg(m_entrada.descomprimido));
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(destino), uInt(n));
        if (m_fim) {
            if (m_produzido != m_entrada.descomprimido)
                return Quebrar(QStringLiteral("tem %1 bytes, e não os %2 que declara")
                                   .arg(m_produzido)
                                   .arg(m_entrada.descomprimido));
            if (m_crc != m_entrada.crc)
                return Quebrar(QStringLiteral("está corrompida (a soma de verificação não confere)"));
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 Quebrar(const QString& motivo)
    {
        m_erro = QStringLiteral("a parte \"%1\" do pacote zip %2").arg(QString::fromUtf8(m_entrada.nome), motivo);
        return -1;
    }
    // Reads up to `n` more compressed (or stored) bytes of the entry.
    qint64 LerArquivo(char* destino, qint64 n)
    {
        // The clamp keeps reads inside this entry's compressed bytes, so the next header is never
        // consumed.
        n = std::min(n, m_restante);
        if (n <= 0)
            return 0;
        // The seek happens on every read because other devices and Abrir move the same QFile.
        if (!m_arquivo.seek(m_posicao))
            return -1;
        const qint64 lidos = m_arquivo.read(destino, n);
        if (lidos != n)
            return -1;
        m_posicao += lidos;
        m_restante -= lidos;
        return lidos;
    }
    qint64 Copiar(char* destino, qint64 maximo)
    {
        // Never more than one byte past what the entry declares, so a part
        // that holds more is caught without reading it all.
        const qint64 falta = qint64(m_entrada.descomprimido - std::min(m_produzido, m_entrada.descomprimido)) + 1;
        const qint64 n = LerArquivo(destino, std::min(maximo, falta));
        if (n < 0)
            return Quebrar(QStringLiteral("não pôde ser lida do arquivo"));
        // For stored data the end is where the compressed bytes run out. Suppose 11 bytes are
        // stored but 10 are declared. One read asks for 11, m_produzido reaches 11 > 10, and
        // readData fails.
        m_fim = m_restante == 0;
        return n;
    }
    qint64 Inflar(char* destino, qint64 maximo)
    {
        m_z.next_out = reinterpret_cast<Bytef*>(destino);
        // avail_out is a uInt, so a huge request is capped at 1 GiB rather than truncated.
        m_z.avail_out = uInt(std::min<qint64>(maximo, 1 << 30));
        const uInt pedido = m_z.avail_out;
        // The loop runs until at least one byte comes out or the stream ends. A call that only
        // consumes input therefore doesn't return 0 before the real end.
        while (m_z.avail_out == pedido) {
            if (m_z.avail_in == 0) {
                const qint64 n = LerArquivo(m_entrada_buffer, sizeof m_entrada_buffer);
                if (n < 0)
                    return Quebrar(QStringLiteral("não pôde ser lida do arquivo"));
                m_z.next_in = reinterpret_cast<Bytef*>(m_entrada_buffer);
                m_z.avail_in = uInt(n);
            }
            const int r = inflate(&m_z, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                m_fim = true;
                break;
            }
            // Z_BUF_ERROR normally just means input is needed and the loop refills. With the
            // buffer empty and no compressed bytes left, though, the deflate stream is cut short.
            if (r == Z_BUF_ERROR && m_z.avail_in == 0 && m_restante == 0)
                return Quebrar(QStringLiteral("termina antes do fim dos dados compactados"));
            if (r != Z_OK && r != Z_BUF_ERROR)
                return Quebrar(r == Z_MEM_ERROR ? QStringLiteral("não pôde ser descompactada por falta de memória")
                                                : QStringLiteral("tem dados compactados inválidos"));
        }
        // This is the number of bytes written into `destino` by this call.
        return qint64(pedido - m_z.avail_out);
    }

    QFile& m_arquivo;
    pacote_zip::TEntrada m_entrada;
    qint64 m_posicao;
    qint64 m_restante;
    quint64 m_produzido = 0;
    uLong m_crc = 0;
    z_stream m_z{};
    bool m_iniciado = false;
    bool m_fim = false;
    QString m_erro;
    char m_entrada_buffer[1 << 16];
};

}  // namespace

TPacoteLido::TPacoteLido(int descritor)
{
    // DontCloseHandle leaves the descriptor open for the caller when the QFile closes.
    if (!m_arquivo.open(descritor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        Falhar(QStringLiteral("o arquivo não pôde ser aberto: %1").arg(m_arquivo.errorString()));
    try {
        // TErroPacote is rethrown as TErroLeitura so callers see a single error type.
        m_entradas = pacote_zip::LerDiretorio(m_arquivo);
    } catch (const pacote_zip::TErroPacote& e) {
        Falhar(e.Motivo());
    }
}

TPacoteLido::~TPacoteLido() = default;

const pacote_zip::TEntrada* TPacoteLido::Achar(std::string_view nome) const
{
    const pacote_zip::TEntrada* achada = nullptr;
    // The scan doesn't stop at the first match, so two entries whose names differ only in ASCII
    // case are refused.
    for (const pacote_zip::TEntrada& e : m_entradas) {
        if (!MesmoNome(nome, e.nome))
            continue;
        if (achada)
            Falhar(QStringLiteral("o pacote zip tem mais de uma parte \"%1\"")
                       .arg(QString::fromUtf8(nome.data(), qsizetype(nome.size()))));
        achada = &e;
    }
    return achada;
}

bool TPacoteLido::Tem(std::string_view nome) const { return Achar(nome) != nullptr; }

std::uint64_t TPacoteLido::Tamanho(std::string_view nome) const
{
    const pacote_zip::TEntrada* e = Achar(nome);
    // A missing part and an empty part both give 0; Tem tells them apart.
    return e ? e->descomprimido : 0;
}

std::unique_ptr<QIODevice> TPacoteLido::Abrir(std::string_view nome) const
{
    const QString nomeTexto = QString::fromUtf8(nome.data(), qsizetype(nome.size()));
    const pacote_zip::TEntrada* e = Achar(nome);
    if (!e)
        Falhar(QStringLiteral("falta no pacote a parte \"%1\"").arg(nomeTexto));
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (e->bandeiras & 0x01)
        Falhar(QStringLiteral("a parte \"%1\" está cifrada (a planilha está protegida por senha)").arg(nomeTexto));
    if (e->metodo != 0 && e->metodo != 8)
        Falhar(QStringLiteral("a parte \"%1\" usa um método de compactação que o leitor não conhece (%2)")
                   .arg(nomeTexto, QString::number(e->metodo)));
    // The data start after the local header, whose name and extra field
    // may differ in length from the directory's.
    uchar cabecalho[30];
    if (!m_arquivo.seek(qint64(e->local)) || m_arquivo.read(reinterpret_cast<char*>(cabecalho), 30) != 30 ||
        pacote_zip::Le32(cabecalho) != 0x04034b50u)
        Falhar(QStringLiteral("o cabeçalho da parte \"%1\" no pacote zip é inválido").arg(nomeTexto));
    // The data offset is local + 30 + name length (offset 26) + extra length (offset 28). For
    // example, local 1000 with a 20-byte name and no extra field gives 1050.
    const qint64 dados = qint64(e->local) + 30 + pacote_zip::Le16(cabecalho + 26) + pacote_zip::Le16(cabecalho + 28);
    // This keeps every compressed byte of the entry inside the file before streaming starts.
    if (quint64(dados) + e->comprimido > quint64(m_arquivo.size()))
        Falhar(QStringLiteral("a parte \"%1\" passa do fim do arquivo").arg(nomeTexto));
    return std::make_unique<TParte>(m_arquivo, *e, dados);
}

QString TPacoteLido::Erro(const QIODevice& dispositivo)
{
    // A device that Abrir did not create yields an empty reason.
    const auto* parte = dynamic_cast<const TParte*>(&dispositivo);
    return parte ? parte->Erro() : QString();
}

}  // namespace leitor_planilha
