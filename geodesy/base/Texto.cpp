#include "merrowin/Texto.h"
#include "merrowin/AntesDeAbrir.h"
#include "merrowin/Excecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

QByteArray ParaLatin1(const QString& texto)
{
    QByteArray r;
    r.reserve(texto.size());
    for (QChar c : texto)
        r.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    return r;
}

QString DeLatin1(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

namespace {

// Set by tests only (merrowin/AntesDeAbrir.h): called between the look at
// the path and its open.
void (*g_antesDeAbrir)(const QString& caminho) = nullptr;

[[noreturn]] void RecusarNaoComum(const QString& caminho, unsigned int modo)
{
    const QString motivo = QStringLiteral("é %1, não um arquivo comum").arg(TipoDeArquivo(modo));
    throw EArquivoRecusado(EArquivoRecusado::TTipo::NaoComum,
                           QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, motivo), motivo,
                           0, modo);
}

// `tamanho` < 0: the file grew past the limit while it was read.
[[noreturn]] void RecusarTamanho(const QString& caminho, qint64 tamanho, qint64 limite)
{
    const QString motivo = tamanho >= 0
        ? QStringLiteral("tem %1 bytes, mais que o limite de %2 bytes").arg(tamanho).arg(limite)
        : QStringLiteral("tem mais de %1 bytes, o limite").arg(limite);
    throw EArquivoRecusado(EArquivoRecusado::TTipo::GrandeDemais,
                           QStringLiteral("O arquivo \"%1\" não foi lido: %2.").arg(caminho, motivo), motivo, 0, 0,
                           tamanho, limite);
}

} // namespace

void AtribuirAntesDeAbrir(void (*funcao)(const QString& caminho)) { g_antesDeAbrir = funcao; }

void AntesDeAbrir(const QString& caminho)
{
    if (g_antesDeAbrir)
        g_antesDeAbrir(caminho);
}

TArquivoAberto::TArquivoAberto(const QString& caminho, qint64 limite) : m_caminho(caminho), m_limite(limite)
{
    const QByteArray nome = QFile::encodeName(caminho);
    // Told apart by stat first: a folder, a pipe or a device is refused
    // without being opened.
    struct stat st {};
    if (::stat(nome.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        RecusarNaoComum(caminho, st.st_mode);
    AntesDeAbrir(caminho);
    // Opened without waiting, and looked at again once open: whatever took
    // the file's place meanwhile is what is refused or read.
    m_descritor = ::open(nome.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_descritor < 0) {
        const int erro = errno;
        // What cannot be opened at all (a socket put in the file's place
        // answers "No such device or address") is named by what it is.
        if (::stat(nome.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            RecusarNaoComum(caminho, st.st_mode);
        const QString motivo = qt_error_string(erro);
        throw EArquivoRecusado(EArquivoRecusado::TTipo::NaoAbriu,
                               QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, motivo),
                               motivo, erro);
    }
    try {
        if (::fstat(m_descritor, &st) != 0) {
            const int erro = errno;
            const QString motivo = qt_error_string(erro);
            throw EArquivoRecusado(EArquivoRecusado::TTipo::NaoAbriu,
                                   QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, motivo),
                                   motivo, erro);
        }
        if (!S_ISREG(st.st_mode))
            RecusarNaoComum(caminho, st.st_mode);
        m_tamanho = qint64(st.st_size);
        if (m_limite >= 0 && m_tamanho > m_limite)
            RecusarTamanho(caminho, m_tamanho, m_limite);
        // The descriptor stays non-blocking: a plain file whose read would
        // wait (/proc/kmsg) answers EAGAIN, refused by Ler() and failed by
        // any other reader of the descriptor, never waited on.
    } catch (...) {
        ::close(m_descritor);
        m_descritor = -1;
        throw;
    }
}

TArquivoAberto::~TArquivoAberto()
{
    if (m_descritor >= 0)
        ::close(m_descritor);
}

QByteArray TArquivoAberto::LerAte(qint64 teto)
{
    QByteArray dados;
    dados.resize(qsizetype(std::min(teto, m_tamanho + 1)));
    qint64 lidos = 0;
    for (;;) {
        if (lidos == dados.size()) {
            if (lidos >= teto)
                break;
            dados.resize(qsizetype(std::min(teto, std::max<qint64>(lidos * 2, 4096))));
        }
        const ssize_t n = ::pread(m_descritor, dados.data() + lidos, size_t(dados.size() - lidos), off_t(lidos));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int erro = errno;
            // A file whose read would wait is refused, not waited on.
            const QString motivo = erro == EAGAIN || erro == EWOULDBLOCK
                ? QStringLiteral("a leitura ficaria esperando por mais dados (não é um arquivo de dados comum)")
                : qt_error_string(erro);
            throw EArquivoRecusado(EArquivoRecusado::TTipo::ErroDeLeitura,
                                   QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(m_caminho, motivo), motivo,
                                   erro);
        }
        if (n == 0)
            break;
        lidos += n;
    }
    dados.truncate(qsizetype(lidos));
    return dados;
}

QByteArray TArquivoAberto::Ler()
{
    // At most one byte past the limit: a file that grew since it was
    // looked at is refused at the limit and never read further.
    const qint64 teto = m_limite >= 0 ? m_limite + 1 : std::numeric_limits<qint64>::max();
    QByteArray dados = LerAte(teto);
    if (m_limite >= 0 && dados.size() > m_limite)
        RecusarTamanho(m_caminho, -1, m_limite);
    return dados;
}

QByteArray TArquivoAberto::LerInicio(qint64 bytes) { return LerAte(std::max<qint64>(bytes, 0)); }

QByteArray LerArquivo(const QString& caminho, qint64 limite)
{
    TArquivoAberto arquivo(caminho, limite);
    return arquivo.Ler();
}

QString LerArquivoLatin1(const QString& caminho, qint64 limite) { return DeLatin1(LerArquivo(caminho, limite)); }

void GravarArquivo(const QString& caminho, const QByteArray& dados)
{
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                              .arg(caminho, f.errorString()));
    if (f.write(dados) != dados.size())
        throw EInOutError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2")
                              .arg(caminho, f.errorString()));
    DescarregarGravacao(f, caminho);
    if (!f.commit())
        throw EInOutError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2")
                              .arg(caminho, f.errorString()));
}

void DescarregarGravacao(QSaveFile& arquivo, const QString& caminho)
{
    if (!arquivo.flush() || arquivo.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2")
                              .arg(caminho, arquivo.errorString()));
}

void GravarArquivoLatin1(const QString& caminho, const QString& texto)
{
    GravarArquivo(caminho, ParaLatin1(texto));
}

QString EscaparXMLLatin1(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        case '\'': r += QLatin1String("&apos;"); break;
        default:
            if (c.unicode() > 0xFF)
                r += QStringLiteral("&#%1;").arg(c.unicode());
            else
                r += c;
        }
    }
    return r;
}

QString NormalizarCaminho(const QString& caminho)
{
    QString r = caminho;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r;
}

namespace {
const QDate& Origem()
{
    static const QDate d(1899, 12, 30);
    return d;
}
}  // namespace

TDateTime DateToSerial(const QDate& data) { return double(Origem().daysTo(data)); }

TDateTime DateTimeToSerial(const QDateTime& dataHora)
{
    double dias = double(Origem().daysTo(dataHora.date()));
    double frac = dataHora.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the origin the fraction keeps its sign convention: -1.25 is
    // 1899-12-29 06:00.
    return dias < 0 ? dias - frac : dias + frac;
}

QDate SerialToDate(TDateTime serial)
{
    return Origem().addDays(static_cast<qint64>(std::trunc(serial)));
}

QDateTime SerialToDateTime(TDateTime serial)
{
    double dias = std::trunc(serial);
    double frac = std::fabs(serial - dias);
    qint64 ms = std::llround(frac * 86400000.0);
    if (ms >= 86400000)
        ms = 86399999;
    return QDateTime(Origem().addDays(static_cast<qint64>(dias)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime SerialLinearParaDataHora(double serial)
{
    // Years 1 to 9999 of the proleptic Gregorian calendar.
    if (!std::isfinite(serial) || serial < -693593.0 || serial >= 2958466.0)
        return QDateTime();
    const double dia = std::floor(serial);
    qint64 ms = std::llround((serial - dia) * 86400000.0);
    qint64 dias = static_cast<qint64>(dia);
    if (ms >= 86400000) { // a fraction that rounds to the next midnight
        ms = 0;
        ++dias;
    }
    return QDateTime(Origem().addDays(dias), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

double DataHoraParaSerialLinear(const QDateTime& dataHora)
{
    return double(Origem().daysTo(dataHora.date())) + dataHora.time().msecsSinceStartOfDay() / 86400000.0;
}

double SerialDoArquivo(double armazenado, TSistemaDeDatas sistema)
{
    switch (sistema) {
    case TSistemaDeDatas::De1904: return armazenado + 1462.0; // 1904-01-01 is day 1462 from 1899-12-30
    case TSistemaDeDatas::De1900Linear: return armazenado;
    case TSistemaDeDatas::De1900: break;
    }
    // From 60 on the two agree: the phantom 29 February (60) is the 28th.
    // Below 1 a serial is a time of day alone (day 0 is no date) and stays one.
    return armazenado >= 1.0 && armazenado < 60.0 ? armazenado + 1.0 : armazenado;
}

double SerialDoArquivo(double armazenado, bool sistema1904)
{
    return SerialDoArquivo(armazenado, sistema1904 ? TSistemaDeDatas::De1904 : TSistemaDeDatas::De1900);
}

double SerialParaArquivo(double serial) { return serial >= 1.0 && serial < 61.0 ? serial - 1.0 : serial; }

QString TipoDeArquivo(unsigned int modo)
{
    if (S_ISDIR(modo))
        return QStringLiteral("uma pasta");
    if (S_ISFIFO(modo))
        return QStringLiteral("um pipe nomeado (FIFO)");
    if (S_ISSOCK(modo))
        return QStringLiteral("um socket");
    if (S_ISCHR(modo) || S_ISBLK(modo))
        return QStringLiteral("um dispositivo");
    return QStringLiteral("um arquivo especial");
}

QString Aparar(const QString& s)
{
    qsizetype i = 0, f = s.size();
    while (i < f && s[i].unicode() <= ' ')
        ++i;
    while (f > i && s[f - 1].unicode() <= ' ')
        --f;
    return s.mid(i, f - i);
}
