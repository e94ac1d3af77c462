#include "merrowin/Planilha.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "PacoteZip.h"
#include "LeitorSubstituto.h"
#include "QuadrosPlanilha.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTime>
#include <sodium.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

namespace {

namespace qp = quadros_planilha;

// The reader program, beside the running program, the time it is given, and
// the time it is given to end after its final record.
constexpr const char* NomeLeitor = "leitor_planilha";
constexpr int PrazoLeitorMs = 60000;
constexpr int FolgaAposFimMs = 2000;

// What a test put in place of the reader program and of its time limit.
QString g_programaSubstituto;
int g_prazoSubstitutoMs = 0;

// The slots the text tables of every read looked at, for the tests.
std::atomic<std::uint64_t> g_sondagens{0};

int PrazoLeitor() { return g_prazoSubstitutoMs > 0 ? g_prazoSubstitutoMs : PrazoLeitorMs; }

QString TextoLimiteDeTempo(int prazoMs)
{
    return QStringLiteral("o leitor de planilhas excedeu o limite de tempo (%1 s)").arg(prazoMs / 1000.0);
}

TCelulaPlanilha MontarCelula(qp::TTipoValor tipo, double valor, QString texto)
{
    TCelulaPlanilha c;
    switch (tipo) {
    case qp::TTipoValor::Numero:
        c.Tipo = TTipoCelulaPlanilha::Numero;
        c.Valor = valor;
        c.Texto = FloatToStr(valor);
        break;
    case qp::TTipoValor::Data:
        c.Tipo = TTipoCelulaPlanilha::Data;
        c.Valor = valor;
        c.Texto = TPlanilha::TextoData(valor);
        break;
    case qp::TTipoValor::Hora:
        c.Tipo = TTipoCelulaPlanilha::Hora;
        c.Valor = valor;
        c.Texto = TPlanilha::TextoData(valor);
        break;
    case qp::TTipoValor::Texto:
        c.Tipo = TTipoCelulaPlanilha::Texto;
        c.Texto = std::move(texto);
        break;
    }
    return c;
}

QString CaminhoLeitor()
{
    if (!g_programaSubstituto.isEmpty())
        return g_programaSubstituto;
    const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return pasta.isEmpty() ? QString() : QDir(pasta).filePath(QLatin1String(NomeLeitor));
}

// Ends and reaps the reader program if it still runs. QProcess reads what
// is left of the reply on the way, and may find no memory for it: that
// failure is swallowed (QProcess's destructor then tries again), so this
// can run while a failure to allocate unwinds the read.
void EncerrarLeitor(QProcess& processo) noexcept
{
    try {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished(-1);
        }
    } catch (const std::bad_alloc&) {
    }
}

// Ends the reader however the read ends.
struct TEncerrarLeitor {
    QProcess& processo;
    ~TEncerrarLeitor() { EncerrarLeitor(processo); }
};


// A copy of `d` numbered above the standard descriptors, closed on exec;
// -1 when the system gives none.
int CopiaAlta(int d) { return fcntl(d, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

// A pipe end numbered above the standard ones, closed on exec; -1 when the
// system gives none.
int DescritorAlto(int d)
{
    if (d < 0 || d > STDERR_FILENO)
        return d;
    const int alto = CopiaAlta(d);
    close(d);
    return alto;
}

// The workbook's descriptor as the reader is handed it: numbered above the
// standard ones. A program started with its standard input, output or error
// closed gets the workbook there, where the reader's setup puts the null
// device, the reply pipe and the error pipe before it hands the workbook
// over; a copy above them (closed here) is handed over instead.
class TDescritorDaPlanilha {
public:
    explicit TDescritorDaPlanilha(int d) : m_copia(d > STDERR_FILENO ? -1 : CopiaAlta(d)), m_falha(errno)
    {
        m_descritor = d > STDERR_FILENO ? d : m_copia;
    }
    ~TDescritorDaPlanilha()
    {
        if (m_copia >= 0)
            close(m_copia);
    }
    TDescritorDaPlanilha(const TDescritorDaPlanilha&) = delete;
    TDescritorDaPlanilha& operator=(const TDescritorDaPlanilha&) = delete;
    // -1 when no copy could be made; Falha() then says why.
    int Descritor() const { return m_descritor; }
    int Falha() const { return m_falha; }

private:
    int m_copia;
    int m_falha;
    int m_descritor = -1;
};

// The reader's standard error, read as it comes by a thread of its own:
// the last 4 KiB are kept and the rest dropped as it arrives, so a reader
// that writes a lot there never blocks on it nor costs this program memory.
// The reader gets the pipe's write end as its standard error (Redirecionar,
// between fork and exec); the end of this side is closed once it started.
class TErroDoLeitor {
public:
    static constexpr std::size_t Guardado = 4096;

    TErroDoLeitor()
    {
        int canal[2], parada[2];
        if (pipe2(canal, O_CLOEXEC) != 0) {
            m_falha = errno;
            return;
        }
        m_leitura = DescritorAlto(canal[0]);
        m_escrita = DescritorAlto(canal[1]);
        if (pipe2(parada, O_CLOEXEC) != 0) {
            m_falha = errno;
            return;
        }
        m_paradaLeitura = DescritorAlto(parada[0]);
        m_paradaEscrita = DescritorAlto(parada[1]);
        if (m_leitura < 0 || m_escrita < 0 || m_paradaLeitura < 0 || m_paradaEscrita < 0 ||
            fcntl(m_leitura, F_SETFL, O_NONBLOCK) != 0) {
            m_falha = errno;
            return;
        }
        // A small stack: the thread holds one block of 64 KiB.
        pthread_attr_t atributos;
        pthread_attr_init(&atributos);
        pthread_attr_setstacksize(&atributos, std::size_t(256) << 10);
        m_falha = pthread_create(&m_linha, &atributos, &TErroDoLeitor::Linha, this);
        pthread_attr_destroy(&atributos);
        m_ativa = m_falha == 0;
    }
    ~TErroDoLeitor()
    {
        Parar();
        for (const int d : {m_leitura, m_escrita, m_paradaLeitura, m_paradaEscrita})
            if (d >= 0)
                close(d);
    }
    TErroDoLeitor(const TErroDoLeitor&) = delete;
    TErroDoLeitor& operator=(const TErroDoLeitor&) = delete;

    // Whether the pipe and its thread are in place, and the system's error
    // when they are not.
    bool Pronto() const { return m_ativa; }
    int Falha() const { return m_falha; }
    // In the reader's process between fork and exec: only calls safe there.
    void Redirecionar() const
    {
        if (m_escrita >= 0)
            dup2(m_escrita, STDERR_FILENO);
    }
    void FecharEscrita()
    {
        if (m_escrita >= 0)
            close(m_escrita);
        m_escrita = -1;
    }
    // Ends the thread once it took what the pipe holds; the bytes kept and
    // how many the reader wrote.
    void Parar()
    {
        if (!m_ativa)
            return;
        const char c = 0;
        while (write(m_paradaEscrita, &c, 1) < 0 && errno == EINTR) {
        }
        pthread_join(m_linha, nullptr);
        m_ativa = false;
    }
    QByteArray Texto() const { return QByteArray(m_guardado, qsizetype(m_usado)); }
    qint64 Total() const { return m_total; }

private:
    // The thread is a bare pthread that allocates nothing: a thread that
    // allocates (as std::thread does, freeing its state) gets an arena of
    // its own from the C library, 64 MiB of this program's address space
    // for the rest of its life.
    static void* Linha(void* erro)
    {
        static_cast<TErroDoLeitor*>(erro)->Drenar();
        return nullptr;
    }
    // Reads what comes until told to stop; then takes what is left (a
    // bounded amount, should something still write) and ends.
    void Drenar()
    {
        char bloco[1 << 16];
        bool aberto = true;
        for (;;) {
            // A closed pipe is left out of the poll, which would report it every time.
            pollfd p[2] = {{aberto ? m_leitura : -1, POLLIN, 0}, {m_paradaLeitura, POLLIN, 0}};
            if (poll(p, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (p[1].revents != 0)
                break;
            if (p[0].revents != 0)
                aberto = Ler(bloco, sizeof bloco);
        }
        if (aberto)
            Ler(bloco, sizeof bloco);
    }
    // Up to 16 blocks of what is at hand; false at the end of the pipe.
    bool Ler(char* bloco, std::size_t tamanho)
    {
        for (int i = 0; i < 16;) {
            const ssize_t n = read(m_leitura, bloco, tamanho);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            if (n == 0)
                return false;
            ++i;
            m_total += n;
            const std::size_t k = std::min<std::size_t>(std::size_t(n), Guardado);
            if (m_usado + k > Guardado) {
                const std::size_t fica = Guardado - k;
                std::memmove(m_guardado, m_guardado + m_usado - fica, fica);
                m_usado = fica;
            }
            std::memcpy(m_guardado + m_usado, bloco + n - k, k);
            m_usado += k;
        }
        return true;
    }

    int m_leitura = -1, m_escrita = -1, m_paradaLeitura = -1, m_paradaEscrita = -1;
    int m_falha = 0;
    pthread_t m_linha{};
    bool m_ativa = false;
    char m_guardado[Guardado];
    std::size_t m_usado = 0;
    qint64 m_total = 0;
};

} // namespace

TLeitorPlanilhaSubstituto::TLeitorPlanilhaSubstituto(const QString& programa, int prazoMs)
{
    g_programaSubstituto = programa;
    g_prazoSubstitutoMs = prazoMs;
}

TLeitorPlanilhaSubstituto::~TLeitorPlanilhaSubstituto()
{
    g_programaSubstituto.clear();
    g_prazoSubstitutoMs = 0;
}

std::uint64_t TLeitorPlanilhaSubstituto::SondagensDeTexto() { return g_sondagens; }

// The cells that hold something, as they came from the reader: row by row,
// so a cell is found by a binary search. A cell takes 16 bytes: a number
// keeps only its value (its text is made when asked for), a text cell the
// place of its text. Each different text is kept once, as UTF-8, in blocks
// of 1 MiB (a text of 64 KiB or more in a block of its own, so a block never
// wastes more than 1/16 of itself), and found again through an
// open-addressing table of the first cell that holds it. The table hashes
// with SipHash under a random key of its own, so no file can choose texts
// that fall on one slot and make every search walk all of them. Only std
// containers, whose failure to allocate throws std::bad_alloc, and nothing
// reserved from what the reply declares: everything grows with the cells
// that came.
struct TPlanilha::TCelulas {
    struct TGuardada {
        // The bits of the number or date serial, or the text's place: block
        // (bits 42 and up), start in the block (21 bits) and length (21 bits).
        std::uint64_t dado;
        std::uint32_t linha;
        std::uint16_t coluna;
        qp::TTipoValor tipo;
    };
    static_assert(sizeof(TGuardada) == 16);
    static_assert(qp::MaximoColunas <= 0xFFFF);

    static constexpr std::size_t TamanhoBloco = std::size_t(1) << 20;
    static constexpr std::size_t TextoProprio = std::size_t(64) << 10;
    static_assert(qp::MaximoTextoCelula < (1u << 21) && TamanhoBloco < (1u << 21));

    // A table entry: the index + 1 of the cell in the low bits (0: a free
    // slot), the top bits of the text's hash above them.
    static constexpr int BitsCelula = 22;
    static constexpr std::uint32_t MascaraCelula = (1u << BitsCelula) - 1;
    static_assert(qp::MaximoCelulas < MascaraCelula);

    std::deque<TGuardada> celulas;
    std::vector<std::unique_ptr<char[]>> blocos;
    std::size_t blocoAtual = 0, livre = 0; // the block small texts go into, and its room left
    std::vector<std::uint32_t> tabela;
    std::size_t textos = 0;
    unsigned char chave[crypto_shorthash_KEYBYTES];
    // The slots the searches looked at.
    std::uint64_t sondagens = 0;

    // libsodium must have started (sodium_init, before the read).
    TCelulas() { randombytes_buf(chave, sizeof chave); }

    static std::uint64_t Chave(std::uint32_t linha, std::uint32_t coluna)
    {
        return (std::uint64_t(linha) << 16) | coluna;
    }

    std::string_view Texto(std::uint64_t lugar) const
    {
        const std::size_t bloco = std::size_t(lugar >> 42), inicio = std::size_t(lugar >> 21) & 0x1FFFFF;
        return std::string_view(blocos[bloco].get() + inicio, std::size_t(lugar & 0x1FFFFF));
    }

    std::uint64_t Espalhar(std::string_view t) const
    {
        unsigned char h[crypto_shorthash_BYTES];
        static_assert(sizeof h == sizeof(std::uint64_t));
        crypto_shorthash(h, reinterpret_cast<const unsigned char*>(t.data()), t.size(), chave);
        std::uint64_t v;
        std::memcpy(&v, h, sizeof v);
        return v;
    }
    static std::uint32_t Marca(std::uint64_t espalhado) { return std::uint32_t(espalhado >> 54) << BitsCelula; }

    // The place of the text, copied into a block when it is new; `celula` is
    // the index the cell that holds it will take.
    std::uint64_t Lugar(std::string_view t, std::size_t celula)
    {
        if (tabela.size() < 2 * (textos + 1))
            Crescer();
        const std::uint64_t espalhado = Espalhar(t);
        const std::size_t mascara = tabela.size() - 1;
        const std::uint32_t marca = Marca(espalhado);
        std::size_t i = std::size_t(espalhado) & mascara;
        for (++sondagens; tabela[i] != 0; i = (i + 1) & mascara, ++sondagens) {
            if ((tabela[i] & ~MascaraCelula) != marca)
                continue;
            const std::uint64_t lugar = celulas[(tabela[i] & MascaraCelula) - 1].dado;
            if (Texto(lugar) == t)
                return lugar;
        }
        std::size_t bloco = 0, inicio = 0;
        if (t.size() >= TextoProprio) {
            blocos.push_back(std::make_unique_for_overwrite<char[]>(t.size()));
            bloco = blocos.size() - 1;
        } else {
            if (blocos.empty() || livre < t.size()) {
                blocos.push_back(std::make_unique_for_overwrite<char[]>(TamanhoBloco));
                blocoAtual = blocos.size() - 1;
                livre = TamanhoBloco;
            }
            bloco = blocoAtual;
            inicio = TamanhoBloco - livre;
            livre -= t.size();
        }
        std::memcpy(blocos[bloco].get() + inicio, t.data(), t.size());
        tabela[i] = marca | std::uint32_t(celula + 1);
        ++textos;
        return (std::uint64_t(bloco) << 42) | (std::uint64_t(inicio) << 21) | t.size();
    }

    void Crescer()
    {
        std::vector<std::uint32_t> nova(std::max<std::size_t>(1024, tabela.size() * 2), 0);
        const std::size_t mascara = nova.size() - 1;
        for (const std::uint32_t entrada : tabela) {
            if (entrada == 0)
                continue;
            std::size_t i = std::size_t(Espalhar(Texto(celulas[(entrada & MascaraCelula) - 1].dado))) & mascara;
            for (++sondagens; nova[i] != 0; ++sondagens)
                i = (i + 1) & mascara;
            nova[i] = entrada;
        }
        tabela.swap(nova);
    }

    void Guardar(int linha, int coluna, qp::TTipoValor tipo, double valor, std::string_view texto)
    {
        TGuardada c{0, std::uint32_t(linha), std::uint16_t(coluna), tipo};
        if (tipo == qp::TTipoValor::Texto)
            c.dado = Lugar(texto, celulas.size());
        else
            std::memcpy(&c.dado, &valor, sizeof valor);
        celulas.push_back(c);
    }

    const TGuardada* Achar(int linha, int coluna) const
    {
        if (linha < 1 || coluna < 1 || coluna > int(qp::MaximoColunas))
            return nullptr;
        const std::uint64_t chave = Chave(std::uint32_t(linha), std::uint32_t(coluna));
        const auto antes = [](const TGuardada& c, std::uint64_t k) { return Chave(c.linha, c.coluna) < k; };
        const auto it = std::lower_bound(celulas.begin(), celulas.end(), chave, antes);
        return it != celulas.end() && Chave(it->linha, it->coluna) == chave ? &*it : nullptr;
    }
};

TPlanilha::TPlanilha() = default;
TPlanilha::TPlanilha(const QString& arquivo) { Ler(arquivo); }
TPlanilha::TPlanilha(TPlanilha&&) noexcept = default;
TPlanilha& TPlanilha::operator=(TPlanilha&&) noexcept = default;
TPlanilha::~TPlanilha() = default;

// Runs the reader program on the file and keeps the cells of its reply. The
// reply is read as it comes, a block at a time: nothing is kept but the
// cells, the caps stop the read (and the program) as soon as they are
// passed, and so does a reply that breaks the form. The time limit counts
// from the start; a reader that sent its final record but does not end is
// given a short grace and then ended, its reply kept.
struct TLeitorPlanilha {
    static void Ler(TPlanilha& p, const QString& arquivo, const QString& formato, int descritor)
    {
        const QString programa = CaminhoLeitor();
        if (programa.isEmpty() || !QFileInfo(programa).isExecutable())
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas (%1) não foi encontrado")
                                            .arg(programa.isEmpty() ? QLatin1String(NomeLeitor) : programa));
        // Once started, libsodium answers at once.
        if (sodium_init() < 0)
            throw ErroPlanilha(arquivo, QStringLiteral("não foi possível iniciar o gerador de números aleatórios"));
        const QDeadlineTimer prazo(PrazoLeitor());
        // Declared before the process, so that it outlives the reader.
        TErroDoLeitor erro;
        if (!erro.Pronto())
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas não pôde ser iniciado (%1)")
                                            .arg(QString::fromLocal8Bit(std::strerror(erro.Falha()))));
        QProcess processo;
        TEncerrarLeitor encerrar{processo};
        processo.setProgram(programa);
        // The reader reads the file open here, handed over as its standard
        // input; the name is only shown.
        processo.setArguments({formato, QStringLiteral("-"), arquivo});
        processo.setStandardInputFile(QProcess::nullDevice());
        // Qt leaves the reader's standard error alone; the pipe of `erro`
        // takes its place just before the reader starts, and the file that
        // of the null device.
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const TDescritorDaPlanilha planilha(descritor);
        if (planilha.Descritor() < 0)
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas não pôde ser iniciado (%1)")
                                            .arg(QString::fromLocal8Bit(std::strerror(planilha.Falha()))));
        processo.setChildProcessModifier([&erro, alto = planilha.Descritor()] {
            erro.Redirecionar();
            // Should this fail, the reader finds the null device and says so.
            ::dup2(alto, STDIN_FILENO);
        });
        processo.start(QIODevice::ReadOnly);
        const bool iniciado = processo.waitForStarted(int(std::max<qint64>(prazo.remainingTime(), 1)));
        erro.FecharEscrita();
        if (!iniciado)
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas não pôde ser iniciado (%1)")
                                            .arg(processo.errorString()));

        p.m_celulas = std::make_unique<TPlanilha::TCelulas>();
        TPlanilha::TCelulas& celulas = *p.m_celulas;
        qp::TDecodificadorQuadros resposta(
            [&](int l, int c, qp::TTipoValor tipo, double v, std::string_view texto) {
                celulas.Guardar(l, c, tipo, v, texto);
                p.m_linhas = std::max(p.m_linhas, l);
                p.m_colunas = std::max(p.m_colunas, c);
            });
        using TEstado = qp::TDecodificadorQuadros::TEstado;
        QDeadlineTimer folga(QDeadlineTimer::Forever);
        bool esgotado = false, encerradoAposFim = false;
        std::vector<char> bloco(64 * 1024);
        try {
            for (;;) {
                while (processo.bytesAvailable() > 0 && resposta.Estado() != TEstado::Invalido &&
                       resposta.Estado() != TEstado::GrandeDemais) {
                    const qint64 n = processo.read(bloco.data(), qint64(bloco.size()));
                    if (n <= 0)
                        break;
                    resposta.Acrescentar(bloco.data(), std::size_t(n));
                }
                const auto estado = resposta.Estado();
                if (estado == TEstado::Invalido || estado == TEstado::GrandeDemais ||
                    processo.state() == QProcess::NotRunning)
                    break;
                // After its final record the reader has nothing left to do but
                // end; anything more it writes breaks the reply.
                const bool final = estado == TEstado::Fim || estado == TEstado::ErroDoLeitor;
                if (final && folga.isForever())
                    folga.setRemainingTime(FolgaAposFimMs);
                if (final && (folga.hasExpired() || prazo.hasExpired())) {
                    encerradoAposFim = true;
                    break;
                }
                if (prazo.hasExpired()) {
                    esgotado = true;
                    break;
                }
                const QDeadlineTimer proximo = final ? std::min(prazo, folga) : prazo;
                processo.waitForReadyRead(int(std::clamp<qint64>(proximo.remainingTime(), 1, 1000)));
            }
        } catch (const std::bad_alloc&) {
            // What was kept goes first, so ending the reader finds memory.
            p.m_celulas.reset();
            throw;
        }
        EncerrarLeitor(processo);
        g_sondagens += celulas.sondagens;
        // What the reader said on its standard error goes to this program's
        // log, its last 4 KiB.
        erro.Parar();
        if (erro.Total() > 0)
            qWarning("leitor de planilhas, \"%s\": %lld bytes na saída de erro, os últimos %lld:\n%s",
                     qUtf8Printable(arquivo), erro.Total(), qint64(erro.Texto().size()), erro.Texto().constData());
        if (esgotado)
            throw ErroPlanilha(arquivo, TextoLimiteDeTempo(PrazoLeitor()));
        switch (resposta.Estado()) {
        case TEstado::GrandeDemais:
        case TEstado::ErroDoLeitor: throw ErroPlanilha(arquivo, resposta.Motivo());
        case TEstado::Invalido:
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas deu uma resposta inválida: %1")
                                            .arg(resposta.Motivo()));
        default: break;
        }
        if (!encerradoAposFim) {
            if (processo.exitStatus() == QProcess::CrashExit) {
                // Qt gives the signal as the exit code of a process that was killed.
                if (processo.exitCode() == SIGXCPU)
                    throw ErroPlanilha(arquivo, TextoLimiteDeTempo(PrazoLeitorMs));
                throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas terminou com erro (sinal %1)")
                                                .arg(processo.exitCode()));
            }
            if (processo.exitCode() != 0)
                throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas terminou com erro (código %1)")
                                                .arg(processo.exitCode()));
        }
        resposta.Terminar();
        if (resposta.Estado() != TEstado::Fim)
            throw ErroPlanilha(arquivo, QStringLiteral("o leitor de planilhas deu uma resposta inválida: %1")
                                            .arg(resposta.Motivo()));
    }
};

QString TPlanilha::TextoData(double serial)
{
    const QDateTime dataHora = SerialLinearParaDataHora(serial);
    if (!dataHora.isValid())
        return QString();
    const QString hora = dataHora.time().toString(QStringLiteral("HH:mm:ss"));
    // A time of day alone: a serial of the origin's day.
    if (serial >= 0 && dataHora.date() == QDate(1899, 12, 30))
        return hora;
    const QString data = dataHora.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dataHora.time() == QTime(0, 0) ? data : data + QLatin1Char(' ') + hora;
}

TCelulaPlanilha TPlanilha::Celula(int linha, int coluna) const
{
    const TCelulas::TGuardada* c = m_celulas ? m_celulas->Achar(linha, coluna) : nullptr;
    if (!c)
        return TCelulaPlanilha();
    if (c->tipo != qp::TTipoValor::Texto) {
        double valor;
        std::memcpy(&valor, &c->dado, sizeof valor);
        return MontarCelula(c->tipo, valor, QString());
    }
    const std::string_view t = m_celulas->Texto(c->dado);
    return MontarCelula(c->tipo, 0.0, qp::TextoUtf8(t.data(), t.size()));
}

QString TPlanilha::TextoPonto(int linha, int coluna) const
{
    const TCelulaPlanilha c = Celula(linha, coluna);
    return c.Tipo == TTipoCelulaPlanilha::Numero ? FloatToStrPonto(c.Valor) : c.Texto;
}

void TPlanilha::Ler(const QString& arquivo)
{
    m_linhas = m_colunas = 0;
    m_celulas.reset();
    // Opened once, as every named file is: the zip check and the reader
    // program read the plain file that was checked (the reader is handed
    // the descriptor), so a pipe put in its place can hold up neither.
    std::unique_ptr<TArquivoAberto> aberto;
    try {
        aberto = std::make_unique<TArquivoAberto>(arquivo);
    } catch (const EArquivoRecusado& e) {
        if (e.Tipo() == EArquivoRecusado::TTipo::NaoAbriu && (e.Erro() == ENOENT || e.Erro() == ENOTDIR))
            throw ErroPlanilha(arquivo, QStringLiteral("o arquivo não existe"));
        throw ErroPlanilha(arquivo, e.Motivo());
    }
    const QFileInfo info(arquivo);
    const QString extensao = info.suffix().toLower();
    QString formato;
    if (extensao == QLatin1String("xls"))
        formato = QStringLiteral("xls");
    else if (extensao == QLatin1String("xlsx") || extensao == QLatin1String("xlsm"))
        formato = QStringLiteral("xlsx");
    else if (extensao == QLatin1String("ods"))
        formato = QStringLiteral("ods");
    else
        throw ErroPlanilha(arquivo, QStringLiteral("formato de planilha não reconhecido (use .xls, .xlsx ou .ods)"));
    if (formato != QLatin1String("xls"))
        VerificarPacoteZip(arquivo, aberto->Descritor());
    try {
        TPlanilha lida;
        TLeitorPlanilha::Ler(lida, arquivo, formato, aberto->Descritor());
        *this = std::move(lida);
    } catch (const std::bad_alloc&) {
        // What was read is freed by now.
        throw ErroPlanilha(arquivo, QStringLiteral("não há memória para guardar as células da planilha"));
    }
}
