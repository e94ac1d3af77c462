#include "telvarn/TratadorDeShapeFile.h"

#include "telvarn/GISElementos.h"

#include "ArredondamentoRapido.h"

#include "merrowin/Conversao_UTM_LL.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QThread>
#include <QVarLengthArray>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString& MensagemIncompativel()
{
    static const QString m = QStringLiteral("Arquivo de informações incompatível!");
    return m;
}

// Header of the main file and of the index.
constexpr int32_t CODIGO_ARQUIVO = 9994;
constexpr int32_t VERSAO = 1000;
constexpr int64_t TAMANHO_CABECALHO = 100;
// The main file and the index give their length in 16-bit words in a
// signed 32-bit field: neither can be longer than 2 x (2^31 - 1) bytes.
constexpr int64_t TAMANHO_MAXIMO_SHP = 2 * int64_t(std::numeric_limits<int32_t>::max());
// The smallest record: its 8-byte header (number, content length) and a
// content of one shape type (a null shape); a shorter content is refused.
constexpr int64_t TAMANHO_MINIMO_REGISTRO = 8 + 4;
constexpr int64_t TAMANHO_ENTRADA_INDICE = 8;

// How many records a main file of `tamanho` bytes can hold at most.
int64_t RegistrosQueCabem(int64_t tamanho)
{
    return std::max<int64_t>(0, tamanho - TAMANHO_CABECALHO) / TAMANHO_MINIMO_REGISTRO;
}

// How many whole entries an index of `tamanho` bytes lists.
int64_t EntradasDoIndice(int64_t tamanho)
{
    return std::max<int64_t>(0, tamanho - TAMANHO_CABECALHO) / TAMANHO_ENTRADA_INDICE;
}

// A save refuses, before anything is written, a file of the set that would
// be longer than the main file and the index can be: a reader takes no
// longer one, and a swap's check takes none for a file a save wrote.
void ExigirTamanhoGravavel(const QString& arquivo, int64_t tamanho)
{
    if (tamanho > TAMANHO_MAXIMO_SHP)
        throw EInOutError(QStringLiteral("A camada é grande demais para um shapefile: o arquivo \"%1\" passaria de "
                                         "%2 bytes, o máximo de um arquivo do conjunto. Nada foi gravado.")
                              .arg(arquivo)
                              .arg(TAMANHO_MAXIMO_SHP));
}

// A projection text is a few hundred bytes; a larger file is not one.
constexpr int64_t TAMANHO_MAXIMO_PRJ = 1 << 20;
// The attributes a table may give beyond one per byte of its file (fields
// of no length take no byte: their values are empty).
constexpr int64_t MAXIMO_ATRIBUTOS_ALEM_DOS_BYTES = 1 << 20;
// A sidecar line: fixed fields of under 128 bytes and the font's name.
constexpr int64_t TAMANHO_MAXIMO_LINHA_COR = 1 << 16;

// dBASE III limits: lengths are one byte per field, the header and record
// lengths 16 bits.
constexpr int TAMANHO_MAXIMO_CAMPO = 255;
constexpr int TAMANHO_NOME_CAMPO = 11;

// A sidecar field laid out "%2d%4d" runs into its neighbour from 1000 on.
constexpr int LARGURA_MAXIMA_CANETA = 999;

// The counts at the start of a .dbf header (little-endian): the number
// of records at offset 4, the header length at 8 and the record length at
// 10; the first TAMANHO_CONTAGENS_DBF bytes hold them.
struct TContagensDbf {
    uint32_t registros = 0;
    int cabecalho = 0;
    int registro = 0;
};
constexpr int64_t TAMANHO_CONTAGENS_DBF = 12;

TContagensDbf LerContagensDbf(TFluxoLeitura& dbf)
{
    TContagensDbf c;
    dbf.Ir(4);
    c.registros = dbf.LerUInt32LE();
    c.cabecalho = dbf.LerUInt16LE();
    c.registro = dbf.LerUInt16LE();
    return c;
}

// Kinds of the sidecar lines.
constexpr int COR_PONTO = 1;
constexpr int COR_LINHA_ANTIGA = 2;
constexpr int COR_LINHA = 3;
constexpr int COR_AREA = 4;

QString Localizar(const QString& nome)
{
    return LocalizarArquivo(QString(), nome);
}

// Shape type of the record an object is written as (0: not written).
int TipoShape(const TGISObjeto* objeto)
{
    if (dynamic_cast<const TGISAreaCircular*>(objeto) || dynamic_cast<const TGISArea*>(objeto))
        return 5;
    if (dynamic_cast<const TGISLinha*>(objeto))
        return 3;
    if (dynamic_cast<const TGISPonto*>(objeto))
        return 1;
    return 0;
}

// Six hexadecimal digits always hold what is written: system colours go as
// the colour they stand for, other values as their low 24 bits.
uint32_t CorDoArquivo(TColor cor)
{
    const uint32_t v = static_cast<uint32_t>(cor);
    if ((v & 0xFF000000u) == 0xFF000000u)
        return static_cast<uint32_t>(QColorParaCor(CorParaQColor(cor))) & 0xFFFFFFu;
    return v & 0xFFFFFFu;
}

int CodigoLatin1(QChar c)
{
    return c.unicode() <= 0xFF ? c.unicode() : int('?');
}

double Graus(int32_t segundos)
{
    return segundos / 3600.0;
}

// Reading of the sidecar as a text file: numbers are separated by blanks and
// line ends, characters are taken as they stand. The file is read through a
// window that moves along; the text being read (a number, a font name) stays
// whole in it however long it is.
class TLeitorCor {
public:
    // The bytes of the opened file (Latin-1), up to the size it had when
    // opened: only the font names become text.
    TLeitorCor(std::unique_ptr<QFile> arquivo, int64_t tamanho, qsizetype janela)
        : m_arquivo(std::move(arquivo)), m_resta(tamanho), m_janela(janela)
    {
    }

    int Inteiro()
    {
        while (Ha() && m_t[m_pos] <= ' ')
            ++m_pos;
        m_marca = m_pos;
        while (Ha() && m_t[m_pos] > ' ')
            ++m_pos;
        const qsizetype inicio = m_marca;
        m_marca = -1;
        if (m_pos == inicio)
            throw EConvertError(QStringLiteral("Fim do arquivo de cores."));
        // Plain decimal numbers (all our files hold) are read in place; any
        // other text goes to the general reader, which also reports errors.
        qsizetype i = inicio;
        const bool negativo = m_t[i] == '-';
        if (negativo || m_t[i] == '+')
            ++i;
        if (i < m_pos && m_pos - i <= 9) {
            int v = 0;
            for (; i < m_pos && m_t[i] >= '0' && m_t[i] <= '9'; ++i)
                v = v * 10 + (m_t[i] - '0');
            if (i == m_pos)
                return negativo ? -v : v;
        }
        return StrToInt(DeLatin1(m_b.mid(inicio, m_pos - inicio)));
    }
    // Six hexadecimal digits.
    TColor Cor()
    {
        if (!Ha(6))
            throw EConvertError(QStringLiteral("Fim do arquivo de cores."));
        uint32_t v = 0;
        for (int i = 0; i < 6; ++i) {
            const unsigned char c = m_t[m_pos + i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                throw EConvertError(QStringLiteral("Cor inválida: %1").arg(DeLatin1(m_b.mid(m_pos, 6))));
            v = v * 16 + uint32_t(d);
        }
        m_pos += 6;
        return static_cast<TColor>(v);
    }
    void Pular(int n)
    {
        if (!Ha(n))
            throw EConvertError(QStringLiteral("Fim do arquivo de cores."));
        m_pos += n;
    }
    // The rest of the line (without its CR LF or LF), moving past its end.
    QString RestoDaLinha()
    {
        m_marca = m_pos;
        while (Ha() && m_t[m_pos] != '\n' && m_t[m_pos] != '\r')
            ++m_pos;
        const QString r = DeLatin1(m_b.mid(m_marca, m_pos - m_marca));
        m_marca = -1;
        FinalizarLinha();
        return r;
    }
    void FinalizarLinha()
    {
        while (Ha() && m_t[m_pos] != '\n')
            ++m_pos;
        if (Ha())
            ++m_pos;
    }

private:
    // True when the next `n` bytes are at hand (reading on when needed).
    bool Ha(qsizetype n = 1)
    {
        while (m_n - m_pos < n)
            if (!Mais())
                return false;
        return true;
    }
    // Reads on: the bytes from the mark (else from the position) move to the
    // buffer's start and the next bytes of the file follow them.
    bool Mais()
    {
        if (m_fim)
            return false;
        const qsizetype guardar = m_marca >= 0 ? m_marca : m_pos;
        const qsizetype resto = m_n - guardar;
        // A long text doubles what is read next, so that it moves only a
        // few times however long it is.
        const qsizetype ler = std::max(m_janela, resto);
        if (m_b.size() < resto + ler) {
            QByteArray maior(resto + ler, Qt::Uninitialized);
            std::memcpy(maior.data(), m_b.constData() + guardar, size_t(resto));
            m_b = std::move(maior);
        } else if (guardar > 0) {
            std::memmove(m_b.data(), m_b.constData() + guardar, size_t(resto));
        }
        m_pos -= guardar;
        if (m_marca >= 0)
            m_marca -= guardar;
        const qint64 lidos = m_arquivo->read(m_b.data() + resto, std::min<int64_t>(ler, m_resta));
        if (lidos < 0)
            throw EInOutError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2")
                                  .arg(m_arquivo->fileName(), m_arquivo->errorString()));
        m_resta -= lidos;
        m_n = resto + lidos;
        m_t = reinterpret_cast<const unsigned char*>(m_b.constData());
        if (lidos == 0)
            m_fim = true;
        return lidos > 0;
    }

    std::unique_ptr<QFile> m_arquivo;
    int64_t m_resta;
    qsizetype m_janela;
    QByteArray m_b;
    const unsigned char* m_t = nullptr;
    qsizetype m_n = 0;
    qsizetype m_pos = 0;
    // Start of the text being read (kept when the window moves), -1: none.
    qsizetype m_marca = -1;
    bool m_fim = false;
};

int Faixa(int v, int minimo, int maximo, const char* oque)
{
    if (v < minimo || v > maximo)
        throw EConvertError(QStringLiteral("Valor fora da faixa (%1): %2").arg(QLatin1String(oque)).arg(v));
    return v;
}

// ---------------------------------------------------------------------------
// Opening the files of a set

QString ErroDoSistema(int erro = errno)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}

void Avisar(const QString& texto)
{
    qWarning("%s", qUtf8Printable(texto));
}

// Reads up to `n` bytes at `posicao` (fewer only where the file ends);
// -1 on an error, which errno names.
int64_t LerNaPosicao(int fd, char* destino, int64_t n, int64_t posicao)
{
    int64_t lidos = 0;
    while (lidos < n) {
        const ssize_t r = ::pread(fd, destino + lidos, size_t(n - lidos), off_t(posicao + lidos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        lidos += r;
    }
    return lidos;
}

// Opens a file of a set for reading, through the one open of a named file:
// only a plain file is opened (through a link to one as well); a pipe, a
// device or a folder is refused before anything is read from it, a pipe
// cannot hold the opening up, and the descriptor stays non-blocking (a
// plain file whose read would wait answers a read error). Null when there
// is no such file and the file is not required.
std::unique_ptr<QFile> AbrirArquivoComum(const QString& nome, bool exigido)
{
    std::optional<TArquivoAberto> aberto;
    try {
        aberto.emplace(nome);
    } catch (const EArquivoRecusado& e) {
        if (e.Tipo() == EArquivoRecusado::TTipo::NaoComum)
            throw EInOutError(QStringLiteral("O arquivo \"%1\" não é um arquivo comum e não foi lido.").arg(nome));
        if (e.Erro() == ENOENT && !exigido)
            return nullptr;
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(nome, ErroDoSistema(e.Erro())));
    }
    // The file keeps a descriptor of its own on what was checked.
    const int fd = ::fcntl(aberto->Descritor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(nome, ErroDoSistema()));
    auto f = std::make_unique<QFile>(nome);
    if (!f->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(nome, f->errorString()));
    }
    return f;
}

// The size fstat gives for an opened file.
int64_t TamanhoAberto(const QFile& f)
{
    struct stat info {};
    return ::fstat(f.handle(), &info) == 0 ? int64_t(info.st_size) : 0;
}

// The whole of an opened plain file: never more bytes than its size.
QByteArray LerAberto(QFile& f, const QString& nome)
{
    QByteArray r(qsizetype(TamanhoAberto(f)), Qt::Uninitialized);
    const int64_t lidos = LerNaPosicao(f.handle(), r.data(), r.size(), 0);
    if (lidos < 0)
        throw EInOutError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(nome, ErroDoSistema()));
    r.truncate(qsizetype(lidos));
    return r;
}

// ---------------------------------------------------------------------------
// Replacing a set as one step
//
// The four files of a set cannot be renamed at once, so a save goes through
// a swap that a crash can interrupt at any instant and that the next read or
// save finishes:
//   1. the new files are written complete beside the set, as "<base>.shp.novo",
//      "<base>.shx.novo", "<base>.dbf.novo" and "<base>.cor.novo", and flushed
//      to the disk;
//   2. the mark "<base>.shp.troca" appears (written as "<base>.shp.troca.novo"
//      and renamed): it gives the size and BLAKE2b-256 digest of each new file,
//      and from here on the new set is the one that counts;
//   3. each new file is renamed over its old one; then the mark goes.
// Without the mark, plain new files beside a set are the leftovers of a
// save that never reached its swap: the old set counts and they are
// removed. With the mark, the new files still beside the set take their
// places, but only when they are the plain files the mark describes (an
// empty mark, as saves wrote it before the mark held the digests, only with
// the new files such a save can have left). Anything else (links, pipes,
// devices, folders, files a mark does not describe) takes no part: it stays
// where it is, the set as it stands counts, and the log names it. A lock
// file "<base>.shp.trava" keeps two programs from swapping the same set at
// once; the lock of a program of this machine that died is taken over.

const char* const EXTENSOES_CONJUNTO[] = {".shp", ".shx", ".dbf", ".cor"};
constexpr int N_CONJUNTO = 4;
// How long a save waits for another program's save of the same set, and
// how long a read waits before it reads the set that counts where it stands.
constexpr int ESPERA_TRAVA_MS = 10000;
constexpr int ESPERA_TRAVA_LEITURA_MS = 1000;
// How often a read opens the set again when a save changed it meanwhile.
constexpr int TENTATIVAS_LEITURA = 8;
const QByteArray CABECALHO_MARCA = QByteArrayLiteral("troca 1");
constexpr int64_t TAMANHO_MAXIMO_MARCA = 1024;

QString NomeNovo(const QString& base, const char* extensao)
{
    return base + QLatin1String(extensao) + QLatin1String(".novo");
}

// The `i`-th file of the set (in the order of EXTENSOES_CONJUNTO), or the
// new file beside it.
QString NomeNoConjunto(const QString& base, int i, bool novo)
{
    return novo ? NomeNovo(base, EXTENSOES_CONJUNTO[i]) : base + QLatin1String(EXTENSOES_CONJUNTO[i]);
}

QString NomeMarca(const QString& base)
{
    return base + QLatin1String(".shp.troca");
}

QString NomeMarcaNova(const QString& base)
{
    return NomeNovo(base, ".shp.troca");
}

QString NomeTrava(const QString& base)
{
    return base + QLatin1String(".shp.trava");
}

// What lstat says of a name (a link is not followed).
struct TEntrada {
    bool existe = false;
    mode_t modo = 0;
    int64_t tamanho = 0;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    timespec mudanca{};

    bool Comum() const { return existe && S_ISREG(modo); }
    // The same file, not changed in between.
    bool MesmaQue(const TEntrada& o) const
    {
        return existe == o.existe && (!existe || (dispositivo == o.dispositivo && inode == o.inode &&
                                                  mudanca.tv_sec == o.mudanca.tv_sec &&
                                                  mudanca.tv_nsec == o.mudanca.tv_nsec && tamanho == o.tamanho));
    }
};

TEntrada Examinar(const QString& nome)
{
    TEntrada e;
    struct stat info {};
    if (::lstat(QFile::encodeName(nome).constData(), &info) != 0)
        return e;
    e.existe = true;
    e.modo = info.st_mode;
    e.tamanho = info.st_size;
    e.dispositivo = info.st_dev;
    e.inode = info.st_ino;
    e.mudanca = info.st_ctim;
    return e;
}

QString Nomes(const QStringList& nomes)
{
    QStringList r;
    for (const QString& n : nomes)
        r << QLatin1Char('"') + n + QLatin1Char('"');
    return r.join(QLatin1String(", "));
}

// Flushes the folder's entries (creations, renames, removals) to the disk.
void SincronizarPasta(const QString& arquivo)
{
    const QByteArray pasta = QFile::encodeName(QFileInfo(arquivo).absolutePath());
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes a whole new file (never through a link left in its place) and
// waits until its bytes are on the disk; a failure names its cause.
void GravarNoDisco(const QString& nome, const QByteArray& dados)
{
    const QByteArray n = QFile::encodeName(nome);
    ::unlink(n.constData());
    const int fd = ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    int erro = fd < 0 ? errno : 0;
    for (qsizetype escritos = 0; erro == 0 && escritos < dados.size();) {
        const ssize_t r = ::write(fd, dados.constData() + escritos, size_t(dados.size() - escritos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            erro = r < 0 ? errno : EIO;
        else
            escritos += r;
    }
    if (erro == 0 && ::fsync(fd) != 0)
        erro = errno;
    if (fd >= 0 && ::close(fd) != 0 && erro == 0)
        erro = errno;
    if (erro != 0)
        throw EInOutError(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(nome, ErroDoSistema(erro)));
}

// Renames over an existing file in one step.
void Substituir(const QString& de, const QString& para)
{
    if (::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0)
        throw EInOutError(
            QStringLiteral("Não foi possível substituir o arquivo \"%1\": %2").arg(para, ErroDoSistema()));
}

QByteArray Resumo(const QByteArray& dados)
{
    return QCryptographicHash::hash(dados, QCryptographicHash::Blake2b_256);
}

// The mark of a save of the four files.
QByteArray MontarMarca(const QByteArray (&dados)[N_CONJUNTO])
{
    QByteArray r = CABECALHO_MARCA + '\n';
    for (int i = 0; i < N_CONJUNTO; ++i)
        r += QByteArray(EXTENSOES_CONJUNTO[i]) + ' ' + QByteArray::number(dados[i].size()) + ' ' +
             Resumo(dados[i]).toHex() + '\n';
    return r;
}

// A file a mark lists, opened for the check (not through a link).
struct TArquivoMarcado {
    QString nome;
    int fd = -1;
    int64_t tamanho = 0;
    int64_t alocado = 0;  // the bytes its blocks take on the disk
    QByteArray resumo;

    TArquivoMarcado() = default;
    TArquivoMarcado(const TArquivoMarcado&) = delete;
    TArquivoMarcado& operator=(const TArquivoMarcado&) = delete;
    ~TArquivoMarcado()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A file whose blocks on the disk hold less than half its length, a
// megabyte or more short of it, is sparse when it also has a hole: a save
// writes every byte of its files. The hole tells a sparse file apart from
// one a compressing file system keeps in fewer blocks than its bytes; a
// small file costs little to hash and is not asked.
constexpr int64_t FALTA_MINIMA_ESPARSO = 1 << 20;

bool Esparso(const TArquivoMarcado& a)
{
    if (a.tamanho - a.alocado < FALTA_MINIMA_ESPARSO || a.alocado >= a.tamanho / 2)
        return false;
    const off_t buraco = ::lseek(a.fd, 0, SEEK_HOLE);
    return buraco >= 0 && int64_t(buraco) < a.tamanho;
}

// Why the `i`-th file a mark lists (in the order of EXTENSOES_CONJUNTO)
// cannot be the one a save of ours wrote beside the others (empty: it can
// be), from what costs nothing to know: the sizes the mark gives, the
// counts in the .dbf's header and the blocks each file takes. No file of a
// set is longer than the main file and the index can give in their length
// field, in 16-bit words in a signed 32-bit field (a save refuses to write
// one); the index lists no more records than the main file holds; the .dbf
// counts the records the index lists and holds, after its header, exactly
// one record of the length its header gives for each; the .cor holds one
// line of at most TAMANHO_MAXIMO_LINHA_COR bytes for each of them; and no
// file is sparse.
QString ForaDoConjunto(int i, const TArquivoMarcado (&arquivos)[N_CONJUNTO])
{
    const TArquivoMarcado& a = arquivos[i];
    const QString nome = QLatin1Char('"') + a.nome + QLatin1Char('"');
    if (a.tamanho > TAMANHO_MAXIMO_SHP)
        return QStringLiteral("%1 tem %2 bytes, mais do que os %3 que um arquivo do conjunto pode ter")
            .arg(nome)
            .arg(a.tamanho)
            .arg(TAMANHO_MAXIMO_SHP);
    const int64_t registros = EntradasDoIndice(arquivos[1].tamanho);
    switch (i) {
    case 1: {
        const int64_t maximo = TAMANHO_CABECALHO + TAMANHO_ENTRADA_INDICE * RegistrosQueCabem(arquivos[0].tamanho);
        if (a.tamanho > maximo)
            return QStringLiteral("%1 tem %2 bytes, mais do que o índice dos registros que cabem no arquivo "
                                  "principal (%3)")
                .arg(nome)
                .arg(a.tamanho)
                .arg(maximo);
        break;
    }
    case 2: {
        if (a.tamanho < TAMANHO_CONTAGENS_DBF)
            return QStringLiteral("%1 tem %2 bytes, menos do que o cabeçalho de uma tabela de atributos")
                .arg(nome)
                .arg(a.tamanho);
        QByteArray bytes(TAMANHO_CONTAGENS_DBF, Qt::Uninitialized);
        if (LerNaPosicao(a.fd, bytes.data(), bytes.size(), 0) != bytes.size())
            return QStringLiteral("%1 não pôde ser lido: %2").arg(nome, ErroDoSistema());
        TFluxoLeitura f(bytes, a.nome);
        const TContagensDbf c = LerContagensDbf(f);
        if (int64_t(c.registros) != registros)
            return QStringLiteral("%1 conta %2 registros, e o índice \"%3\" lista %4")
                .arg(nome)
                .arg(c.registros)
                .arg(arquivos[1].nome)
                .arg(registros);
        const int64_t devido = c.cabecalho + int64_t(c.registros) * c.registro;
        if (a.tamanho != devido)
            return QStringLiteral("%1 tem %2 bytes, e seu cabeçalho dá %3 (%4 registros de %5 bytes depois de "
                                  "%6 de cabeçalho)")
                .arg(nome)
                .arg(a.tamanho)
                .arg(devido)
                .arg(c.registros)
                .arg(c.registro)
                .arg(c.cabecalho);
        break;
    }
    case 3:
        if (a.tamanho > registros * TAMANHO_MAXIMO_LINHA_COR)
            return QStringLiteral("%1 tem %2 bytes, mais do que as linhas dos %3 registros do índice comportam (%4)")
                .arg(nome)
                .arg(a.tamanho)
                .arg(registros)
                .arg(registros * TAMANHO_MAXIMO_LINHA_COR);
        break;
    default:
        break;
    }
    if (Esparso(a))
        return QStringLiteral("%1 é um arquivo esparso: tem %2 bytes, dos quais só %3 ocupam o disco, e uma "
                              "gravação escreve todos os bytes dos seus arquivos")
            .arg(nome)
            .arg(a.tamanho)
            .arg(a.alocado);
    return QString();
}

// True when the bytes of the opened file are those of the digest.
bool ConfereResumo(const TArquivoMarcado& a)
{
    QCryptographicHash h(QCryptographicHash::Blake2b_256);
    QByteArray bloco(qsizetype(std::min<int64_t>(a.tamanho, 1 << 20)), Qt::Uninitialized);
    for (int64_t pos = 0; pos < a.tamanho;) {
        const int64_t lidos = LerNaPosicao(a.fd, bloco.data(), std::min<int64_t>(bloco.size(), a.tamanho - pos), pos);
        if (lidos <= 0)
            return false;
        h.addData(QByteArrayView(bloco.constData(), qsizetype(lidos)));
        pos += lidos;
    }
    return h.result() == a.resumo;
}

// True when the mark `marca` (a plain file) describes the set's new files:
// those still beside the set (`novos`) and those already in their places.
// What costs nothing comes first: each file must be a plain file (not a
// link) of the size the mark gives, one a save of ours could have written
// beside the others (ForaDoConjunto; one that cannot be is named in the
// log); only then are the digests computed, the smallest file first, so
// that a mark that does not describe the files costs no more than the
// smaller ones' bytes, and a mark of files a save could have written no
// more than their bytes.
bool MarcaConfere(const QString& base, const QString& marca, const bool (&novos)[N_CONJUNTO])
{
    const int fd = ::open(QFile::encodeName(marca).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray texto(TAMANHO_MAXIMO_MARCA + 1, Qt::Uninitialized);
    const int64_t lidos = LerNaPosicao(fd, texto.data(), texto.size(), 0);
    ::close(fd);
    if (lidos < 0 || lidos > TAMANHO_MAXIMO_MARCA)
        return false;
    texto.truncate(qsizetype(lidos));
    const QList<QByteArray> linhas = texto.split('\n');
    if (linhas.size() != N_CONJUNTO + 2 || linhas.front() != CABECALHO_MARCA || !linhas.back().isEmpty())
        return false;
    TArquivoMarcado arquivos[N_CONJUNTO];
    for (int i = 0; i < N_CONJUNTO; ++i) {
        const QList<QByteArray> campos = linhas[i + 1].split(' ');
        bool ok = false;
        const qint64 tamanho = campos.size() == 3 ? campos[1].toLongLong(&ok) : -1;
        if (!ok || tamanho < 0 || campos[0] != EXTENSOES_CONJUNTO[i] || campos[2].size() != 64)
            return false;
        TArquivoMarcado& a = arquivos[i];
        a.nome = NomeNoConjunto(base, i, novos[i]);
        a.tamanho = tamanho;
        a.resumo = QByteArray::fromHex(campos[2]);
        a.fd = ::open(QFile::encodeName(a.nome).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (a.fd < 0 || ::fstat(a.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != tamanho)
            return false;
        a.alocado = int64_t(info.st_blocks) * 512;
    }
    for (int i = 0; i < N_CONJUNTO; ++i) {
        const QString motivo = ForaDoConjunto(i, arquivos);
        if (!motivo.isEmpty()) {
            Avisar(QStringLiteral("%1: nenhum arquivo da marca \"%2\" foi conferido.").arg(motivo, marca));
            return false;
        }
    }
    int ordem[N_CONJUNTO];
    for (int i = 0; i < N_CONJUNTO; ++i)
        ordem[i] = i;
    std::stable_sort(std::begin(ordem), std::end(ordem),
                     [&](int a, int b) { return arquivos[a].tamanho < arquivos[b].tamanho; });
    for (const int i : ordem)
        if (!ConfereResumo(arquivos[i]))
            return false;
    return true;
}

// What lies beside the set of `base`.
struct TTroca {
    enum { AUSENTE, NOSSA, ESTRANHA } marca = AUSENTE;
    bool novos[N_CONJUNTO] = {};  // a plain new file stands beside the set file
    QStringList restos;          // plain files a save left without reaching its swap
};

// Tells a swap a save of ours left apart from anything else beside the set;
// what takes no part is named in the log. A mark whose sizes and digests
// are not those of the new files (an empty one included) is never acted
// on. `gravando`: a save asks, which then replaces what takes no part.
TTroca ExaminarTroca(const QString& base, bool gravando = false)
{
    TTroca t;
    QStringList presentes, outros;
    for (int i = 0; i < N_CONJUNTO; ++i) {
        const QString nome = NomeNovo(base, EXTENSOES_CONJUNTO[i]);
        const TEntrada e = Examinar(nome);
        t.novos[i] = e.Comum();
        if (e.Comum())
            presentes << nome;
        else if (e.existe)
            outros << nome;
    }
    const QString marca = NomeMarca(base);
    const TEntrada m = Examinar(marca);
    if (!m.existe) {
        t.restos = presentes;
        if (Examinar(NomeMarcaNova(base)).Comum())
            t.restos << NomeMarcaNova(base);
    } else if (m.Comum() && outros.isEmpty() && MarcaConfere(base, marca, t.novos)) {
        t.marca = TTroca::NOSSA;
    } else {
        t.marca = TTroca::ESTRANHA;
        const QString destino =
            gravando ? QStringLiteral("nada foi trocado com eles, e a gravação os substitui pelos seus, ou para sem "
                                      "mudar nada se algum não for um arquivo comum")
                     : QStringLiteral("nada foi trocado e ficam onde estão");
        Avisar(QStringLiteral("\"%1\" não é a marca de uma troca deixada por uma gravação da camada \"%2\" "
                              "com os arquivos ao seu lado; %3: %4.")
                   .arg(marca, base, destino, Nomes(QStringList{marca} + presentes + outros)));
        return t;
    }
    if (!outros.isEmpty())
        Avisar(QStringLiteral("Não são arquivos comuns e ficam onde estão, fora da camada \"%1\": %2.")
                   .arg(base, Nomes(outros)));
    return t;
}

// Renames the new files over the old ones and removes the mark (the lock
// held, the mark written).
void Trocar(const QString& base, const bool (&novos)[N_CONJUNTO])
{
    for (int i = 0; i < N_CONJUNTO; ++i)
        if (novos[i])
            Substituir(NomeNoConjunto(base, i, true), NomeNoConjunto(base, i, false));
    const QString marca = NomeMarca(base);
    SincronizarPasta(marca);
    if (::unlink(QFile::encodeName(marca).constData()) != 0)
        throw EInOutError(QStringLiteral("Não foi possível remover o arquivo \"%1\": %2").arg(marca, ErroDoSistema()));
    SincronizarPasta(marca);
}

// Finishes the swap a save of ours left halfway, or removes the leftovers
// of a save that never reached its swap (the lock held); `t` is what lies
// beside the set.
void ConcluirTroca(const QString& base, const TTroca& t)
{
    if (t.marca == TTroca::NOSSA)
        Trocar(base, t.novos);
    for (const QString& r : t.restos)
        QFile::remove(r);
}

bool TrocaPendente(const QString& base)
{
    for (const QString& nome : {NomeMarca(base), NomeMarcaNova(base), NomeTrava(base)})
        if (Examinar(nome).existe)
            return true;
    for (const char* e : EXTENSOES_CONJUNTO)
        if (Examinar(NomeNovo(base, e)).existe)
            return true;
    return false;
}

// Who holds a lock, as its file says: process, program, machine and the
// machine's identity.
struct TDonoTrava {
    bool lido = false;
    qint64 pid = 0;
    QString programa, maquina;
    QByteArray identidade;

    // Only a holder on this machine can be seen to be alive or dead.
    bool DesteComputador() const
    {
        return maquina == QSysInfo::machineHostName() &&
               (identidade.isEmpty() || identidade == QSysInfo::machineUniqueId());
    }
};

TDonoTrava DonoDaTrava(const QString& nome)
{
    TDonoTrava d;
    if (!Examinar(nome).Comum())
        return d;
    try {
        const auto f = AbrirArquivoComum(nome, false);
        if (!f || TamanhoAberto(*f) > TAMANHO_MAXIMO_MARCA)
            return d;
        const QList<QByteArray> linhas = LerAberto(*f, nome).split('\n');
        d.pid = linhas.value(0).toLongLong(&d.lido);
        d.lido = d.lido && d.pid > 0;
        d.programa = QString::fromUtf8(linhas.value(1));
        d.maquina = QString::fromUtf8(linhas.value(2));
        d.identidade = linhas.value(3).trimmed();
    } catch (const Exception&) {
    }
    return d;
}

// Takes the set's lock, waiting up to `espera` ms for a live holder on this
// machine; a holder on another machine cannot be seen to be alive, and is
// not waited for. The lock of a program of this machine that died is taken
// over, even one that died while it was making the lock file and left no
// holder in it. A lock file that is not a plain file is never opened.
bool Travar(QLockFile& trava, const QString& base, int espera)
{
    const QString nome = NomeTrava(base);
    const TEntrada e = Examinar(nome);
    if (e.existe && !e.Comum()) {
        Avisar(QStringLiteral("O arquivo de trava \"%1\" não é um arquivo comum e fica onde está.").arg(nome));
        return false;
    }
    trava.setStaleLockTime(0);  // only a dead holder frees it: a large save takes long
    if (trava.tryLock(0))
        return true;
    if (trava.error() != QLockFile::LockFailedError)
        return false;
    // A file without holder gets a moment for its holder to be written in;
    // the removal also fails while a live holder has the file.
    TDonoTrava dono = DonoDaTrava(nome);
    if (!dono.lido) {
        QThread::msleep(200);
        dono = DonoDaTrava(nome);
        if (!dono.lido) {
            if (trava.removeStaleLockFile() && trava.tryLock(0))
                return true;
            dono = DonoDaTrava(nome);
        }
    }
    if (dono.lido && !dono.DesteComputador())
        return false;
    return trava.tryLock(espera);
}

QString MensagemTrava(const QLockFile& trava, const QString& base)
{
    const QString nome = NomeTrava(base);
    const TEntrada e = Examinar(nome);
    if (e.existe && !e.Comum())
        return QStringLiteral(
                   "O arquivo de trava \"%1\" da camada \"%2\" não é um arquivo comum; remova-o para gravar "
                   "a camada.")
            .arg(nome, base);
    if (trava.error() != QLockFile::LockFailedError)
        return QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(nome);
    const TDonoTrava dono = DonoDaTrava(nome);
    if (!dono.lido)
        return QStringLiteral("A camada \"%1\" está sendo gravada por outro programa (arquivo de trava \"%2\").")
            .arg(base, nome);
    return QStringLiteral("A camada \"%1\" está sendo gravada por outro programa: \"%2\", processo %3, no computador "
                          "\"%4\", segundo o arquivo de trava \"%5\". Se esse programa não está gravando a camada, "
                          "remova esse arquivo.")
        .arg(base, dono.programa)
        .arg(dono.pid)
        .arg(dono.maquina, nome);
}

// Replaces the set of `base` by the four files (in the order of
// EXTENSOES_CONJUNTO) so that either the whole old set or the whole new one
// can be read at every instant.
void GravarConjunto(const QString& base, const QByteArray (&dados)[N_CONJUNTO])
{
    QLockFile trava(NomeTrava(base));
    if (!Travar(trava, base, ESPERA_TRAVA_MS))
        throw EInOutError(MensagemTrava(trava, base));
    // A swap an earlier save left halfway is finished first.
    ConcluirTroca(base, ExaminarTroca(base, true));
    // What the save cannot write or swap through stops it before anything
    // changes: a name of the swap taken by something else than a plain file,
    // a set file that is not a file or that the user made read-only.
    QStringList nomes{NomeMarca(base), NomeMarcaNova(base)};
    for (const char* e : EXTENSOES_CONJUNTO)
        nomes << NomeNovo(base, e);
    for (const QString& nome : nomes) {
        const TEntrada e = Examinar(nome);
        if (e.existe && !e.Comum())
            throw EInOutError(QStringLiteral("Não foi possível gravar a camada \"%1\": \"%2\" não é um arquivo comum; "
                                             "remova-o para gravar a camada.")
                                  .arg(base, nome));
    }
    for (const char* e : EXTENSOES_CONJUNTO) {
        const QString destino = base + QLatin1String(e);
        const QByteArray d = QFile::encodeName(destino);
        struct stat info {};
        if (::stat(d.constData(), &info) != 0)
            continue;
        if (!S_ISREG(info.st_mode))
            throw EInOutError(
                QStringLiteral("Não foi possível gravar o arquivo \"%1\": não é um arquivo.").arg(destino));
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(d.constData(), W_OK) != 0)
            throw EInOutError(
                QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo é somente para leitura.")
                    .arg(destino));
    }
    try {
        for (int i = 0; i < N_CONJUNTO; ++i)
            GravarNoDisco(NomeNovo(base, EXTENSOES_CONJUNTO[i]), dados[i]);
        GravarNoDisco(NomeMarcaNova(base), MontarMarca(dados));
        Substituir(NomeMarcaNova(base), NomeMarca(base));
    } catch (...) {
        for (const char* e : EXTENSOES_CONJUNTO)
            QFile::remove(NomeNovo(base, e));
        QFile::remove(NomeMarcaNova(base));
        throw;
    }
    SincronizarPasta(base);
    // From here the new set counts: a failure leaves the swap to the next
    // read or save.
    const bool todos[N_CONJUNTO] = {true, true, true, true};
    Trocar(base, todos);
}

// The files of a set opened for one read, in the order of
// EXTENSOES_CONJUNTO and then the ".prj" (null: no such file).
struct TConjuntoAberto {
    std::unique_ptr<QFile> arquivos[N_CONJUNTO + 1];
    QString nomes[N_CONJUNTO + 1];

    // True when each name still leads to the file opened under it (or
    // still to none).
    bool Inalterado() const
    {
        for (int i = 0; i <= N_CONJUNTO; ++i) {
            struct stat agora {}, aberto {};
            const bool existe = ::stat(QFile::encodeName(nomes[i]).constData(), &agora) == 0;
            if (existe != bool(arquivos[i]))
                return false;
            if (existe && (::fstat(arquivos[i]->handle(), &aberto) != 0 || aberto.st_dev != agora.st_dev ||
                           aberto.st_ino != agora.st_ino))
                return false;
        }
        return true;
    }
};

// Opens the files of the set that counts: the new files of a swap of ours
// that could not be finished where they stand, else the set's own.
TConjuntoAberto AbrirArquivos(const QString& base, const QString& arquivo, const TTroca& troca)
{
    TConjuntoAberto c;
    bool novo[N_CONJUNTO + 1] = {};
    for (int i = 0; i < N_CONJUNTO; ++i) {
        novo[i] = troca.marca == TTroca::NOSSA && troca.novos[i];
        c.nomes[i] = novo[i] ? NomeNoConjunto(base, i, true) : Localizar(NomeNoConjunto(base, i, false));
    }
    if (base.size() != arquivo.size() && !novo[0] && Examinar(arquivo).existe)
        c.nomes[0] = arquivo;
    c.nomes[N_CONJUNTO] = Localizar(base + QLatin1String(".prj"));
    // A new file the set that counts takes is never missing.
    for (int i = 0; i <= N_CONJUNTO; ++i)
        c.arquivos[i] = AbrirArquivoComum(c.nomes[i], i == 0 || novo[i]);
    return c;
}

// The names another program's save changes while it swaps, as they stand:
// the mark, the mark being made and the new files.
struct TVistaTroca {
    TEntrada marca, marcaNova, novos[N_CONJUNTO];

    // True when nothing a swap goes through changed since `antes`; the new
    // files count only where a mark stood at first, as only then may the
    // files opened be chosen by them.
    bool MesmaQue(const TVistaTroca& antes) const
    {
        if (!marca.MesmaQue(antes.marca))
            return false;
        if (!antes.marca.existe)
            return true;
        if (!marcaNova.MesmaQue(antes.marcaNova))
            return false;
        for (int i = 0; i < N_CONJUNTO; ++i)
            if (!novos[i].MesmaQue(antes.novos[i]))
                return false;
        return true;
    }
};

TVistaTroca VerTroca(const QString& base)
{
    TVistaTroca v;
    v.marca = Examinar(NomeMarca(base));
    v.marcaNova = Examinar(NomeMarcaNova(base));
    for (int i = 0; i < N_CONJUNTO; ++i)
        v.novos[i] = Examinar(NomeNovo(base, EXTENSOES_CONJUNTO[i]));
    return v;
}

// Opens the whole old set or the whole new one of `base`. An interrupted
// swap is finished when the lock can be had; when it cannot (a folder the
// user may only read, a save in progress elsewhere), the files of the set
// that counts are opened where they stand, and opened again when a save
// changed them meanwhile. Once open, a save may replace them: the read
// goes on with the files it has.
TConjuntoAberto AbrirConjunto(const QString& base, const QString& arquivo)
{
    for (int tentativa = 1;; ++tentativa) {
        // Another program that changed the set gets a moment to go on
        // before the read looks again.
        if (tentativa > 1)
            QThread::msleep(20 * (tentativa - 1));
        QLockFile trava(NomeTrava(base));
        const bool travado = TrocaPendente(base) && Travar(trava, base, ESPERA_TRAVA_LEITURA_MS);
        // The swap's names as they stand before what lies beside the set is
        // examined: a save that changes them meanwhile (makes its mark,
        // renames a new file) makes the read open again.
        const TVistaTroca vista = VerTroca(base);
        TTroca troca = travado || vista.marca.existe ? ExaminarTroca(base) : TTroca{};
        if (travado) {
            try {
                ConcluirTroca(base, troca);
                troca = TTroca{};
            } catch (const Exception&) {
                // read below from where the files stand
                troca = ExaminarTroca(base);
            }
        }
        TConjuntoAberto c;
        try {
            c = AbrirArquivos(base, arquivo, troca);
        } catch (const Exception&) {
            // A new file may have been renamed into its place meanwhile.
            if (travado || troca.marca != TTroca::NOSSA || tentativa == TENTATIVAS_LEITURA)
                throw;
            continue;
        }
        if (travado || (VerTroca(base).MesmaQue(vista) && c.Inalterado()))
            return c;
        if (tentativa == TENTATIVAS_LEITURA)
            throw EInOutError(QStringLiteral("A camada \"%1\" mudou a cada tentativa de leitura: outro programa a está "
                                             "gravando. Tente de novo.")
                                  .arg(base));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Byte streams

namespace {
// The window a file is read through: large enough that a read costs little
// per record, small enough to stay in the processor's cache.
#ifdef TELVARN_JANELA_LEITURA
constexpr int64_t TAMANHO_JANELA = TELVARN_JANELA_LEITURA;
#else
constexpr int64_t TAMANHO_JANELA = 256 * 1024;
#endif
}  // namespace

TFluxoLeitura::TFluxoLeitura(const QByteArray& dados, const QString& arquivo)
    : m_dados(dados),
      m_p(m_dados.constData()),
      m_tamanho(m_dados.size()),
      m_limite(m_tamanho),
      m_fimJanela(m_tamanho),
      m_arquivo(arquivo)
{
}

TFluxoLeitura::TFluxoLeitura(const QString& arquivo) : TFluxoLeitura(AbrirArquivoComum(arquivo, true), arquivo) {}

TFluxoLeitura::TFluxoLeitura(std::unique_ptr<QFile> aberto, const QString& arquivo)
    : m_tamanho(TamanhoAberto(*aberto)), m_limite(m_tamanho), m_arquivoAberto(std::move(aberto)), m_arquivo(arquivo)
{
}

TFluxoLeitura::~TFluxoLeitura() = default;

void TFluxoLeitura::Carregar(int64_t n)
{
    // Only a file read through a window gets here: the checks before made
    // sure the n bytes lie inside the file.
    if (!m_arquivoAberto)
        FalharLimite();
    int64_t inicio = m_pos;
    int64_t quer;
    if (m_relidos + std::max(n, TAMANHO_JANELA) > 2 * m_tamanho) {
        // Records visited in a scattered order (an index that jumps about)
        // would read the file over and over: the rest is read whole.
        inicio = 0;
        quer = m_tamanho;
    } else if (m_pos < m_janela) {
        // Going back (an index that lists the records from the end): the
        // window mostly holds what comes before the bytes asked for, with
        // room for a record after them.
        inicio = std::max<int64_t>(0, m_pos - (TAMANHO_JANELA - TAMANHO_JANELA / 16));
        quer = std::min(std::max(TAMANHO_JANELA, m_pos + n - inicio), m_tamanho - inicio);
    } else {
        quer = std::min(std::max(n, TAMANHO_JANELA), m_tamanho - m_pos);
    }
    if (m_dados.size() < quer) {
        m_dados = QByteArray();  // the old bytes need not move along
        m_dados.resize(qsizetype(std::max(quer, TAMANHO_JANELA)));
    }
    const int64_t lidos = LerNaPosicao(m_arquivoAberto->handle(), m_dados.data(), quer, inicio);
    if (lidos < 0)
        throw EInOutError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(m_arquivo, ErroDoSistema()));
    m_relidos += lidos;
    m_p = m_dados.constData();
    m_janela = inicio;
    m_fimJanela = inicio + lidos;
    // A file that shrank under the read ends where its bytes end.
    if (m_fimJanela < m_pos + n) {
        m_tamanho = std::min(m_tamanho, std::max(m_fimJanela, m_pos));
        m_limite = std::min(m_limite, m_tamanho);
        FalharLimite();
    }
}

void TFluxoLeitura::Falhar(const QString& motivo) const
{
    throw EInOutError(QStringLiteral("Arquivo \"%1\" inválido: %2 (posição %3).").arg(m_arquivo, motivo).arg(m_pos));
}

void TFluxoLeitura::FalharLimite() const
{
    Falhar(m_limite < m_tamanho ? QStringLiteral("dados além do fim do registro")
                                : QStringLiteral("fim de arquivo inesperado"));
}

void TFluxoLeitura::Ir(int64_t posicao)
{
    if (posicao < 0 || posicao > m_tamanho)
        Falhar(QStringLiteral("posição fora do arquivo"));
    m_pos = posicao;
}

void TFluxoLeitura::Limitar(int64_t fim)
{
    if (fim < 0 || fim > m_tamanho) {
        m_limite = m_tamanho;
        return;
    }
    m_limite = fim;
    if (fim > m_pos)
        Exigir(fim - m_pos);
}

int32_t TFluxoLeitura::LerInt32BE()
{
    Exigir(4);
    const auto* b = reinterpret_cast<const unsigned char*>(Atual());
    m_pos += 4;
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}

uint32_t TFluxoLeitura::LerUInt32LE()
{
    Exigir(4);
    const auto* b = reinterpret_cast<const unsigned char*>(Atual());
    m_pos += 4;
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t TFluxoLeitura::LerInt32LE()
{
    return static_cast<int32_t>(LerUInt32LE());
}

uint16_t TFluxoLeitura::LerUInt16LE()
{
    Exigir(2);
    const auto* b = reinterpret_cast<const unsigned char*>(Atual());
    m_pos += 2;
    return uint16_t(b[0] | (b[1] << 8));
}

uint8_t TFluxoLeitura::LerByte()
{
    Exigir(1);
    const auto v = static_cast<uint8_t>(*Atual());
    ++m_pos;
    return v;
}

double TFluxoLeitura::LerDouble()
{
    Exigir(8);
    double v;
    std::memcpy(&v, Atual(), 8);  // little-endian host
    m_pos += 8;
    return v;
}

const char* TFluxoLeitura::LerBytes(int64_t n)
{
    Exigir(n);
    const char* r = Atual();
    m_pos += n;
    return r;
}

void TFluxoEscrita::GravarInt32BE(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    const char b[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
    m_dados.append(b, 4);
}

void TFluxoEscrita::GravarUInt32LE(uint32_t u)
{
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    m_dados.append(b, 4);
}

void TFluxoEscrita::GravarInt32LE(int32_t v)
{
    GravarUInt32LE(static_cast<uint32_t>(v));
}

void TFluxoEscrita::GravarUInt16LE(uint16_t v)
{
    const char b[2] = {char(v), char(v >> 8)};
    m_dados.append(b, 2);
}

void TFluxoEscrita::GravarByte(uint8_t v)
{
    m_dados.append(char(v));
}

void TFluxoEscrita::GravarDouble(double v)
{
    char b[8];
    std::memcpy(b, &v, 8);  // little-endian host
    m_dados.append(b, 8);
}

void TFluxoEscrita::GravarBytes(const QByteArray& bytes)
{
    m_dados.append(bytes);
}

void TFluxoEscrita::GravarBytes(const char* p, int64_t n)
{
    m_dados.append(p, n);
}

void TFluxoEscrita::CorrigirInt32BE(int64_t posicao, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    char* d = m_dados.data() + posicao;
    d[0] = char(u >> 24);
    d[1] = char(u >> 16);
    d[2] = char(u >> 8);
    d[3] = char(u);
}

// ---------------------------------------------------------------------------
// Handler

namespace {
TTratadorDeShapeFile::TAoValidar& Validar()
{
    static TTratadorDeShapeFile::TAoValidar validar;
    return validar;
}
}  // namespace

TTratadorDeShapeFile::TTratadorDeShapeFile(TGISObjetoList* lista) : TGISTratadorDeArquivo(lista)
{
    AtribuirFiltroLeitura(QStringList{FILTRO});
    AtribuirFiltroGravacao(QStringList{FILTRO});
}

TTratadorDeShapeFile::~TTratadorDeShapeFile() = default;

bool TTratadorDeShapeFile::Reconhece(QIODevice&)
{
    return true;
}

void TTratadorDeShapeFile::AtribuirValidar(const TAoValidar& validar)
{
    Validar() = validar;
}

TTratadorDeShapeFile::TAoValidar TTratadorDeShapeFile::ObterValidar()
{
    return Validar();
}

bool TTratadorDeShapeFile::DoValido(TGISObjeto* objeto)
{
    const TAoValidar& v = Validar();
    return !v || v(this, objeto);
}

QDate TTratadorDeShapeFile::DataDeGravacao() const
{
    return QDate::currentDate();
}

QString TTratadorDeShapeFile::NomeBaseLeitura(const QString& arquivo)
{
    if (arquivo.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive))
        return arquivo.left(arquivo.size() - 4);
    return arquivo;
}

QString TTratadorDeShapeFile::NomeBaseGravacao(const QString& arquivo)
{
    if (arquivo.endsWith(QLatin1String(".shp"), Qt::CaseSensitive))
        return arquivo.left(arquivo.size() - 4);
    return arquivo;
}

QString TTratadorDeShapeFile::LerString(TFluxoLeitura& fluxo, int tamanho)
{
    const char* p = fluxo.LerBytes(tamanho);
    const void* nul = std::memchr(p, 0, size_t(tamanho));
    const qsizetype n = nul ? static_cast<const char*>(nul) - p : tamanho;
    return DeLatin1(QByteArray::fromRawData(p, n));
}

void TTratadorDeShapeFile::GravarString(TFluxoEscrita& fluxo, const QString& texto, int tamanho, char preenchimento)
{
    const QByteArray b = ParaLatin1(texto);
    if (b.size() >= tamanho) {
        fluxo.GravarBytes(b.constData(), tamanho);
        return;
    }
    fluxo.GravarBytes(b);
    fluxo.GravarByte(0);
    fluxo.GravarBytes(QByteArray(tamanho - b.size() - 1, preenchimento));
}

// ---------------------------------------------------------------------------
// Projection

void TTratadorDeShapeFile::LerPRJ(const QString& arquivo)
{
    LerPRJ(*AbrirArquivoComum(arquivo, true), arquivo);
}

void TTratadorDeShapeFile::LerPRJ(QFile& aberto, const QString& arquivo)
{
    if (TamanhoAberto(aberto) > TAMANHO_MAXIMO_PRJ)
        throw EInOutError(QStringLiteral("O arquivo de projeção \"%1\" tem %2 bytes, mais do que os %3 de um texto de "
                                         "projeção.")
                              .arg(arquivo)
                              .arg(TamanhoAberto(aberto))
                              .arg(TAMANHO_MAXIMO_PRJ));
    const QString texto = DeLatin1(LerAberto(aberto, arquivo));
    if (!texto.contains(QLatin1String("PROJCS")) || !texto.contains(QLatin1String("UTM"))) {
        m_utm = false;
        return;
    }
    // The projection's name: the quoted text after PROJCS[.
    QString nome;
    static const QRegularExpression reNome(QStringLiteral("PROJCS\\[\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch m = reNome.match(texto);
    if (m.hasMatch())
        nome = m.captured(1);
    const QStringList pecas = nome.split(QLatin1Char('_'));
    const QString zona = pecas.last().toUpper();
    static const QRegularExpression reZona(QStringLiteral("^(0?[1-9]|[1-5][0-9]|60)[A-Z]$"));
    if (!reZona.match(zona).hasMatch())
        throw EInOutError(QStringLiteral("Zona UTM inválida no arquivo de projeção \"%1\": \"%2\".")
                              .arg(arquivo, pecas.last()));
    // The first ellipsoid whose name holds the first two pieces; a missing
    // or empty piece matches nothing.
    int numero = 25;
    const QString p1 = pecas.value(0);
    const QString p2 = pecas.value(1);
    if (!p1.isEmpty() && !p2.isEmpty())
        for (int e = TTabelaElipsoides::Low(); e <= TTabelaElipsoides::High(); ++e) {
            const QString& n = elipsoide[e].Nome;
            if (n.contains(p1) && n.contains(p2)) {
                numero = e;
                break;
            }
        }
    m_utm = true;
    UTM_ZONA = zona;
    UTM_ELIPSOIDE = numero;
    m_deslocamentoLeste = 0.0;
    // Only southern zones carry the false northing.
    m_deslocamentoNorte = zona.endsWith(QLatin1Char('S')) ? -10000000.0 : 0.0;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Degrees to arc-seconds, halves to even: RoundInt(graus * 3600) over the
// long double product, which is exact (53 + 8 significant bits). The double
// product differs from it by less than 2^-23 below 2^30, so away from halves
// the double rounding gives the same integer; near halves, huge values and
// NaN take the exact form (which throws for what fits no int).
inline int GrausParaSegundos(double graus)
{
    int64_t r;
    if (telvarn_interno::ArredondarRapido(graus * 3600.0, r))
        return int(r);
    return RoundInt(graus * 3600.0L);
}

}  // namespace

TGISPosicao TTratadorDeShapeFile::ParaPosicao(double x, double y)
{
    if (m_utm)
        return UTMToLatLong(x + m_deslocamentoLeste, y + m_deslocamentoNorte);
    return TGISPosicao{GrausParaSegundos(y), GrausParaSegundos(x)};
}

std::unique_ptr<TGISPonto> TTratadorDeShapeFile::LerPonto(TFluxoLeitura& fluxo)
{
    auto ponto = std::make_unique<TGISPonto>();
    ponto->Forma = gisCirculo;
    ponto->TamanhoMaximo = Point(8, 8);
    ponto->TamanhoMinimo = Point(2, 2);
    ponto->TamanhoNoMundo = GISPosicao(1000, 1000);
    ponto->Pen.Cor = Cor::Branco;
    const double x = fluxo.LerDouble();
    const double y = fluxo.LerDouble();
    TGISPosicao p;
    try {
        p = ParaPosicao(x, y);
    } catch (const Exception& e) {
        fluxo.Falhar(QStringLiteral("coordenada inválida (%1)").arg(e.Mensagem()));
    }
    ponto->AtribuirPosicao(p);
    return ponto;
}

void TTratadorDeShapeFile::LerObjetoGISLinha(TFluxoLeitura& fluxo, TGISLinha& linha)
{
    fluxo.Pular(32);
    const int32_t nPartes = fluxo.LerInt32LE();
    const int32_t nPontos = fluxo.LerInt32LE();
    if (nPartes < 0 || nPontos < 0)
        fluxo.Falhar(QStringLiteral("número de partes ou de pontos negativo"));
    // Both counts must fit in what is left of the record before anything is
    // allocated for them.
    const char* inicios = fluxo.LerBytes(int64_t(nPartes) * 4);
    const char* pontos = fluxo.LerBytes(int64_t(nPontos) * 16);
    if (nPartes == 0 && nPontos > 0)
        fluxo.Falhar(QStringLiteral("pontos sem parte"));
    QVarLengthArray<int32_t, 8> inicio(qsizetype(nPartes) + 1);
    for (int32_t k = 0; k < nPartes; ++k) {
        uint32_t u;
        std::memcpy(&u, inicios + 4 * k, 4);
        inicio[k] = static_cast<int32_t>(u);
        if ((k == 0 && inicio[k] != 0) || (k > 0 && inicio[k] <= inicio[k - 1]) || inicio[k] >= nPontos)
            fluxo.Falhar(QStringLiteral("início de parte inválido"));
    }
    inicio[nPartes] = nPontos;
    // A new line keeps its vertices in the world frame (anchor (0, 0), not
    // turned): they are stored as read and the limits gathered on the way.
    const bool mundo = linha.Posicao() == TGISPosicao{} && linha.Orientacao() == 0.0 && linha.Partes.isEmpty();
    TGISRet limites{};
    linha.Partes.Reservar(linha.Partes.Count() + nPartes);
    try {
        for (int32_t k = 0; k < nPartes; ++k) {
            auto parte = std::make_unique<TGISPosicaoList>();
            QVector<TGISPosicao>& v = parte->Posicoes();
            const int32_t n = inicio[k + 1] - inicio[k];
            v.resize(n);
            TGISPosicao* d = v.data();
            const char* p = pontos + int64_t(inicio[k]) * 16;
            for (int32_t j = 0; j < n; ++j, p += 16) {
                double xy[2];
                std::memcpy(xy, p, 16);
                const TGISPosicao q = ParaPosicao(xy[0], xy[1]);
                d[j] = q;
                if (k == 0 && j == 0) {
                    limites = TGISRet{q, q};
                } else {
                    limites.Canto1.Lat = std::min(limites.Canto1.Lat, q.Lat);
                    limites.Canto1.Long = std::min(limites.Canto1.Long, q.Long);
                    limites.Canto2.Lat = std::max(limites.Canto2.Lat, q.Lat);
                    limites.Canto2.Long = std::max(limites.Canto2.Long, q.Long);
                }
            }
            if (mundo) {
                linha.Partes.Add(parte.release());
            } else {
                const int indice = linha.Partes.Add(new TGISPosicaoList);
                for (int32_t j = 0; j < n; ++j)
                    linha.InserirPonto(indice, j, d[j]);
            }
        }
    } catch (const Exception& e) {
        fluxo.Falhar(QStringLiteral("coordenada inválida (%1)").arg(e.Mensagem()));
    }
    if (mundo)
        linha.Limites = limites;
    else
        linha.CalcularLimites();
}

std::unique_ptr<TGISLinha> TTratadorDeShapeFile::LerLinha(TFluxoLeitura& fluxo)
{
    auto linha = std::make_unique<TGISLinha>();
    LerObjetoGISLinha(fluxo, *linha);
    return linha;
}

std::unique_ptr<TGISArea> TTratadorDeShapeFile::LerArea(TFluxoLeitura& fluxo)
{
    auto area = std::make_unique<TGISArea>();
    LerObjetoGISLinha(fluxo, *area);
    return area;
}

std::vector<TGISObjeto*> TTratadorDeShapeFile::Entradas() const
{
    std::vector<TGISObjeto*> r;
    if (m_entradas) {
        r.reserve(m_entradas->size());
        for (const auto& o : *m_entradas)
            r.push_back(o.get());
    } else if (Lista) {
        r.assign(Lista->begin(), Lista->end());
    }
    return r;
}

void TTratadorDeShapeFile::Ler(const QString& arquivo)
try {
    const QString base = NomeBaseLeitura(arquivo);
    // A save that was interrupted is finished (or undone) first.
    TConjuntoAberto conjunto = AbrirConjunto(base, arquivo);
    TFluxoLeitura shp(std::move(conjunto.arquivos[0]), conjunto.nomes[0]);
    std::unique_ptr<TFluxoLeitura> shx;
    if (conjunto.arquivos[1])
        shx = std::make_unique<TFluxoLeitura>(std::move(conjunto.arquivos[1]), conjunto.nomes[1]);

    // A failed read leaves the process's UTM settings as they were.
    const QString zonaAnterior = UTM_ZONA;
    const int elipsoideAnterior = UTM_ELIPSOIDE;
    std::vector<std::unique_ptr<TGISObjeto>> entradas;
    try {
        if (QFile* prj = conjunto.arquivos[N_CONJUNTO].get())
            LerPRJ(*prj, conjunto.nomes[N_CONJUNTO]);
        else
            m_utm = false;

        // Header: read and not kept.
        shp.LerInt32BE();
        shp.Ir(28);
        shp.LerInt32LE();
        shp.LerInt32LE();
        for (int i = 0; i < 4; ++i)
            shp.LerDouble();

        // The bytes the records may take together: an index that names the
        // same bytes over and over cannot make the read grow without end.
        int64_t orcamento = shp.Tamanho() - TAMANHO_CABECALHO;
        auto lerRegistro = [&](int64_t inicio) -> int64_t {
            shp.Limitar(-1);
            shp.Ir(inicio);
            shp.LerInt32BE();  // record number, not used
            const int32_t palavras = shp.LerInt32BE();
            if (palavras < 2)
                shp.Falhar(QStringLiteral("tamanho de registro inválido (%1)").arg(palavras));
            const int64_t fim = inicio + 8 + 2 * int64_t(palavras);
            if (fim > shp.Tamanho())
                shp.Falhar(QStringLiteral("registro além do fim do arquivo"));
            orcamento -= fim - inicio;
            if (orcamento < 0)
                shp.Falhar(QStringLiteral("o índice repete registros"));
            shp.Limitar(fim);
            const int32_t tipo = shp.LerInt32LE();
            std::unique_ptr<TGISObjeto> objeto;
            switch (tipo) {
            case 1:
                objeto = LerPonto(shp);
                break;
            case 3:
                objeto = LerLinha(shp);
                break;
            case 5:
                objeto = LerArea(shp);
                break;
            default:
                break;  // not a shape the map keeps: passed over
            }
            if (objeto && !DoValido(objeto.get()))
                objeto.reset();
            entradas.push_back(std::move(objeto));
            shp.Limitar(-1);
            return fim;
        };

        if (shx) {
            // An index that lists more records than the main file can hold
            // is refused before anything is made for them. The list is made
            // ready for what the index lists up to a bound, and grows as the
            // records are read beyond it.
            const int64_t listados = EntradasDoIndice(shx->Tamanho());
            const int64_t cabem = RegistrosQueCabem(shp.Tamanho());
            if (listados > cabem)
                throw EInOutError(QStringLiteral("O índice \"%1\" lista %2 registros, mais do que os %3 que cabem no "
                                                 "arquivo principal \"%4\" (%5 bytes).")
                                      .arg(shx->Arquivo())
                                      .arg(listados)
                                      .arg(cabem)
                                      .arg(shp.Arquivo())
                                      .arg(shp.Tamanho()));
            constexpr int64_t RESERVA_MAXIMA = 1 << 20;
            entradas.reserve(size_t(std::min(listados, RESERVA_MAXIMA)));
            shx->Ir(TAMANHO_CABECALHO);
            while (shx->Posicao() < shx->Tamanho()) {
                const int64_t inicio = 2 * int64_t(shx->LerInt32BE());
                shx->LerInt32BE();  // content length: the record header's is used
                if (inicio < TAMANHO_CABECALHO || inicio >= shp.Tamanho())
                    shx->Falhar(QStringLiteral("deslocamento de registro fora do arquivo principal"));
                lerRegistro(inicio);
            }
        } else {
            int64_t pos = TAMANHO_CABECALHO;
            while (pos < shp.Tamanho())
                pos = lerRegistro(pos);
        }

        // Attributes and colours, paired with the entries of this read.
        m_entradas = &entradas;
        try {
            LerInformacoes(std::move(conjunto.arquivos[2]), conjunto.nomes[2]);
            LerCor(std::move(conjunto.arquivos[3]), conjunto.nomes[3]);
        } catch (...) {
            m_entradas = nullptr;
            throw;
        }
        m_entradas = nullptr;
    } catch (...) {
        UTM_ZONA = zonaAnterior;
        UTM_ELIPSOIDE = elipsoideAnterior;
        throw;
    }

    for (auto& o : entradas)
        if (o)
            Lista->Add(o.release());
    Lista->CalcularLimites();
} catch (const std::bad_alloc&) {
    // Every size is bounded by what the files hold; what a read still
    // cannot get (the geometry, the attributes, the colours) is its error,
    // never the end of the program.
    throw EInOutError(QStringLiteral("Memória insuficiente para ler a camada \"%1\".").arg(arquivo));
}

void TTratadorDeShapeFile::LerInformacoes(const QString& arquivo)
{
    LerInformacoes(AbrirArquivoComum(arquivo, false), arquivo);
}

void TTratadorDeShapeFile::LerInformacoes(std::unique_ptr<QFile> aberto, const QString& arquivo)
{
    if (!aberto)
        return;
    try {
        const std::vector<TGISObjeto*> entradas = Entradas();
        TFluxoLeitura dbf(std::move(aberto), arquivo);
        const TContagensDbf contagens = LerContagensDbf(dbf);
        const uint32_t registros = contagens.registros;
        const int tamanhoCabecalho = contagens.cabecalho;
        const int tamanhoRegistro = contagens.registro;
        if (registros > entradas.size())
            dbf.Falhar(QStringLiteral("mais registros que o arquivo principal"));

        struct TCampo {
            QString nome;
            int tamanho;
            int deslocamento;
        };
        std::vector<TCampo> campos;
        int soma = 0;
        const int nCampos = tamanhoCabecalho / 32 - 1;
        for (int i = 0; i < nCampos; ++i) {
            dbf.Ir(32 + 32 * int64_t(i));
            if (dbf.Posicao() < dbf.Tamanho() && static_cast<uint8_t>(dbf.LerBytes(1)[0]) == 0x0D)
                break;  // the descriptors end at the terminator
            dbf.Ir(32 + 32 * int64_t(i));
            TCampo c;
            c.nome = LerString(dbf, TAMANHO_NOME_CAMPO);
            // An attribute is kept as a "name=value" line: the name is what
            // such a line gives back (up to a '=', without blanks at its
            // ends), so that the set written again has the fields read.
            const qsizetype igual = c.nome.indexOf(QLatin1Char('='));
            if (igual >= 0)
                c.nome.truncate(igual);
            c.nome = c.nome.trimmed();
            dbf.Pular(16 - TAMANHO_NOME_CAMPO);
            c.tamanho = dbf.LerByte();
            c.deslocamento = 1 + soma;
            soma += c.tamanho;
            campos.push_back(c);
        }
        const int64_t passo = tamanhoRegistro >= 1 + soma ? tamanhoRegistro : 1 + soma;
        // Every value read becomes an attribute in memory, also those of
        // fields of no length, which take no byte of the file: a table
        // gives at most one attribute per byte of its file and a bounded
        // number more.
        if (int64_t(registros) * int64_t(campos.size()) > dbf.Tamanho() + MAXIMO_ATRIBUTOS_ALEM_DOS_BYTES)
            dbf.Falhar(QStringLiteral("%1 registros de %2 campos, mais valores do que o arquivo comporta")
                           .arg(registros)
                           .arg(campos.size()));

        // Names that repeat (without case) go through Adicionar, which keeps
        // the last value; distinct names are appended directly.
        bool nomesDistintos = true;
        QStringList prefixos;
        {
            QHash<QString, int> vistos;
            for (const TCampo& c : campos) {
                const QString& n = c.nome;
                if (n.isEmpty() || vistos.contains(n.toCaseFolded()))
                    nomesDistintos = false;
                vistos.insert(n.toCaseFolded(), 1);
                prefixos.append(n + QLatin1Char('='));
            }
        }

        for (uint32_t i = 0; i < registros; ++i) {
            dbf.Ir(tamanhoCabecalho + int64_t(i) * passo);
            const char* r = dbf.LerBytes(1 + soma);  // deletion flag not honoured
            TGISObjeto* objeto = entradas[i];
            if (!objeto)
                continue;
            TInformacoes& info = objeto->Informacoes;
            const bool direto = nomesDistintos && info.ObterTotal() == 0;
            if (direto)
                info.Lista().reserve(qsizetype(campos.size()));
            for (size_t k = 0; k < campos.size(); ++k) {
                const TCampo& c = campos[k];
                const char* p = r + c.deslocamento;
                const void* nul = std::memchr(p, 0, size_t(c.tamanho));
                const qsizetype n = nul ? static_cast<const char*>(nul) - p : c.tamanho;
                if (direto) {
                    // name=value in one piece (Latin-1 bytes, as DeLatin1 reads them).
                    const QString& prefixo = prefixos[qsizetype(k)];
                    QString linha;
                    linha.reserve(prefixo.size() + n);
                    linha.append(prefixo);
                    linha.append(QLatin1StringView(p, n));
                    info.Lista().append(std::move(linha));
                } else {
                    info.Adicionar(c.nome, DeLatin1(QByteArray::fromRawData(p, n)), -1);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        throw;  // not the file's fault: the read's own error
    } catch (...) {
        throw EInOutError(MensagemIncompativel());
    }
}

void TTratadorDeShapeFile::LerCor(const QString& arquivo)
{
    LerCor(AbrirArquivoComum(arquivo, false), arquivo);
}

void TTratadorDeShapeFile::LerCor(std::unique_ptr<QFile> aberto, const QString&)
{
    if (!aberto)
        return;
    try {
        const std::vector<TGISObjeto*> entradas = Entradas();
        const int64_t tamanho = TamanhoAberto(*aberto);
        TLeitorCor f(std::move(aberto), tamanho, TAMANHO_JANELA);
        for (size_t linha = 0; linha < entradas.size(); ++linha) {
            const int indice = f.Inteiro();
            const int tipo = f.Inteiro();
            if (indice < 0 || size_t(indice) >= entradas.size())
                throw EConvertError(QStringLiteral("Índice fora da lista: %1").arg(indice));
            TGISObjeto* objeto = entradas[size_t(indice)];
            f.Pular(1);
            TCaneta caneta;
            caneta.Cor = f.Cor();
            caneta.Estilo = Faixa(f.Inteiro(), 0, 5, "estilo da caneta");
            caneta.Largura = Faixa(f.Inteiro(), 0, std::numeric_limits<int>::max(), "largura da caneta");
            if (objeto)
                objeto->Pen = caneta;
            switch (tipo) {
            case COR_PONTO: {
                const int forma = Faixa(f.Inteiro(), gisCruz, gisSimbolo, "forma");
                const int minX = f.Inteiro(), minY = f.Inteiro();
                const int maxX = f.Inteiro(), maxY = f.Inteiro();
                const int mundoLat = f.Inteiro(), mundoLong = f.Inteiro();
                const int letra = Faixa(f.Inteiro(), 0, 255, "letra");
                f.Pular(1);
                const QString fonte = f.RestoDaLinha();
                // Only a point takes a point's settings.
                if (auto* ponto = dynamic_cast<TGISPonto*>(objeto)) {
                    ponto->Forma = static_cast<TForma>(forma);
                    ponto->TamanhoMinimo = Point(minX, minY);
                    ponto->TamanhoMaximo = Point(maxX, maxY);
                    ponto->TamanhoNoMundo = GISPosicao(mundoLat, mundoLong);
                    ponto->Letra = QChar(char16_t(letra));
                    ponto->Fonte.Fonte.setFamily(fonte);
                }
                break;
            }
            case COR_AREA: {
                f.Pular(1);
                TPincel pincel;
                pincel.Cor = f.Cor();
                pincel.Estilo = Faixa(f.Inteiro(), 0, 7, "estilo do pincel");
                f.FinalizarLinha();
                if (auto* area = dynamic_cast<TGISArea*>(objeto))
                    area->Brush = pincel;
                else if (auto* circular = dynamic_cast<TGISAreaCircular*>(objeto))
                    circular->Brush = pincel;
                break;
            }
            case COR_LINHA_ANTIGA:
            case COR_LINHA:
            default:
                f.FinalizarLinha();
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        throw;  // not the file's fault: the read's own error
    } catch (...) {
        throw EInOutError(MensagemIncompativel());
    }
}

// ---------------------------------------------------------------------------
// Writing

std::vector<const TGISObjeto*> TTratadorDeShapeFile::ObjetosGravados() const
{
    std::vector<const TGISObjeto*> r;
    if (!Lista)
        return r;
    for (const TGISObjeto* o : *Lista)
        if (o && TipoShape(o) != 0)
            r.push_back(o);
    return r;
}

void TTratadorDeShapeFile::GravarPonto(TFluxoEscrita& fluxo, const TGISPonto& ponto)
{
    fluxo.GravarDouble(Graus(ponto.Posicao().Long));
    fluxo.GravarDouble(Graus(ponto.Posicao().Lat));
}

namespace {
void GravarCaixa(TFluxoEscrita& fluxo, const TGISRet& r)
{
    fluxo.GravarDouble(Graus(r.Canto1.Long));
    fluxo.GravarDouble(Graus(r.Canto1.Lat));
    fluxo.GravarDouble(Graus(r.Canto2.Long));
    fluxo.GravarDouble(Graus(r.Canto2.Lat));
}

void GravarPartes(TFluxoEscrita& fluxo, const std::vector<QVector<TGISPosicao>>& partes)
{
    int64_t total = 0;
    for (const auto& p : partes)
        total += p.size();
    if (partes.size() > size_t(std::numeric_limits<int32_t>::max()) || total > std::numeric_limits<int32_t>::max())
        throw EInOutError(QStringLiteral("Objeto com pontos demais para um shapefile."));
    fluxo.GravarInt32LE(int32_t(partes.size()));
    fluxo.GravarInt32LE(int32_t(total));
    int32_t inicio = 0;
    for (const auto& p : partes) {
        fluxo.GravarInt32LE(inicio);
        inicio += int32_t(p.size());
    }
    for (const auto& p : partes)
        for (const TGISPosicao& q : p) {
            fluxo.GravarDouble(Graus(q.Long));
            fluxo.GravarDouble(Graus(q.Lat));
        }
}
}  // namespace

void TTratadorDeShapeFile::GravarObjetoGISLinha(TFluxoEscrita& fluxo, const TGISLinha& linha)
{
    GravarCaixa(fluxo, linha.Area());
    std::vector<QVector<TGISPosicao>> partes(size_t(linha.Partes.Count()));
    for (int k = 0; k < linha.Partes.Count(); ++k) {
        const int n = linha.Partes[k]->Count();
        partes[size_t(k)].reserve(n);
        for (int i = 0; i < n; ++i)
            partes[size_t(k)].append(linha.ObterPonto(k, i));
    }
    GravarPartes(fluxo, partes);
}

void TTratadorDeShapeFile::GravarLinha(TFluxoEscrita& fluxo, const TGISLinha& linha)
{
    GravarObjetoGISLinha(fluxo, linha);
}

void TTratadorDeShapeFile::GravarArea(TFluxoEscrita& fluxo, const TGISArea& area)
{
    GravarObjetoGISLinha(fluxo, area);
}

void TTratadorDeShapeFile::GravarAreaCircular(TFluxoEscrita& fluxo, const TGISAreaCircular& area)
{
    GravarCaixa(fluxo, area.Area());
    TGISPosicaoList contorno;
    area.ObterPontos(contorno);
    GravarPartes(fluxo, {contorno.Posicoes()});
}

void TTratadorDeShapeFile::MontarShpShx(const std::vector<const TGISObjeto*>& gravados, const QString& base,
                                        QByteArray& shpDados, QByteArray& shxDados)
{
    TFluxoEscrita shp, shx;
    const int32_t tipoArquivo = gravados.empty() ? 0 : TipoShape(gravados.front());
    auto cabecalho = [&](TFluxoEscrita& f) {
        f.GravarInt32BE(CODIGO_ARQUIVO);
        for (int i = 0; i < 5; ++i)
            f.GravarInt32BE(0);
        f.GravarInt32BE(0);  // file length, filled in at the end
        f.GravarInt32LE(VERSAO);
        f.GravarInt32LE(tipoArquivo);
        GravarCaixa(f, Lista->Limites);
        for (int i = 0; i < 4; ++i)
            f.GravarDouble(0.0);
    };
    cabecalho(shp);
    cabecalho(shx);

    int32_t numero = 0;
    for (const TGISObjeto* o : gravados) {
        const int64_t inicio = shp.Tamanho();
        shp.GravarInt32BE(++numero);
        shp.GravarInt32BE(0);
        const int64_t entrada = shx.Tamanho();
        shx.GravarInt32BE(int32_t(inicio / 2));
        shx.GravarInt32BE(0);
        const int tipo = TipoShape(o);
        shp.GravarInt32LE(tipo);
        if (const auto* circular = dynamic_cast<const TGISAreaCircular*>(o))
            GravarAreaCircular(shp, *circular);
        else if (const auto* area = dynamic_cast<const TGISArea*>(o))
            GravarArea(shp, *area);
        else if (const auto* linha = dynamic_cast<const TGISLinha*>(o))
            GravarLinha(shp, *linha);
        else
            GravarPonto(shp, *static_cast<const TGISPonto*>(o));
        // The index, 8 bytes a record, stays below the main file.
        ExigirTamanhoGravavel(base + QLatin1String(".shp"), shp.Tamanho());
        const auto palavras = int32_t((shp.Tamanho() - inicio - 8) / 2);
        shp.CorrigirInt32BE(inicio + 4, palavras);
        shx.CorrigirInt32BE(entrada + 4, palavras);
    }
    shp.CorrigirInt32BE(24, int32_t(shp.Tamanho() / 2));
    shx.CorrigirInt32BE(24, int32_t(shx.Tamanho() / 2));
    shpDados = shp.Dados();
    shxDados = shx.Dados();
}

QByteArray TTratadorDeShapeFile::MontarInformacoes(const std::vector<const TGISObjeto*>& gravados,
                                                   const QString& arquivo) const
{
    // Fields in order of first appearance over the whole list, names
    // compared without case; each as long as its longest value.
    struct TCampo {
        QString nome;
        int tamanho;
    };
    std::vector<TCampo> campos;
    QHash<QString, int> indice;
    for (const TGISObjeto* o : *Lista) {
        if (!o)
            continue;
        const TInformacoes& info = o->Informacoes;
        for (int i = 0; i < info.ObterTotal(); ++i) {
            const QString nome = info.ObterNomeCampo(i);
            const int tamanho =
                std::min<qsizetype>(TAMANHO_MAXIMO_CAMPO, ParaLatin1(info.ObterValorCampo(i)).size());
            const QString chave = nome.toCaseFolded();
            const auto it = indice.constFind(chave);
            if (it == indice.cend()) {
                indice.insert(chave, int(campos.size()));
                campos.push_back({nome, tamanho});
            } else if (tamanho > campos[size_t(*it)].tamanho) {
                campos[size_t(*it)].tamanho = tamanho;
            }
        }
    }
    int64_t soma = 1;
    for (const TCampo& c : campos)
        soma += c.tamanho;
    const int64_t cabecalho = 32 * int64_t(campos.size()) + 33;
    if (cabecalho > 0xFFFF || soma > 0xFFFF)
        throw EInOutError(QStringLiteral("Atributos demais para a tabela de atributos: %1 campos, registro de %2 bytes "
                                         "(o formato aceita cabeçalho e registro de até 65535 bytes).")
                              .arg(campos.size())
                              .arg(soma));
    const int64_t tamanho = cabecalho + int64_t(gravados.size()) * soma;
    ExigirTamanhoGravavel(arquivo, tamanho);

    TFluxoEscrita f;
    f.Reservar(tamanho);
    const QDate data = DataDeGravacao();
    f.GravarByte(3);
    f.GravarByte(uint8_t(data.year() - 1900));
    f.GravarByte(uint8_t(data.month()));
    f.GravarByte(uint8_t(data.day()));
    f.GravarUInt32LE(uint32_t(gravados.size()));
    f.GravarUInt16LE(uint16_t(cabecalho));
    f.GravarUInt16LE(uint16_t(soma));
    f.GravarBytes(QByteArray(17, '\0'));
    f.GravarByte(0x57);
    f.GravarBytes(QByteArray(2, '\0'));
    for (const TCampo& c : campos) {
        GravarString(f, c.nome, TAMANHO_NOME_CAMPO, '\0');
        f.GravarByte('C');
        f.GravarBytes(QByteArray(4, '\0'));
        f.GravarByte(uint8_t(c.tamanho));
        f.GravarBytes(QByteArray(15, '\0'));
    }
    f.GravarByte(0x0D);
    // One record per object of the main file, a deletion flag even when
    // there are no fields.
    for (const TGISObjeto* o : gravados) {
        f.GravarByte(' ');
        for (const TCampo& c : campos)
            GravarString(f, o->Informacoes.ObterValorCampoPorNome(c.nome), c.tamanho, ' ');
    }
    return f.Dados();
}

QByteArray TTratadorDeShapeFile::MontarCor(const std::vector<const TGISObjeto*>& gravados,
                                           const QString& arquivo) const
{
    // Latin-1 bytes laid out in place: a large layer's sidecar takes no
    // detour through text.
    QByteArray r;
    r.reserve(qsizetype(std::min<int64_t>(int64_t(gravados.size()) * 96, TAMANHO_MAXIMO_SHP)));
    char linha[192];
    int indice = 0;
    for (const TGISObjeto* o : gravados) {
        const TCaneta& pen = o->Pen;
        const int largura = std::clamp(pen.Largura, 0, LARGURA_MAXIMA_CANETA);
        int tipo = COR_LINHA;
        if (dynamic_cast<const TGISPonto*>(o))
            tipo = COR_PONTO;
        else if (dynamic_cast<const TGISAreaCircular*>(o) || dynamic_cast<const TGISArea*>(o))
            tipo = COR_AREA;
        int n = std::snprintf(linha, sizeof linha, "%2d%2d %06X%2d%4d", indice, tipo,
                              unsigned(CorDoArquivo(o->CorDaCaneta())), pen.Estilo, largura);
        r.append(linha, n);
        if (tipo == COR_PONTO) {
            const auto* p = static_cast<const TGISPonto*>(o);
            n = std::snprintf(linha, sizeof linha, "%2d %5d %5d %5d %5d %10d %10d%5d ", int(p->Forma),
                              p->TamanhoMinimo.X, p->TamanhoMinimo.Y, p->TamanhoMaximo.X, p->TamanhoMaximo.Y,
                              p->TamanhoNoMundo.Lat, p->TamanhoNoMundo.Long, CodigoLatin1(p->Letra));
            r.append(linha, n);
            r.append(ParaLatin1(p->Fonte.Fonte.family()));
        } else if (tipo == COR_AREA) {
            const TPincel& brush = dynamic_cast<const TGISArea*>(o) ? static_cast<const TGISArea*>(o)->Brush
                                                                    : static_cast<const TGISAreaCircular*>(o)->Brush;
            n = std::snprintf(linha, sizeof linha, " %06X%2d", unsigned(CorDoArquivo(brush.Cor)), brush.Estilo);
            r.append(linha, n);
        }
        r.append("\r\n", 2);
        ExigirTamanhoGravavel(arquivo, r.size());
        ++indice;
    }
    return r;
}

void TTratadorDeShapeFile::GravarInformacoes(const QString& arquivo)
{
    GravarArquivo(arquivo, MontarInformacoes(ObjetosGravados(), arquivo));
}

void TTratadorDeShapeFile::GravarCor(const QString& arquivo)
{
    GravarArquivo(arquivo, MontarCor(ObjetosGravados(), arquivo));
}

void TTratadorDeShapeFile::Gravar(const QString& arquivo)
try {
    const QString base = NomeBaseGravacao(arquivo);
    const std::vector<const TGISObjeto*> gravados = ObjetosGravados();
    QByteArray shp, shx;
    MontarShpShx(gravados, base, shp, shx);
    const QByteArray dbf = MontarInformacoes(gravados, base + QLatin1String(".dbf"));
    const QByteArray cor = MontarCor(gravados, base + QLatin1String(".cor"));
    const QByteArray conjunto[4] = {shp, shx, dbf, cor};
    GravarConjunto(base, conjunto);
} catch (const std::bad_alloc&) {
    // The four files are made in memory before any is written: a layer
    // they do not fit in is the save's error, never the end of the program.
    throw EInOutError(QStringLiteral("Memória insuficiente para gravar a camada \"%1\".").arg(arquivo));
}

// ---------------------------------------------------------------------------
// Registration: the handler enters the registry when the library is loaded
// and leaves it when the library is unloaded.

namespace {
struct RegistroShapeFile {
    RegistroShapeFile()
    {
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorDeShapeFile>(
            QStringLiteral("ShapeFile"), QStringLiteral("ShapeFile (*.shp)|*.shp"),
            QStringLiteral("ShapeFile (*.shp)|*.shp"));
    }
    ~RegistroShapeFile() { TGISObjetoList::RemoverRegistroTratadorDeArquivo<TTratadorDeShapeFile>(); }
};
const RegistroShapeFile registroShapeFile;
}  // namespace
