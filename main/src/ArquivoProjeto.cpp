/*
 * Writes and reads the project and arrangement files as Latin-1 XML text with CR LF line ends
 * under a Quelvo root. Writing builds the text from small element helpers, then runs the bytes
 * through the same bound check a read uses, so nothing is written that could not be read back.
 * Reading takes the bytes from LerArquivoProjeto and checks them with ConferirLimites before the
 * XML reader parses them. It then finds the root and walks its direct children; a child that fails
 * becomes a warning naming its line, and the rest of the file is still read. A layer whose file
 * cannot be used is kept with its attributes and its position among the usable layers, so writing
 * the project again puts it back in place.
 */
#include "torvelin/ArquivoProjeto.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "sondrik/DocumentoXML.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <sys/stat.h>

namespace {

// Every element written ends with CR LF, in projects and arrangements alike.
const QString kFimLinha = QStringLiteral("\r\n");

QString Atributo(const QString& nome, const QString& valor)
{
    // The leading space lets the attribute follow the element name or the previous attribute
    // directly; the value is escaped by EscaparXMLLatin1 and wrapped in double quotes.
    return QLatin1Char(' ') + nome + QStringLiteral("=\"") + EscaparXMLLatin1(valor) + QLatin1Char('"');
}

// <Nome A="v" B="v" />
QString ElementoVazio(const QString& nome, const TAtributosXML& atributos)
{
    QString r = QLatin1Char('<') + nome;
    // Attributes are written in the order of the list, so the writers fix the order each element
    // shows.
    for (const auto& a : atributos)
        r += Atributo(a.first, a.second);
    return r + QStringLiteral(" />") + kFimLinha;
}

QString CorArquivo(TColor cor)
{
    // The color is written as '$' and CorParaHex's text; LerCorArquivo reads this form back
    // through HexParaCor and also accepts a plain integer.
    return QLatin1Char('$') + CorParaHex(cor);
}

QString ZoomArquivo(double zoom)
{
    // The zoom is padded on the left with spaces to at least five characters; rightJustified never
    // cuts a longer text, and LerZoomArquivo trims before parsing, so the padding reads back.
    return FormatarPonto(zoom, 3).rightJustified(5, QLatin1Char(' '));
}

QString Inicio()
{
    return QString::fromLatin1(CabecalhoXMLLatin1()) + kFimLinha + QStringLiteral("<Quelvo>") + kFimLinha;
}

QString Fim()
{
    return QStringLiteral("</Quelvo>") + kFimLinha;
}

QString LinhaVisao(const TVisao& v)
{
    return ElementoVazio(QStringLiteral("Visao"),
                         {{QStringLiteral("Zoom"), ZoomArquivo(v.Zoom)},
                          {QStringLiteral("Latitude"), IntToGrau(v.Centro.Lat, true)},
                          {QStringLiteral("Longitude"), IntToGrau(v.Centro.Long, false)}});
}

QString LinhaCarta(const TCarta& c, const QString& pasta)
{
    return ElementoVazio(QStringLiteral("Camada"),
                         {{QStringLiteral("Nome"), c.Nome},
                          {QStringLiteral("Arquivo"), CaminhoRelativo(c.Arquivo, pasta)},
                          {QStringLiteral("Cor"), CorArquivo(c.Cor)},
                          {QStringLiteral("Visivel"), c.Visivel ? QStringLiteral("True") : QStringLiteral("False")},
                          {QStringLiteral("Degrade"), c.Degrade},
                          {QStringLiteral("Categoria"), c.Categoria},
                          {QStringLiteral("grupo"), c.grupo}});
}

TVisao LerVisao(const TNoXML& no)
{
    TVisao v;
    // Each of these conversions may throw; the readers catch the Exception per element and turn it
    // into a warning.
    v.Zoom = LerZoomArquivo(no.Atributo(QStringLiteral("Zoom")));
    v.Centro.Lat = GrauToInt(no.Atributo(QStringLiteral("Latitude")));
    v.Centro.Long = GrauToInt(no.Atributo(QStringLiteral("Longitude")));
    return v;
}

// The root: the document element, or the first element on the way down its
// first children that is named Quelvo.
const TNoXML* LocalizarRaiz(const TDocumentoXML& doc)
{
    const TNoXML* no = doc.Raiz();
    // The search follows only the first child element at each level; when a node with no child
    // elements is reached, the result is null and the readers return empty content.
    while (no && no->Nome() != QLatin1String("Quelvo")) {
        const QList<const TNoXML*> filhos = no->Elementos();
        no = filhos.isEmpty() ? nullptr : filhos.first();
    }
    return no;
}

QString Aviso(const TNoXML& no, const QString& motivo)
{
    // For example "Linha 12: elemento Camada ignorado: ..." with the line the XML reader recorded
    // for the element.
    return QStringLiteral("Linha %1: elemento %2 ignorado: %3").arg(no.Linha()).arg(no.Nome(), motivo);
}

// Why a layer's file cannot be used ("o arquivo ... não existe", or what
// else is there: a folder, a pipe, a device), or an empty text; `armazenado`
// is the path as the project stores it.
QString MotivoArquivoDaCamada(const QString& caminho, const QString& armazenado)
{
    struct stat info {};
    // An empty result of CaminhoAbsoluto, a relative path or a failing stat all give the same
    // message, quoting the path as stored; stat follows symbolic links, so a link to a plain file
    // is accepted.
    if (caminho.isEmpty() || !QFileInfo(caminho).isAbsolute() || ::stat(QFile::encodeName(caminho).constData(), &info) != 0)
        return QStringLiteral("o arquivo \"%1\" não existe").arg(armazenado);
    // Folders, pipes and devices are refused here, and TipoDeArquivo names which kind the path is.
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("o caminho \"%1\" é %2, não um arquivo comum").arg(armazenado, TipoDeArquivo(info.st_mode));
    return QString();
}

[[noreturn]] void RecusarTipo(const QString& caminho, mode_t modo)
{
    throw EInOutError(QStringLiteral("O caminho \"%1\" é %2, não um arquivo comum; nada foi lido.")
                          .arg(caminho, TipoDeArquivo(modo)));
}

[[noreturn]] void RecusarTamanho(const QString& caminho)
{
    throw EInOutError(QStringLiteral("O arquivo \"%1\" tem mais de %2 MiB e não foi lido: um arquivo de projeto "
                                     "ou de arranjo tem poucos kilobytes.")
                          .arg(caminho)
                          .arg(MAXIMO_BYTES_ARQUIVO_PROJETO >> 20));
}

// Where a byte of the text stands, for the messages: 1-based line and column.
QString Posicao(const QByteArray& bytes, qsizetype i)
{
    // Example: bytes "ab\ncd" and i = 4 give "ab\nc", one newline before i and the last one at 2,
    // so "linha 2, coluna 2"; with no newline lastIndexOf gives -1 and the column is i + 1.
    const QByteArrayView antes(bytes.constData(), i);
    const qsizetype fimLinha = antes.lastIndexOf('\n');
    return QStringLiteral("linha %1, coluna %2").arg(antes.count('\n') + 1).arg(i - fimLinha);
}

// Looks over the markup of a project or arrangement file before the XML
// reader takes it, and refuses what no such file holds and what would cost
// the reader far more than the file's size: a piece of text or of markup
// (a tag with its attributes, a comment) above MAXIMO_TRECHO_PROJETO bytes,
// an element with more attributes than MAXIMO_ATRIBUTOS_PROJETO (the reader
// compares each attribute with every other one of its element), elements
// nested deeper than MAXIMO_PROFUNDIDADE_PROJETO, more pieces of markup than
// MAXIMO_MARCACOES_PROJETO. Attribute values hold no '<', so every tag ends
// before the next one; a '>' inside quotes does not end it.
void ConferirLimites(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    // The size is checked first so that every scan below runs over a bounded text.
    if (n > MAXIMO_BYTES_ARQUIVO_PROJETO)
        throw Exception(QStringLiteral("O texto tem mais de %1 MiB: um arquivo de projeto ou de arranjo tem poucos "
                                       "kilobytes.")
                            .arg(MAXIMO_BYTES_ARQUIVO_PROJETO >> 20));
    auto recusar = [&](qsizetype i, const QString& motivo) {
        throw Exception(QStringLiteral("%1: %2; um arquivo de projeto ou de arranjo não passa disso.")
                            .arg(Posicao(bytes, i), motivo));
    };
    auto trecho = [&](qsizetype inicio, qsizetype fim) {
        if (fim - inicio > MAXIMO_TRECHO_PROJETO)
            recusar(inicio, QStringLiteral("há um texto ou uma marcação de mais de %1 KiB")
                                .arg(MAXIMO_TRECHO_PROJETO >> 10));
    };
    // The index just past the terminator, or n when it is absent, so an unclosed comment runs to
    // the end and its length is then checked by trecho.
    auto achar = [&](qsizetype de, const char* fim) {
        const qsizetype k = bytes.indexOf(fim, de);
        return k < 0 ? n : k + qsizetype(std::strlen(fim));
    };
    int profundidade = 0;
    qsizetype marcacoes = 0;
    qsizetype i = 0;
    while (i < n) {
        // Everything before the next '<' is character data, measured as one piece.
        const char* menor = static_cast<const char*>(std::memchr(p + i, '<', size_t(n - i)));
        const qsizetype inicio = menor ? qsizetype(menor - p) : n;
        trecho(i, inicio);
        if (inicio == n)
            break;
        // Every '<' counts as one piece of markup: closing tags, comments and declarations
        // included.
        if (++marcacoes > MAXIMO_MARCACOES_PROJETO)
            recusar(inicio, QStringLiteral("há mais de %1 elementos").arg(MAXIMO_MARCACOES_PROJETO));
        const QByteArrayView resto(p + inicio, n - inicio);
        qsizetype fim;
        if (resto.startsWith("<!--")) {
            fim = achar(inicio + 4, "-->");
        } else if (resto.startsWith("<![CDATA[")) {
            fim = achar(inicio + 9, "]]>");
        } else if (resto.startsWith("<?")) {
            fim = achar(inicio + 2, "?>");
        } else if (resto.startsWith("<!")) {
            // Any other declaration, such as a DOCTYPE, ends at its first '>'.
            fim = achar(inicio + 2, ">");
        } else {
            // A tag: '=' outside quotes starts an attribute's value.
            int atributos = 0;
            char aspas = 0, ultimo = 0;
            fim = n;
            // The scan stops after MAXIMO_TRECHO_PROJETO bytes; fim then stays n, and trecho
            // refuses the tag because its length is over the bound.
            for (qsizetype k = inicio + 1; k < n && k - inicio <= MAXIMO_TRECHO_PROJETO; ++k) {
                const char c = p[k];
                if (aspas) {
                    if (c == aspas)
                        aspas = 0;
                } else if (c == '"' || c == '\'') {
                    aspas = c;
                } else if (c == '=') {
                    // Each '=' outside quotes is counted as one attribute of the tag.
                    if (++atributos > MAXIMO_ATRIBUTOS_PROJETO)
                        recusar(inicio, QStringLiteral("há um elemento com mais de %1 atributos")
                                            .arg(MAXIMO_ATRIBUTOS_PROJETO));
                } else if (c == '>') {
                    fim = k + 1;
                    break;
                } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    // ultimo keeps the last non-blank character outside quotes, so "<a x='1' />"
                    // ends with '/' and is taken as self-closing.
                    ultimo = c;
                }
            }
            // A closing tag lowers the depth; a self-closing tag leaves it as it is, and any other
            // tag raises it.
            if (p[inicio + 1] == '/')
                --profundidade;
            else if (ultimo != '/' && ++profundidade > MAXIMO_PROFUNDIDADE_PROJETO)
                recusar(inicio, QStringLiteral("há elementos aninhados em mais de %1 níveis")
                                    .arg(MAXIMO_PROFUNDIDADE_PROJETO));
        }
        trecho(inicio, fim);
        // The next scan starts right after the piece just measured.
        i = fim;
    }
}

// The bytes written for a file, when they read back: a value read from
// bytes within the bounds may grow past them once escaped again.
QByteArray Conferido(QByteArray bytes)
{
    try {
        // A bound that fails here is reported as a file that was not written, with the reader's
        // reason appended.
        ConferirLimites(bytes);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("O arquivo não foi gravado, porque não poderia ser lido de volta: %1")
                            .arg(e.Mensagem()));
    }
    return bytes;
}

// The XML document of a project or arrangement file, once its bounds hold.
void Carregar(TDocumentoXML& doc, const QByteArray& bytes)
{
    ConferirLimites(bytes);
    // The bytes are decoded as Latin-1 and handed to the XML reader only once their bounds hold; a
    // failure escapes to the caller instead of becoming a warning.
    doc.Carregar(DeLatin1(bytes));
}

} // namespace

// ---------------------------------------------------------------------------
// Paths

QString CaminhoRelativo(const QString& caminho, const QString& pastaPrograma)
{
    // Trailing slashes are dropped, but a lone "/" is kept.
    QString pasta = NormalizarCaminho(pastaPrograma);
    while (pasta.size() > 1 && pasta.endsWith(QLatin1Char('/')))
        pasta.chop(1);
    const QString c = NormalizarCaminho(caminho);
    // The folder must be followed by '/', so "/opt/prog2/x" is not taken as inside "/opt/prog"; a
    // path outside is returned exactly as given, not normalized.
    if (pasta.isEmpty() || !c.startsWith(pasta + QLatin1Char('/')))
        return caminho;
    QString resto = c.mid(pasta.size() + 1);
    resto.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Example: folder "/opt/prog/" and path "/opt/prog/cartas/a.shp" give ".\cartas\a.shp".
    return QStringLiteral(".\\") + resto;
}

QString CaminhoAbsoluto(const QString& caminho, const QString& pastaPrograma)
{
    const QString c = NormalizarCaminho(caminho.trimmed());
    if (c.isEmpty())
        return QString();
    static const QRegularExpression unidade(QStringLiteral("^[A-Za-z]:"));
    // A drive letter or a path starting with "//" gives an empty result, which the readers treat
    // as a path that cannot be used.
    if (unidade.match(c).hasMatch() || c.startsWith(QLatin1String("//")))
        return QString();
    // A relative path is looked up under the program folder, an absolute one with no base folder.
    return LocalizarArquivo(QDir::isAbsolutePath(c) ? QString() : pastaPrograma, c);
}

bool NomeArranjoValido(const QString& nome, QString* motivo)
{
    auto falha = [&](const QString& m) {
        if (motivo)
            *motivo = m;
        return false;
    };
    // A name made only of blanks is refused like an empty one.
    if (nome.trimmed().isEmpty())
        return falha(QStringLiteral("O nome do arranjo está vazio."));
    for (const QChar ch : nome)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 32
            || ch.unicode() == 127)
            return falha(QStringLiteral("O nome do arranjo \"%1\" contém caracteres não permitidos "
                                        "(/, \\, :, caracteres de controle).")
                             .arg(nome));
    // Any "..", even inside a name such as "a..b", is refused.
    if (nome.contains(QLatin1String("..")))
        return falha(QStringLiteral("O nome do arranjo \"%1\" não pode conter \"..\".").arg(nome));
    return true;
}

// ---------------------------------------------------------------------------
// Values

TColor LerCorArquivo(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        return HexParaCor(t);
    return StrToInt(t);
}

bool LerBooleanoArquivo(const QString& texto)
{
    const QString t = texto.trimmed();
    // "True" and "False" are matched in any case.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    int n = 0;
    if (TryStrToInt(t, n))
        return n != 0;
    throw EConvertError(QStringLiteral("'%1' não é um valor booleano válido").arg(texto));
}

double LerZoomArquivo(const QString& texto)
{
    return double(StrToFloatLivre(texto.trimmed()));
}

// ---------------------------------------------------------------------------
// Writing

QByteArray GravarTextoProjeto(const TConteudoProjeto& projeto, const QString& pastaPrograma)
{
    QString t = Inicio();
    // Preserved layers recorded at a position are written just before the usable layer at that
    // index. For example, a file holding bad, A, bad, B stores positions 0 and 1, and is written
    // back as bad, A, bad, B.
    auto preservadasEm = [&](int posicao) {
        for (const TCamadaPreservada& p : projeto.CamadasPreservadas)
            if (p.Posicao == posicao)
                t += ElementoVazio(QStringLiteral("Camada"), p.Atributos);
    };
    for (int i = 0; i < projeto.Cartas.size(); ++i) {
        preservadasEm(i);
        t += LinhaCarta(projeto.Cartas[i], pastaPrograma);
    }
    for (const TCamadaPreservada& p : projeto.CamadasPreservadas)
        if (p.Posicao < 0 || p.Posicao >= projeto.Cartas.size())
            t += ElementoVazio(QStringLiteral("Camada"), p.Atributos);
    t += LinhaVisao(projeto.Visao);
    const QString caminho = QStringLiteral("Caminho");
    // The four database paths are written even when empty, each relative to the program folder
    // where possible.
    t += ElementoVazio(QStringLiteral("Banco"), {{caminho, CaminhoRelativo(projeto.CaminhoBanco, pastaPrograma)}});
    t += ElementoVazio(QStringLiteral("BancoVimbrel"),
                       {{caminho, CaminhoRelativo(projeto.CaminhoBancoVimbrel, pastaPrograma)}});
    t += ElementoVazio(QStringLiteral("BancoKestwin"),
                       {{caminho, CaminhoRelativo(projeto.CaminhoBancoKestwin, pastaPrograma)}});
    t += ElementoVazio(QStringLiteral("BancoDolmir"),
                       {{caminho, CaminhoRelativo(projeto.CaminhoBancoDolmir, pastaPrograma)}});
    // One Montante element is written per arrangement name, in list order.
    for (const QString& nome : projeto.Arranjos)
        t += ElementoVazio(QStringLiteral("Montante"), {{QStringLiteral("Nome"), nome}});
    t += Fim();
    return Conferido(ParaLatin1(t));
}

QByteArray GravarTextoArranjo(const TConteudoArranjo& arranjo)
{
    QString t = Inicio();
    t += LinhaVisao(arranjo.Visao);
    for (const TCamadaArranjo& c : arranjo.Camadas) {
        // An arrangement layer is an open element whose points are its children, unlike the empty
        // Camada elements of a project.
        t += QStringLiteral("<Camada") + Atributo(QStringLiteral("Nome"), c.Nome) + QLatin1Char('>') + kFimLinha;
        for (const TPontoArranjo& p : c.Pontos) {
            QString nome = p.Nome;
            // Double quotes in a point's name become single quotes before it is written.
            nome.replace(QLatin1Char('"'), QLatin1Char('\''));
            t += ElementoVazio(QStringLiteral("Ponto"),
                               {{QStringLiteral("Nome"), nome},
                                {QStringLiteral("Latitude"), IntToGrau(p.Posicao.Lat, true)},
                                {QStringLiteral("Longitude"), IntToGrau(p.Posicao.Long, false)},
                                {QStringLiteral("Forma"), QString::number(p.Forma)},
                                {QStringLiteral("Cor"), CorArquivo(p.Cor)}});
        }
        t += QStringLiteral("</Camada>") + kFimLinha;
    }
    // The Montante holds a single Ponto with only its position; LerTextoArranjo reads its first
    // child.
    t += QStringLiteral("<Montante>") + kFimLinha;
    t += ElementoVazio(QStringLiteral("Ponto"), {{QStringLiteral("Latitude"), IntToGrau(arranjo.Montante.Lat, true)},
                                                 {QStringLiteral("Longitude"), IntToGrau(arranjo.Montante.Long, false)}});
    t += QStringLiteral("</Montante>") + kFimLinha;
    t += Fim();
    return Conferido(ParaLatin1(t));
}

// ---------------------------------------------------------------------------
// Reading

QByteArray LerArquivoProjeto(const QString& caminho)
{
    // Opened through the one open of a named file: nothing but a plain file
    // is read, whatever took its place between the look and the open, and a
    // file that grew since is read no further than the bound.
    try {
        TArquivoAberto arquivo(caminho, MAXIMO_BYTES_ARQUIVO_PROJETO);
        return arquivo.Ler();
    } catch (const EArquivoRecusado& e) {
        // Each kind of refusal gets its own message; NaoComum and GrandeDemais are turned into
        // EInOutError by the helpers above, which never return.
        switch (e.Tipo()) {
        case EArquivoRecusado::TTipo::NaoComum: RecusarTipo(caminho, e.Modo());
        case EArquivoRecusado::TTipo::GrandeDemais: RecusarTamanho(caminho);
        case EArquivoRecusado::TTipo::NaoAbriu: {
            const QByteArray nome = QFile::encodeName(caminho);
            struct stat info {};
            // When the path is a symbolic link whose target cannot be reached, the message names
            // the target; otherwise the refusal is thrown again as it came.
            if (::lstat(nome.constData(), &info) == 0 && S_ISLNK(info.st_mode) &&
                ::stat(nome.constData(), &info) != 0)
                throw EInOutError(QStringLiteral("O caminho \"%1\" é um link simbólico para \"%2\", que não existe.")
                                      .arg(caminho, QFile::symLinkTarget(caminho)));
            throw;
        }
        // A read error is passed on unchanged.
        case EArquivoRecusado::TTipo::ErroDeLeitura: throw;
        }
        throw;
    }
}

TConteudoProjeto LerTextoProjeto(const QByteArray& bytes, const QString& pastaPrograma)
{
    TConteudoProjeto r;
    TDocumentoXML doc;
    Carregar(doc, bytes);
    const TNoXML* raiz = LocalizarRaiz(doc);
    // A document without a Quelvo root reads as empty content with no warnings.
    if (!raiz)
        return r;
    // Only the direct children of the root are read, and elements with other names are skipped
    // without a warning.
    for (const TNoXML* no : raiz->Elementos()) {
        const QString& nome = no->Nome();
        try {
            if (nome == QLatin1String("Visao")) {
                r.Visao = LerVisao(*no);
                // When there are several Visao elements, the last one wins.
                r.TemVisao = true;
            } else if (nome == QLatin1String("Camada")) {
                TCarta c;
                c.Nome = no->Atributo(QStringLiteral("Nome"));
                c.Arquivo = CaminhoAbsoluto(no->Atributo(QStringLiteral("Arquivo")), pastaPrograma);
                // The usability check is made on the resolved path, but the message quotes the
                // text as the file stores it.
                QString motivo = MotivoArquivoDaCamada(c.Arquivo, no->Atributo(QStringLiteral("Arquivo")));
                if (motivo.isEmpty()) {
                    // Color and visibility are read only once the file is usable; a bad value
                    // keeps the layer as preserved instead of dropping it.
                    try {
                        c.Cor = LerCorArquivo(no->Atributo(QStringLiteral("Cor")));
                        c.Visivel = LerBooleanoArquivo(no->Atributo(QStringLiteral("Visivel")));
                    } catch (const Exception& e) {
                        motivo = e.Mensagem();
                    }
                }
                if (motivo.isEmpty()) {
                    c.Degrade = no->Atributo(QStringLiteral("Degrade"));
                    c.Categoria = no->Atributo(QStringLiteral("Categoria"));
                    c.grupo = no->Atributo(QStringLiteral("grupo"));
                    r.Cartas.append(c);
                } else {
                    // The position is the number of usable layers read so far, which
                    // GravarTextoProjeto uses to write the layer back before the next usable one;
                    // the attributes are kept exactly as read.
                    r.CamadasPreservadas.append(TCamadaPreservada{int(r.Cartas.size()), no->Atributos()});
                    r.Avisos.append(Aviso(*no, motivo));
                }
            } else if (nome == QLatin1String("Banco") || nome == QLatin1String("BancoVimbrel")
                       || nome == QLatin1String("BancoKestwin") || nome == QLatin1String("BancoDolmir")) {
                const QString armazenado = no->Atributo(QStringLiteral("Caminho"));
                const QString caminho = CaminhoAbsoluto(armazenado, pastaPrograma);
                if (caminho.isEmpty()) {
                    // A blank stored path is skipped without a word; a non-blank one that resolves
                    // to nothing gets a warning.
                    if (!armazenado.trimmed().isEmpty())
                        r.Avisos.append(Aviso(*no, QStringLiteral("caminho \"%1\" inválido").arg(armazenado)));
                    continue;
                }
                // When a database element repeats, the last one wins.
                if (nome == QLatin1String("Banco")) {
                    r.CaminhoBanco = caminho;
                    r.TemBanco = true;
                } else if (nome == QLatin1String("BancoVimbrel")) {
                    r.CaminhoBancoVimbrel = caminho;
                    r.TemBancoVimbrel = true;
                } else if (nome == QLatin1String("BancoKestwin")) {
                    r.CaminhoBancoKestwin = caminho;
                    r.TemBancoKestwin = true;
                } else {
                    r.CaminhoBancoDolmir = caminho;
                    r.TemBancoDolmir = true;
                }
            } else if (nome == QLatin1String("Montante")) {
                // Arrangement names are kept in file order, duplicates included.
                r.Arranjos.append(no->Atributo(QStringLiteral("Nome")));
            }
        } catch (const Exception& e) {
            // A failure drops only the element in hand and is recorded as a warning with its line.
            r.Avisos.append(Aviso(*no, e.Mensagem()));
        }
    }
    return r;
}

TConteudoArranjo LerTextoArranjo(const QByteArray& bytes)
{
    TConteudoArranjo r;
    TDocumentoXML doc;
    Carregar(doc, bytes);
    const TNoXML* raiz = LocalizarRaiz(doc);
    if (!raiz)
        return r;
    for (const TNoXML* no : raiz->Elementos()) {
        const QString& nome = no->Nome();
        try {
            if (nome == QLatin1String("Visao")) {
                r.Visao = LerVisao(*no);
                r.TemVisao = true;
            } else if (nome == QLatin1String("Montante")) {
                // The first child element is taken as the point, whatever its name; a Montante
                // with no child gives the "sem ponto" warning.
                const QList<const TNoXML*> pontos = no->Elementos();
                if (pontos.isEmpty())
                    throw Exception(QStringLiteral("sem ponto"));
                TGISPosicao p;
                p.Lat = GrauToInt(pontos.first()->Atributo(QStringLiteral("Latitude")));
                p.Long = GrauToInt(pontos.first()->Atributo(QStringLiteral("Longitude")));
                r.Montante = p;
                r.TemMontante = true;
            } else if (nome == QLatin1String("Camada")) {
                TCamadaArranjo c;
                c.Nome = no->Atributo(QStringLiteral("Nome"));
                for (const TNoXML* filho : no->Elementos()) {
                    // Children other than Ponto are skipped.
                    if (filho->Nome() != QLatin1String("Ponto"))
                        continue;
                    TPontoArranjo p;
                    p.Nome = filho->Atributo(QStringLiteral("Nome"));
                    // One point that fails to convert throws out of the whole layer, so the layer
                    // is dropped with a single warning.
                    p.Forma = StrToInt(filho->Atributo(QStringLiteral("Forma")).trimmed());
                    p.Cor = LerCorArquivo(filho->Atributo(QStringLiteral("Cor")));
                    p.Posicao.Lat = GrauToInt(filho->Atributo(QStringLiteral("Latitude")));
                    p.Posicao.Long = GrauToInt(filho->Atributo(QStringLiteral("Longitude")));
                    c.Pontos.append(p);
                }
                r.Camadas.append(c);
            }
        } catch (const Exception& e) {
            r.Avisos.append(Aviso(*no, e.Mensagem()));
        }
    }
    return r;
}
