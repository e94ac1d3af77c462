/*
 * Gathers general helpers: byte-set separators, zero-padded numbers, dotted IP padding, six-letter
 * attribute strings, fixed-position date-time text, entity escaping, a 1-based tokenizer, and a
 * byte reader whose tokens ReadSeparador pulls. It also walks folders with wildcard masks, removes
 * folder trees, copies files through QSaveFile, and launches programs, documents or URLs. The rest
 * finds the local IPv4 address, loads pictures, draws text with a rotated font and shows a message
 * box. ConfigurarFormatosDeData writes Portuguese date names into the shared object that
 * FormatSettings returns.
 */
#include "merrowin/util.h"
#include "merrowin/Imagem.h"
#include "merrowin/Alertas.h"
#include "merrowin/Constantes.h"
#include "merrowin/DataHora.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHostAddress>
#include <QHostInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <cmath>

// Only code points below 256 fit the set, and others are dropped silently: ",; " sets bits 44, 59
// and 32.
TSeparadores Separadores(const QString& caracteres)
{
    TSeparadores s;
    for (QChar c : caracteres)
        if (c.unicode() < 256)
            s.set(c.unicode());
    return s;
}

// ---------------------------------------------------------------------------
// Text and dates

QString StrZero(int n, int largura)
{
    // Widens to 64 bits, so negating the smallest int cannot overflow.
    const qint64 v = n;
    QString r = QString::number(v < 0 ? -v : v);
    // The sign counts toward the width: (-5, 3) gives "-05", and (42, 5) gives "00042". Wider
    // numbers are kept whole: (12345, 3) gives "12345".
    const int alvo = n < 0 ? largura - 1 : largura;
    if (r.size() < alvo)
        r = QString(alvo - r.size(), QLatin1Char('0')) + r;
    if (n < 0)
        r.prepend(QLatin1Char('-'));
    return r;
}

QString AjustarIP(const QString& texto)
{
    quint8 partes[4] = {0, 0, 0, 0};
    int atual = 0;
    for (QChar c : texto.trimmed()) {
        if (atual > 3)
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            partes[atual] = quint8(partes[atual] * 10 + (c.unicode() - '0'));
        else if (c == QLatin1Char('.'))
            ++atual;
    }
    QStringList r;
    for (quint8 p : partes)
        r << StrZero(p, 3);
    return r.join(QLatin1Char('.'));
}

namespace {
const char kLetrasAtributo[] = "RHSVDA";
}

// Bit b shows the letter at index b of kLetrasAtributo, and a clear bit shows '-'. For example, 5
// fills positions 0 and 2. Bits above 5 are ignored.
QString AtrStr(int atributos)
{
    QString r = QStringLiteral("------");
    for (int b = 0; b < 6; ++b)
        if (atributos & (1 << b))
            r[b] = QLatin1Char(kLetrasAtributo[b]);
    return r;
}

// The inverse of AtrStr, case-insensitive and positional: a letter counts only at its own index,
// and anything else there leaves that bit clear.
int StrAtr(const QString& texto)
{
    int r = 0;
    for (int b = 0; b < 6 && b < texto.size(); ++b)
        if (texto.at(b).toUpper() == QLatin1Char(kLetrasAtributo[b]))
            r |= 1 << b;
    return r;
}

QString EncodeDateTimeXML(const QDateTime& dataHora)
{
    QString r = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), dataHora);
    // Index 10 is the separator right after the ten-character date, and it becomes the ISO 'T'.
    if (r.size() > 10)
        r[10] = QLatin1Char('T');
    return r;
}

QDateTime DecodeDateTimeXML(const QString& texto)
{
    // Fields sit at fixed offsets (year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second
    // 17-18), and the separator characters are never checked.
    auto campo = [&](int inicio, int tamanho) { return StrToInt(texto.mid(inicio, tamanho)); };
    const int ano = campo(0, 4), mes = campo(5, 2), dia = campo(8, 2);
    const int hora = campo(11, 2), minuto = campo(14, 2), segundo = campo(17, 2);
    const QDate data(ano, mes, dia);
    const QTime tempo(hora, minuto, segundo);
    // Besides calendar validity, the year must fall in 1 to 9999.
    if (!data.isValid() || !tempo.isValid() || ano < 1 || ano > 9999)
        throw EConvertError(QStringLiteral("Data e hora inválidas: \"%1\".").arg(texto));
    return QDateTime(data, tempo);
}

QString TiraEComercial(const QString& texto)
{
    QString r = texto;
    r.remove(QLatin1Char('&'));
    return r;
}

QString TextoParaURL(const QString& texto)
{
    QString r = texto;
    // '&' goes first so the '&' of the entities added later is not escaped again: "<a>" gives
    // "&lt;a&gt;".
    r.replace(QLatin1String("&"), QLatin1String("&amp;"));
    r.replace(QLatin1String("\""), QLatin1String("&quot;"));
    r.replace(QLatin1String("<"), QLatin1String("&lt;"));
    r.replace(QLatin1String(">"), QLatin1String("&gt;"));
    return r;
}

// posicao is 1-based. The token is read after skipping separators, and then the separators after
// it are skipped too, so posicao lands on the next token or becomes -1. With s = " ab,,c",
// separators ' ' and ',', and posicao 1, the call returns "ab" with posicao 6, and the next call
// returns "c" with -1.
QString Token(const QString& s, int& posicao, const TSeparadores& separadores)
{
    const int n = s.size();
    int i = posicao;
    if (i < 1) {
        // Before the first character (or the -1 of a finished walk): no token.
        posicao = -1;
        return QString();
    }
    // k is a 1-based position, hence at(k - 1).
    auto separador = [&](int k) { return EhSeparador(separadores, s.at(k - 1)); };
    QString r;
    while (i <= n && separador(i))
        ++i;
    if (i <= n) {
        r += s.at(i - 1);
        ++i;
        while (i <= n && !separador(i)) {
            r += s.at(i - 1);
            ++i;
        }
    }
    while (i <= n && separador(i))
        ++i;
    posicao = i > n ? -1 : i;
    return r;
}

// ---------------------------------------------------------------------------
// Text files

TArquivoTexto::TArquivoTexto(QIODevice* dispositivo) : m_dispositivo(dispositivo) {}

// Throws if the file cannot be opened. m_proprio keeps the QFile alive for as long as this reader
// uses it through m_dispositivo.
TArquivoTexto::TArquivoTexto(const QString& caminho)
{
    auto f = std::make_unique<QFile>(caminho);
    if (!f->open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                              .arg(caminho, f->errorString()));
    m_dispositivo = f.get();
    m_proprio = std::move(f);
}

TArquivoTexto::~TArquivoTexto() = default;

// A reader without a device is always at its end.
bool TArquivoTexto::Eof() const { return m_dispositivo == nullptr || m_dispositivo->atEnd(); }

char TArquivoTexto::Ler()
{
    // With no device, or when getChar fails, the same fixed byte comes back, so callers see one
    // value at the end.
    char c = 0x1A;
    if (m_dispositivo == nullptr || !m_dispositivo->getChar(&c))
        return 0x1A;
    return c;
}

// Reads one token: it skips spaces, control bytes and separators, then reads either a quoted run
// or a run up to a separator. Both runs stop at a line end, and control bytes are dropped from the
// result.
QString ReadSeparador(TArquivoTexto& arquivo, const TSeparadores& sep)
{
    auto controle = [](unsigned char c) { return c < 0x20; };
    auto separador = [&](unsigned char c) { return sep.test(c); };
    auto fimDeLinha = [](unsigned char c) { return c == '\n' || c == '\r'; };

    unsigned char c = static_cast<unsigned char>(arquivo.Ler());
    // Stops at the end as well, so c may still be a separator or a space there.
    while ((c < '!' || separador(c)) && !arquivo.Eof())
        c = static_cast<unsigned char>(arquivo.Ler());

    QByteArray r;
    // A quoted token keeps its opening quote, and a separator inside the quotes does not end it.
    if (c == '"' || c == '\'') {
        const unsigned char aspa = c;
        r += char(c);
        c = static_cast<unsigned char>(arquivo.Ler());
        while (!arquivo.Eof() && c != aspa && !fimDeLinha(c)) {
            if (!controle(c))
                r += char(c);
            c = static_cast<unsigned char>(arquivo.Ler());
        }
        // The byte that ended the loop is the closing quote, or the last byte at the end. It is
        // kept unless it is a control byte such as a line end, so 'abc' returns with both quotes.
        if (!controle(c))
            r += char(c);
    } else {
        while (!arquivo.Eof() && !separador(c) && !fimDeLinha(c)) {
            if (!controle(c))
                r += char(c);
            c = static_cast<unsigned char>(arquivo.Ler());
        }
        // The file may end right after the token's last character: keep it.
        if (arquivo.Eof() && c >= '!' && !separador(c))
            r += char(c);
    }
    // Each byte maps to one Latin-1 character.
    return QString::fromLatin1(r);
}

// ---------------------------------------------------------------------------
// Folders and files

QString Temporario()
{
    // A trailing slash is guaranteed, so callers can append a file name directly.
    QString r = QDir::tempPath();
    if (!r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return r;
}

QString Windows() { return QStringLiteral("/etc"); }

QString System() { return QStringLiteral("/usr/bin"); }

namespace {

// Case-insensitive wildcard matching: "*" any run, "?" one character.
bool Combina(QStringView nome, QStringView mascara)
{
    // Backtracks only to the last '*': estrelaM remembers its mask position and estrelaN the name
    // position it started absorbing from. On a mismatch, the star takes one more character and
    // matching resumes after it. For example, "data.txt" matches "*.t?t".
    int n = 0, m = 0, estrelaM = -1, estrelaN = 0;
    while (n < nome.size()) {
        if (m < mascara.size()
            && (mascara.at(m) == QLatin1Char('?')
                || mascara.at(m).toCaseFolded() == nome.at(n).toCaseFolded())) {
            ++n;
            ++m;
        } else if (m < mascara.size() && mascara.at(m) == QLatin1Char('*')) {
            estrelaM = m++;
            estrelaN = n;
        } else if (estrelaM >= 0) {
            m = estrelaM + 1;
            n = ++estrelaN;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "abc" matches "abc**".
    while (m < mascara.size() && mascara.at(m) == QLatin1Char('*'))
        ++m;
    return m == mascara.size();
}

bool CombinaMascara(const QString& nome, const QString& mascara)
{
    // "*.*" accepts every name, even one without a dot, which Combina alone would reject.
    if (mascara == QLatin1String("*.*"))
        return true;
    return Combina(nome, mascara);
}

constexpr QDir::Filters kTodas = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

}  // namespace

// Appends to lista without clearing it. Each name is tested against every non-empty ';'-separated
// mask, and folders count as entries too. Names starting with '@' are skipped.
void ObterArquivos(const QString& pasta, const QString& mascara, QStringList& lista, bool subpastas)
{
    QStringList mascaras;
    const bool varias = mascara.contains(QLatin1Char(';'));
    if (varias)
        mascaras = mascara.split(QLatin1Char(';'));
    QStringList pendentes{pasta};
    while (!pendentes.isEmpty()) {
        // takeLast makes the pending list a stack, so the walk is depth-first, and sibling folders
        // pushed in name order are visited last-named first.
        QString atual = pendentes.takeLast();
        if (!atual.endsWith(QLatin1Char('/')))
            atual += QLatin1Char('/');
        const QDir dir(atual);
        const QStringList nomes = dir.entryList(kTodas, QDir::Name | QDir::IgnoreCase);
        for (const QString& nome : nomes) {
            if (nome.isEmpty() || nome.startsWith(QLatin1Char('@')))
                continue;
            bool combina = false;
            if (varias) {
                for (const QString& m : mascaras)
                    if (!m.isEmpty() && CombinaMascara(nome, m)) {
                        combina = true;
                        break;
                    }
            } else {
                combina = CombinaMascara(nome, mascara);
            }
            if (combina)
                lista << atual + nome;
        }
        if (subpastas) {
            // Links to folders are not followed: a link back up would never end.
            const QStringList dirs = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System
                                                       | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                   QDir::Name | QDir::IgnoreCase);
            for (const QString& nome : dirs)
                pendentes << atual + nome;
        }
    }
}

namespace {

// Removes files and links first, then recurses into real subfolders, then removes the folder
// itself. The first rmdir that fails throws and stops the walk, leaving whatever was already
// removed gone.
void ApagarArvore(const QString& pasta)
{
    const QDir dir(pasta);
    const QFileInfoList entradas = dir.entryInfoList(kTodas);
    QStringList subpastas;
    for (const QFileInfo& e : entradas) {
        if (e.isSymLink() || !e.isDir())
            QFile::remove(e.absoluteFilePath());  // a link is removed, its target is not touched
        else
            subpastas << e.absoluteFilePath();
    }
    for (const QString& s : subpastas)
        ApagarArvore(s);
    if (!QDir().rmdir(pasta))
        throw EInOutError(QStringLiteral("Não foi possível remover a pasta \"%1\".").arg(pasta));
}

}  // namespace

void DeleteDir(const QString& pasta)
{
    // Rejects, in turn, an empty name, a link or non-folder, and the root, whether reached
    // directly or only through links in earlier components.
    if (pasta.trimmed().isEmpty())
        throw EInOutError(QStringLiteral("Nenhuma pasta foi indicada para remoção."));
    const QFileInfo fi(pasta);
    if (fi.isSymLink() || !fi.isDir())
        throw EInOutError(QStringLiteral("\"%1\" não é uma pasta.").arg(pasta));
    const QString absoluto = QDir::cleanPath(fi.absoluteFilePath());
    if (absoluto == QLatin1String("/") || fi.canonicalFilePath() == QLatin1String("/"))
        throw EInOutError(QStringLiteral("A pasta raiz não pode ser removida."));
    ApagarArvore(absoluto);
}

namespace {

// stat follows links, so a link to the same file or a second hard link counts as the same file. If
// either path is missing, the answer is false.
bool MesmoArquivo(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0
        || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void Copiar(const QString& origem, const QString& destino)
{
    const QFileInfo fo(origem);
    // A missing source or a folder makes this return without copying or reporting anything.
    if (!fo.exists() || fo.isDir())
        return;
    // Checked before anything is opened, because the output replaces the destination when
    // committed.
    if (MesmoArquivo(origem, destino))
        throw EInOutError(
            QStringLiteral("O arquivo \"%1\" não pode ser copiado sobre si mesmo.").arg(origem));
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                              .arg(origem, entrada.errorString()));
    // QSaveFile writes a temporary file and renames it on commit, so the destination changes only
    // after the whole copy succeeds.
    QSaveFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                              .arg(destino, saida.errorString()));
    char bloco[1024];
    for (;;) {
        const qint64 lidos = entrada.read(bloco, sizeof bloco);
        if (lidos < 0)
            throw EInOutError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2")
                                  .arg(origem, entrada.errorString()));
        if (lidos == 0)
            break;
        if (saida.write(bloco, lidos) != lidos)
            throw EInOutError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2")
                                  .arg(destino, saida.errorString()));
    }
    DescarregarGravacao(saida, destino);
    if (!saida.commit())
        throw EInOutError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2")
                              .arg(destino, saida.errorString()));
}

// ---------------------------------------------------------------------------
// Programs and documents

void WinExe32(const QString& pasta, const QString& arquivo, const QStringList& parametros,
              int /*modoExibicao*/, bool esperar)
{
    // The message names the folder and file joined as given.
    const QString erro = QStringLiteral("Não foi possível executar o programa ") + pasta + arquivo
                         + QLatin1Char('.');
    if (arquivo.trimmed().isEmpty())
        throw Exception(erro);

    // Resolution order: an existing executable file runs, and any other existing path opens with
    // the desktop handler. A missing path with no folder is opened as a URL when it starts with a
    // scheme, or else a bare name is searched on PATH. Every other case throws.
    const QString caminho = pasta.isEmpty() ? arquivo : QDir(pasta).filePath(arquivo);
    const QFileInfo fi(caminho);
    QString programa;
    if (fi.exists()) {
        if (fi.isFile() && fi.isExecutable()) {
            programa = fi.absoluteFilePath();
        } else {
            // A document or a folder: the desktop's handler opens it.
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())))
                throw Exception(erro);
            return;
        }
    } else if (pasta.isEmpty()) {
        // A scheme needs at least two characters before the colon, so a one-letter prefix such as
        // "C:" is not taken as a URL.
        static const QRegularExpression esquema(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
        if (esquema.match(arquivo).hasMatch()) {
            const QUrl url(arquivo, QUrl::StrictMode);
            if (!url.isValid() || !QDesktopServices::openUrl(url))
                throw Exception(erro);
            return;
        }
        if (!arquivo.contains(QLatin1Char('/')))
            programa = QStandardPaths::findExecutable(arquivo);
    }
    if (programa.isEmpty())
        throw Exception(erro);

    if (esperar) {
        QProcess processo;
        processo.setProgram(programa);
        processo.setArguments(parametros);
        if (!pasta.isEmpty())
            processo.setWorkingDirectory(pasta);
        // The child writes straight to this process's stdout and stderr.
        processo.setProcessChannelMode(QProcess::ForwardedChannels);
        processo.start();
        if (!processo.waitForStarted(-1))
            throw Exception(erro);
        // Waits with no time limit, and the exit code is not examined.
        processo.waitForFinished(-1);
    } else if (!QProcess::startDetached(programa, parametros, pasta)) {
        throw Exception(erro);
    }
}

// nomeHost is an output: it gets the local host name, and endereco gets the first IPv4 address
// that name resolves to. If no IPv4 address is found, the result is false and erro is left
// unchanged.
bool GetIPFromHost(QString& nomeHost, QString& endereco, QString& erro)
{
    try {
        endereco.clear();
        const QString nome = QHostInfo::localHostName();
        if (nome.isEmpty()) {
            erro = QStringLiteral("Não foi possível obter o nome desta máquina.");
            return false;
        }
        nomeHost = nome;
        // fromName resolves synchronously and blocks until the lookup ends.
        const QHostInfo info = QHostInfo::fromName(nome);
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                endereco = a.toString();
                return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool LerImagem(const QString& arquivo, QImage& imagem, QImage::Format formato, QString* recusa)
{
    try {
        const QByteArray extensao = QFileInfo(arquivo).suffix().toLower().toLatin1();
        // The lowercased extension must be one Qt can read. A picture without an extension, or
        // with an unknown one, is rejected before the file is touched.
        if (extensao.isEmpty() || !QImageReader::supportedImageFormats().contains(extensao))
            return false;
        // Opened as every named file is: a pipe named as a picture, or put in
        // its place, is refused and never waited on.
        TImagemLida lida;
        try {
            lida = LerImagemArquivo(arquivo, extensao);
        } catch (const EArquivoRecusado& e) {
            // Only a refusal fills recusa. Other failures return false with recusa unchanged.
            if (recusa)
                *recusa = e.Mensagem();
            return false;
        }
        if (lida.Imagem.isNull())
            return false;
        // Format_Invalid means the picture is kept as read. When the requested conversion fails,
        // Indexed8 is tried before giving up.
        if (formato != QImage::Format_Invalid && lida.Imagem.format() != formato) {
            QImage convertida = lida.Imagem.convertToFormat(formato);
            if (convertida.isNull())
                convertida = lida.Imagem.convertToFormat(QImage::Format_Indexed8);
            if (convertida.isNull())
                return false;
            lida.Imagem = convertida;
        }
        // imagem changes only on success.
        imagem = lida.Imagem;
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Rotated text

int NormalizarAnguloDecimos(int decimos)
{
    // The angle is in tenths of a degree. C++ % keeps the sign, so -450 gives -450 and then 3150,
    // and 3700 gives 100.
    const int r = decimos % 3600;
    return r < 0 ? r + 3600 : r;
}

TFonteRotacionada RotacionarFonte(const QFont& fonte, int angulo)
{
    TFonteRotacionada r;
    r.Angulo = NormalizarAnguloDecimos(angulo);
    QFont f = fonte;
    // Weight is forced to plain Bold or Normal, and the other style flags are copied as they are.
    f.setWeight(fonte.bold() ? QFont::Bold : QFont::Normal);
    f.setItalic(fonte.italic());
    f.setUnderline(fonte.underline());
    f.setStrikeOut(fonte.strikeOut());

    // The font's height becomes the character cell's height, and its average
    // character width is made equal to that same height.
    const double em = QFontInfo(fonte).pixelSize();
    const double celula = QFontMetricsF(fonte).height();
    if (em > 0 && celula > 0) {
        // Scales the size by em/celula so the new line height roughly equals the old em. For
        // example, a 16 px font with a 19 px line becomes 13 px. The stretch then widens the
        // average character to about em: an average width of 7 gives round(1600 / 7) = 229, kept
        // within Qt's 1 to 4000.
        const double fator = em / celula;
        if (fonte.pixelSize() > 0)
            f.setPixelSize(std::max(1, int(std::lround(fonte.pixelSize() * fator))));
        else if (fonte.pointSizeF() > 0)
            f.setPointSizeF(fonte.pointSizeF() * fator);
        const double media = QFontMetricsF(f).averageCharWidth();
        if (media > 0)
            f.setStretch(std::clamp(int(std::lround(100.0 * em / media)), 1, 4000));
    }
    r.Fonte = f;
    return r;
}

void TFonteRotacionada::DesenharTexto(QPainter& pintor, const QPointF& ancora, const QString& texto,
                                      const QPointF& deslocamento) const
{
    // The font is set outside save/restore, so it stays on the painter afterward.
    pintor.setFont(Fonte);
    pintor.save();
    pintor.translate(ancora);
    // Qt rotates clockwise with y pointing down, so negating turns counter-clockwise: an Angulo of
    // 900 draws text running upward. The offset is measured in the rotated frame, from the anchor.
    pintor.rotate(-Angulo / 10.0);  // counter-clockwise on the screen
    pintor.drawText(deslocamento, texto);
    pintor.restore();
}

// ---------------------------------------------------------------------------
// Message box and date formats

void Mensagem(const QString& texto)
{
    // The unique_ptr deletes the box after the modal run ends.
    std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(texto, mtCustom, mbOK));
    caixa->exec();
}

void ConfigurarFormatosDeData()
{
    // FormatSettings returns a reference, so these values replace the shared settings for every
    // later reader. Month lists begin with January, and day lists begin with Sunday.
    TFormatSettings& fs = FormatSettings();
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.LongDateFormat = QStringLiteral("dddd, dd \"de\" MMMM \"de\" yyyy");
    fs.ShortMonthNames = {QStringLiteral("JAN"), QStringLiteral("FEV"), QStringLiteral("MAR"),
                          QStringLiteral("ABR"), QStringLiteral("MAI"), QStringLiteral("JUN"),
                          QStringLiteral("JUL"), QStringLiteral("AGO"), QStringLiteral("SET"),
                          QStringLiteral("OUT"), QStringLiteral("NOV"), QStringLiteral("DEZ")};
    fs.LongMonthNames = {QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Marco"),
                         QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
                         QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                         QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    fs.ShortDayNames = {QStringLiteral("DOM"), QStringLiteral("SEG"), QStringLiteral("TER"),
                        QStringLiteral("QUA"), QStringLiteral("QUI"), QStringLiteral("SEX"),
                        QStringLiteral("SAB")};
    fs.LongDayNames = {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terca"),
                       QStringLiteral("Quarta"),  QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                       QStringLiteral("Sabado")};
}
