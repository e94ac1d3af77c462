/*
 * Reads and writes GIS layers as XML files whose root element is CAMADA. Reading decodes the
 * bytes, parses them, and maps each element name to a factory through ObterRefClassObjetoGis. The
 * object is then filled by the AtribuirXML* method for its dynamic type, plus its information
 * list. Composites recurse through AtribuirXMLLista, with the nesting depth guarded by TNivel.
 * Writing walks the list the same way, building text lines with escaped attributes, and saves them
 * as Latin-1. USAR_TABELA_DE_SIMBOLOS is shared state: it switches colour attributes between
 * colours and colour-table indices, for reading and writing alike.
 */
#include "telvarn/ReconheceArquivoXML.h"

#include "telvarn/GISElementos.h"
#include "telvarn/GISTrajeto.h"

#include "halvium/Cores.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "sondrik/DocumentoXML.h"
#include "sondrik/TagsXML.h"
#include "sondrik/TreeViewXML.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

// Root element name. Ler accepts it in any letter case; writing and ObterObjeto use it exactly as
// stored.
QString TAG_RAIZ = QStringLiteral("CAMADA");
QString CABECALHO = QString::fromLatin1(CabecalhoXMLLatin1());
// When true, every colour attribute is read and written as an integer index instead of a colour. A
// file must be read under the same setting it was written with.
bool USAR_TABELA_DE_SIMBOLOS = false;

namespace {

// Element names of the layer file.
const QString E_IMAGEM = QStringLiteral("Imagem");
const QString E_AREA = QStringLiteral("Area");
const QString E_CORREDOR = QStringLiteral("Corredor");
const QString E_AREA_CIRCULAR = QStringLiteral("AreaCircular");
const QString E_ELIPSE = QStringLiteral("Elipse");
const QString E_TRAJETO = QStringLiteral("Trajeto");
const QString E_LINHA = QStringLiteral("Linha");
const QString E_TEXTO = QStringLiteral("Texto");
const QString E_COMPOSTO = QStringLiteral("Composto");

// Attribute names not shared with the tree nodes.
const QString A_ARQUIVO = QStringLiteral("Arquivo");
const QString A_LAT_MIN = QStringLiteral("LatMin");
const QString A_LONG_MIN = QStringLiteral("LongMin");
const QString A_LAT_MAX = QStringLiteral("LatMax");
const QString A_LONG_MAX = QStringLiteral("LongMax");
const QString A_COR_TRANSPARENTE = QStringLiteral("CorTransparente");
const QString A_ESQ = QStringLiteral("Esq");
const QString A_DIR = QStringLiteral("Dir");
const QString A_RAIO_MAIOR = QStringLiteral("RaioMaior");
const QString A_RAIO_MENOR = QStringLiteral("RaioMenor");
const QString A_RAIO_MAIOR_Y = QStringLiteral("RaioMaiorY");
const QString A_RAIO_MENOR_Y = QStringLiteral("RaioMenorY");
const QString A_AZIMUTE_INICIAL = QStringLiteral("AzimuteInicial");
const QString A_AZIMUTE_FINAL = QStringLiteral("AzimuteFinal");
const QString A_TAMANHO_MAXIMO_X = QStringLiteral("TamanhoMaximoX");
const QString A_TAMANHO_MAXIMO_Y = QStringLiteral("TamanhoMaximoY");
const QString A_TAMANHO_MINIMO_X = QStringLiteral("TamanhoMinimoX");
const QString A_TAMANHO_MINIMO_Y = QStringLiteral("TamanhoMinimoY");
const QString A_TAMANHO_MAXIMO_TELA_X = QStringLiteral("TamanhoMaximoNaTelaX");
const QString A_TAMANHO_MAXIMO_TELA_Y = QStringLiteral("TamanhoMaximoNaTelaY");
const QString A_TAMANHO_MINIMO_TELA_X = QStringLiteral("TamanhoMinimoNaTelaX");
const QString A_TAMANHO_MINIMO_TELA_Y = QStringLiteral("TamanhoMinimoNaTelaY");
const QString A_TAMANHO_MUNDO_LAT = QStringLiteral("TamanhoNoMundoLatitude");
const QString A_TAMANHO_MUNDO_LONG = QStringLiteral("TamanhoNoMundoLongitude");
const QString A_FONTE_NOME = QStringLiteral("FonteNome");
const QString A_FONTE_CHARSET = QStringLiteral("FonteCharset");
const QString A_FONTE_TAMANHO = QStringLiteral("FonteTamanho");
const QString A_TEXTO = QStringLiteral("Texto");
const QString A_ALINHAMENTO_H = QStringLiteral("AlinhamentoHorizontal");
const QString A_ALINHAMENTO_V = QStringLiteral("AlinhamentoVertical");
// Value of a point's type attribute that starts a new part of a line or area.
const QString V_INICIO = QStringLiteral("Inicio");
// Information labels of a trajectory point. PONTO_FIXO is the value used when the first label is
// absent.
const QString OBJETO_ACOMPANHADO = QStringLiteral("Objeto Acompanhado");
const QString PONTO_FIXO = QStringLiteral("Ponto Fixo");

// ---------------------------------------------------------------------------
// Characters of written values

// Whether a code point can stand in a Latin-1 text as it is.
bool Latin1Imprimivel(char32_t c) { return c >= 0x20 && c <= 0xFF; }

// Calls `texto` with each run of printable Latin-1 characters and `especial`
// with every other code point (surrogate pairs joined; a lone surrogate is
// passed as 0xFFFE, a code point XML cannot carry either).
template <class FTexto, class FEspecial>
void PercorrerCaracteres(const QString& s, FTexto texto, FEspecial especial)
{
    // inicio marks the start of the pending printable run. The run is flushed when a special code
    // point is met and at the end.
    qsizetype inicio = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = s[i].unicode();
        if (Latin1Imprimivel(u)) {
            ++i;
            continue;
        }
        if (i > inicio)
            texto(QStringView(s).mid(inicio, i - inicio));
        // Example: "ab" followed by U+D800 U+DC00 gives texto("ab") and then especial(0x10000),
        // with both UTF-16 units consumed.
        char32_t cp = u;
        qsizetype passo = 1;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
                cp = QChar::surrogateToUcs4(u, s[i + 1].unicode());
                passo = 2;
            } else {
                // A high surrogate not followed by a low one stands alone and consumes one unit.
                cp = 0xFFFE;
            }
        } else if (QChar::isLowSurrogate(u)) {
            cp = 0xFFFE;
        }
        especial(cp);
        i += passo;
        inicio = i;
    }
    if (n > inicio)
        texto(QStringView(s).mid(inicio, n - inicio));
}

// The text a character that Latin-1 cannot hold as it is becomes: line
// breaks and tabs, and characters beyond Latin-1, as character references
// (a parser turns a literal line break in an attribute into a space);
// other control characters, which XML cannot carry, as "?".
QString ReferenciaDeCaractere(char32_t c)
{
    // Tab, LF and CR become references so that attribute normalisation keeps them. Code points
    // above 0xFF become references too: U+20AC gives "&#8364;". Other controls below 0x20, and
    // 0xFFFE and 0xFFFF, become "?".
    if (c == 0x09 || c == 0x0A || c == 0x0D ||
        (c > 0xFF && c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF))
        return QStringLiteral("&#%1;").arg(uint(c));
    return QStringLiteral("?");
}

// An attribute value as written between double quotes.
QString Escapar(const QString& valor)
{
    // Printable Latin-1 runs are escaped by EscaparXMLLatin1. Each other code point becomes a
    // reference or "?".
    QString r;
    r.reserve(valor.size() + 8);
    PercorrerCaracteres(
        valor, [&](QStringView t) { r += EscaparXMLLatin1(t.toString()); },
        [&](char32_t c) { r += ReferenciaDeCaractere(c); });
    return r;
}

// The attribute lists are written by the tree's shared routine, which only
// escapes markup: characters it would pass through raw are first replaced by
// private-use markers and turned into references after it ran. Every
// character outside printable Latin-1, the private-use ones included, goes
// through a marker, so a marker in its output is always one of ours.
constexpr char16_t MARCA_INICIO = 0xE000;
// Between the two markers stands the code point in decimal: U+20AC becomes U+E000, "8364", U+E001.
constexpr char16_t MARCA_FIM = 0xE001;

// Printable Latin-1 runs are copied unchanged. Each other code point becomes start marker, decimal
// number, end marker.
QString Marcar(const QString& valor)
{
    QString r;
    r.reserve(valor.size());
    PercorrerCaracteres(
        valor, [&](QStringView t) { r += t; },
        [&](char32_t c) {
            r += QChar(MARCA_INICIO);
            r += QString::number(uint(c));
            r += QChar(MARCA_FIM);
        });
    return r;
}

QString Desmarcar(const QString& texto)
{
    // A text with no start marker is returned as it is.
    if (!texto.contains(QChar(MARCA_INICIO)))
        return texto;
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i].unicode() != MARCA_INICIO) {
            r += texto[i];
            continue;
        }
        // A start marker without a matching end marker ends the copy at that point.
        const qsizetype fim = texto.indexOf(QChar(MARCA_FIM), i + 1);
        if (fim < 0)
            break;
        // The number between the markers becomes a reference: U+E000 "10" U+E001 gives "&#10;". A
        // text that is not a number reads as 0 and gives "?".
        r += ReferenciaDeCaractere(char32_t(texto.mid(i + 1, fim - i - 1).toUInt()));
        i = fim;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Written values

QString Atributo(const QString& nome, const QString& valor)
{
    // Builds ` nome="valor"` with a leading space, so attributes can be appended straight after
    // the element name.
    return QLatin1Char(' ') + nome + QStringLiteral("=\"") + Escapar(valor) + QLatin1Char('"');
}

QString Inteiro(int64_t v) { return QString::number(v); }

// NaN and infinity are refused when writing, naming the attribute. The reader's Finito would
// refuse them anyway.
void VerificarFinito(double v, const QString& nome)
{
    if (!std::isfinite(v))
        throw EConvertError(QStringLiteral("O valor de \"%1\" não é um número e não pode ser gravado.").arg(nome));
}

QString Distancia(double milhas, const QString& nome)
{
    VerificarFinito(milhas, nome);
    return DistanciaToStr(milhas, true);
}

QString Angulo(double graus, const QString& nome)
{
    VerificarFinito(graus, nome);
    return AnguloToStr(graus, true);
}

QString TextoCor(TColor cor) { return CorParaHex(cor); }

// "Cor": the colour, or the colour-table index.
QString CorOuIndice(TColor cor, int indice) { return USAR_TABELA_DE_SIMBOLOS ? Inteiro(indice) : TextoCor(cor); }

// ---------------------------------------------------------------------------
// Read values

// Converts the attribute's text when it is present; a failure names the
// attribute, the element and its line.
template <class F>
bool LerAtributo(const TNoXML& no, const QString& nome, F converter)
{
    // An absent attribute returns false without calling the converter, so the target keeps its
    // default.
    if (!no.TemAtributo(nome))
        return false;
    const QString valor = no.Atributo(nome);
    try {
        converter(valor);
    } catch (const Exception& e) {
        // Only Exception subclasses are rewrapped. The value is cut to 60 characters in the
        // message, which also names the attribute, the element and its line.
        throw EConvertError(QStringLiteral("Valor inválido \"%1\" no atributo \"%2\" do elemento <%3> (linha %4): %5")
                                .arg(valor.left(60), nome, no.Nome())
                                .arg(no.Linha())
                                .arg(QString::fromUtf8(e.what())));
    }
    return true;
}

// Surrounding spaces are removed before StrToInt.
int LerInteiro(const QString& texto) { return StrToInt(texto.trimmed()); }

int LerInteiroEntre(const QString& texto, int minimo, int maximo)
{
    const int v = LerInteiro(texto);
    // Both bounds are inclusive.
    if (v < minimo || v > maximo)
        throw EConvertError(QStringLiteral("%1 está fora de %2 a %3").arg(v).arg(minimo).arg(maximo));
    return v;
}

// A '$' is prepended to the trimmed text before HexParaCor reads it.
TColor LerCor(const QString& texto) { return HexParaCor(QLatin1Char('$') + texto.trimmed()); }

// Degree text when it carries a hemisphere letter, else whole arc-seconds.
int LerCoordenada(const QString& texto, bool latitude)
{
    const QString t = texto.trimmed().toUpper();
    // A latitude with S or N, or a longitude with E or W, goes to GrauToInt. Any other text must
    // be a plain integer such as "45000".
    const bool grau = latitude ? (t.contains(QLatin1Char('S')) || t.contains(QLatin1Char('N')))
                               : (t.contains(QLatin1Char('E')) || t.contains(QLatin1Char('W')));
    return grau ? GrauToInt(t) : StrToInt(t);
}

// A number written under either decimal separator: the one comma or point
// of the text becomes the process's separator; two or more are refused, so
// that a thousands separator is never taken for a decimal one.
QString NormalizarDecimal(const QString& texto)
{
    QString t = texto.trimmed();
    qsizetype marcas = 0;
    // Both "12,5" and "12.5" become the process's separator form. "1.234,5" has two marks and is
    // refused.
    for (QChar& c : t)
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            c = SeparadorDecimal();
            ++marcas;
        }
    if (marcas > 1)
        throw EConvertError(QStringLiteral("'%1' não é um número válido").arg(texto));
    return t;
}

double Finito(double v, const QString& texto)
{
    if (!std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' não é um número válido").arg(texto));
    return v;
}

// Both readers parse the normalised text and refuse a non-finite result, quoting the text as
// written.
double LerDistancia(const QString& texto) { return Finito(StrToDistancia(NormalizarDecimal(texto)), texto); }
double LerAngulo(const QString& texto) { return Finito(StrToAngulo(NormalizarDecimal(texto)), texto); }

// The position of an element: (0, 0) with each coordinate replaced when present.
TGISPosicao LerPosicao(const TNoXML& no)
{
    TGISPosicao p{0, 0};
    LerAtributo(no, _LATITUDE_, [&](const QString& v) { p.Lat = LerCoordenada(v, true); });
    LerAtributo(no, _LONGITUDE_, [&](const QString& v) { p.Long = LerCoordenada(v, false); });
    return p;
}

void LerInformacoes(TGISObjeto& objeto, const TNoXML& no)
{
    // Fills the object's information list from the node through the shared AtribuirListaXML, with
    // the shared tag names.
    AtribuirListaXML(no, _INFORMACOES_, _INFORMACAO_, _ROTULO_, _VALOR_, objeto.Informacoes.Lista(), false);
}

void GravarInformacoes(QStringList& linhas, const QStringList& informacoes)
{
    // Each line is marked before the shared writer runs and unmarked after it, so characters
    // outside printable Latin-1 end up as references. The result is split at PULALINHA into lines.
    QStringList marcadas;
    marcadas.reserve(informacoes.size());
    for (const QString& l : informacoes)
        marcadas.append(Marcar(l));
    const QString xml = Desmarcar(ObterXMLStrings(_INFORMACOES_, _INFORMACAO_, _ROTULO_, _VALOR_, marcadas));
    linhas.append(xml.split(PULALINHA));
}

// Keeps the nesting depth of composites for one read or write.
class TNivel {
public:
    explicit TNivel(int& profundidade) : m_profundidade(profundidade)
    {
        // The check comes before the increment, so at most PROFUNDIDADE_MAXIMA composites nest.
        // The next one throws before any of its children is handled.
        if (m_profundidade >= TTratadorDeArquivosXML::PROFUNDIDADE_MAXIMA)
            throw EConvertError(QStringLiteral("Objetos compostos aninhados em mais de %1 níveis.")
                                    .arg(TTratadorDeArquivosXML::PROFUNDIDADE_MAXIMA));
        ++m_profundidade;
    }
    // The destructor restores the depth even when handling a child throws.
    ~TNivel() { --m_profundidade; }
    TNivel(const TNivel&) = delete;
    TNivel& operator=(const TNivel&) = delete;

private:
    // Refers to the handler's m_profundidade, which Ler, ObterObjeto and Gravar each reset to 0.
    int& m_profundidade;
};

// The text of a file: the encoding of its byte-order mark, else the one its
// declaration names, else UTF-8 (Latin-1 when the bytes are not UTF-8).
QString Decodificar(const QByteArray& bytes, const QString& arquivo)
{
    // A byte-order mark wins over any declaration.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        return d.decode(bytes);
    }
    // Only the first 256 bytes, read as Latin-1, are searched. For example, `<?xml version="1.0"
    // encoding="ISO-8859-1"?>` names ISO-8859-1.
    static const QRegularExpression reDeclaracao(
        QStringLiteral("^\\s*<\\?xml[^>]*?\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch m = reDeclaracao.match(QString::fromLatin1(bytes.left(256)));
    if (m.hasMatch()) {
        const QString nome = m.captured(1);
        QStringDecoder d(nome.toLatin1().constData());
        // A named encoding that Qt cannot decode is refused rather than guessed.
        if (!d.isValid())
            throw EConvertError(
                QStringLiteral("O arquivo \"%1\" usa a codificação \"%2\", que não é suportada.").arg(arquivo, nome));
        return d.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString texto = utf8.decode(bytes);
    // Without a mark or a declaration, a single invalid UTF-8 sequence makes the whole file be
    // read as Latin-1.
    return utf8.hasError() ? QString::fromLatin1(bytes) : texto;
}

template <class T>
TGISObjeto* Novo()
{
    // The factory each element name maps to, handed out as a function pointer.
    return new T;
}

}  // namespace

// ---------------------------------------------------------------------------

TClasseObjetoGis ObterRefClassObjetoGis(const TNoXML& elemento)
{
    // Non-element nodes have no class. Names are compared with exact case. An unknown name gives
    // null, and the element is skipped.
    if (!elemento.EhElemento())
        return nullptr;
    const QString& n = elemento.Nome();
    if (n == E_IMAGEM)
        return &Novo<TGISImagem>;
    if (n == _PONTO_)
        return &Novo<TGISPonto>;
    if (n == E_AREA)
        return &Novo<TGISArea>;
    if (n == E_CORREDOR)
        return &Novo<TGISCorredor>;
    if (n == E_AREA_CIRCULAR)
        return &Novo<TGISAreaCircular>;
    if (n == E_ELIPSE)
        return &Novo<TGISElipse>;
    if (n == E_TRAJETO)
        return &Novo<TGISTrajeto>;
    if (n == E_LINHA)
        return &Novo<TGISLinha>;
    if (n == E_TEXTO)
        return &Novo<TGISTexto>;
    if (n == E_COMPOSTO)
        return &Novo<TGISComposto>;
    return nullptr;
}

TTratadorDeArquivosXML::TTratadorDeArquivosXML(TGISObjetoList* lista) : TGISTratadorDeArquivo(lista)
{
    // One filter, used both for opening and for saving.
    const QStringList filtro{QStringLiteral("Arquivos XML (*.xml)|*.xml")};
    AtribuirFiltroLeitura(filtro);
    AtribuirFiltroGravacao(filtro);
}

bool TTratadorDeArquivosXML::Reconhece(QIODevice&) { return true; }

// ---------------------------------------------------------------------------
// Reading

void TTratadorDeArquivosXML::Ler(const QString& arquivo)
{
    if (!Lista)
        throw EInvalidOperation(QStringLiteral("O tratador de arquivos XML não tem lista de destino."));
    if (!QFileInfo(arquivo).isFile())
        throw EInOutError(QStringLiteral("O arquivo especificado não existe ou não está disponível!"));
    // The whole file is read into memory before decoding.
    const QByteArray bytes = LerArquivo(arquivo);
    try {
        TDocumentoXML documento(Decodificar(bytes, arquivo));
        const TNoXML* raiz = documento.Raiz();
        // Depth restarts at each read.
        m_profundidade = 0;
        // A missing root, or a root with another name, reads nothing and is not an error; the
        // limits are still recomputed.
        if (raiz && raiz->Nome().compare(TAG_RAIZ, Qt::CaseInsensitive) == 0)
            AtribuirXMLLista(*Lista, *raiz);
    } catch (...) {
        // Limits are recomputed on failure too, since objects read before the error stay in Lista.
        Lista->CalcularLimites();
        throw;
    }
    Lista->CalcularLimites();
}

std::unique_ptr<TGISObjeto> TTratadorDeArquivosXML::ObterObjeto(const QString& texto)
{
    // The fragment is wrapped in the header and the root tag so it parses as a document. Only the
    // first element child becomes an object. An empty fragment or an unknown element gives null.
    const QString xml = CABECALHO + PULALINHA + QLatin1Char('<') + TAG_RAIZ + QLatin1Char('>') + texto +
                        QStringLiteral("</") + TAG_RAIZ + QLatin1Char('>');
    TDocumentoXML documento(xml);
    const TNoXML* raiz = documento.Raiz();
    if (!raiz)
        return nullptr;
    const QList<const TNoXML*> filhos = raiz->Elementos();
    if (filhos.isEmpty())
        return nullptr;
    m_profundidade = 0;
    return ObterXMLObjeto(*filhos.first());
}

void TTratadorDeArquivosXML::AtribuirXMLLista(TGISObjetoList& lista, const TNoXML& no)
{
    // Every child node is offered; those that map to no class, text nodes included, give null and
    // are skipped.
    for (const TNoXML* filho : no.Filhos()) {
        std::unique_ptr<TGISObjeto> objeto = ObterXMLObjeto(*filho);
        if (objeto)
            lista.Add(objeto.release());
    }
}

std::unique_ptr<TGISObjeto> TTratadorDeArquivosXML::ObterXMLObjeto(const TNoXML& no)
{
    const TClasseObjetoGis classe = ObterRefClassObjetoGis(no);
    if (!classe)
        return nullptr;
    std::unique_ptr<TGISObjeto> objeto(classe());
    TGISObjeto* o = objeto.get();
    // Derived types are tested before their bases. TGISElipse comes before TGISAreaCircular, and
    // TGISArea and TGISCorredor before TGISLinha, since the methods below pass them on as those
    // bases.
    if (auto* imagem = dynamic_cast<TGISImagem*>(o))
        AtribuirXMLImagem(*imagem, no);
    else if (auto* ponto = dynamic_cast<TGISPonto*>(o))
        AtribuirXMLPonto(*ponto, no);
    else if (auto* elipse = dynamic_cast<TGISElipse*>(o))
        AtribuirXMLElipse(*elipse, no);
    else if (auto* circular = dynamic_cast<TGISAreaCircular*>(o))
        AtribuirXMLAreaCircular(*circular, no);
    else if (auto* area = dynamic_cast<TGISArea*>(o))
        AtribuirXMLArea(*area, no);
    else if (auto* corredor = dynamic_cast<TGISCorredor*>(o))
        AtribuirXMLCorredor(*corredor, no);
    else if (auto* trajeto = dynamic_cast<TGISTrajeto*>(o))
        AtribuirXMLTrajeto(*trajeto, no);
    else if (auto* linha = dynamic_cast<TGISLinha*>(o))
        AtribuirXMLLinha(*linha, no);
    else if (auto* texto = dynamic_cast<TGISTexto*>(o))
        AtribuirXMLTexto(*texto, no);
    else if (auto* composto = dynamic_cast<TGISComposto*>(o))
        AtribuirXMLComposto(*composto, no);
    // Every created object, whatever its type, reads its information list.
    LerInformacoes(*o, no);
    return objeto;
}

void TTratadorDeArquivosXML::AtribuirXMLImagem(TGISImagem& objeto, const TNoXML& no)
{
    LerAtributo(no, A_ARQUIVO, [&](const QString& v) {
        objeto.Arquivo = v;
        // The picture is loaded only when its file exists; otherwise only the name is kept.
        if (!v.isEmpty() && QFileInfo(v).isFile())
            objeto.LerArquivo(v);
    });
    // The rectangle of the element, even when the picture brought its own.
    TGISRet r{};
    // Absent corners stay 0. Unlike positions, corners always go to GrauToInt, with no plain
    // arc-seconds form.
    LerAtributo(no, A_LAT_MIN, [&](const QString& v) { r.Canto1.Lat = GrauToInt(v.trimmed()); });
    LerAtributo(no, A_LONG_MIN, [&](const QString& v) { r.Canto1.Long = GrauToInt(v.trimmed()); });
    LerAtributo(no, A_LAT_MAX, [&](const QString& v) { r.Canto2.Lat = GrauToInt(v.trimmed()); });
    LerAtributo(no, A_LONG_MAX, [&](const QString& v) { r.Canto2.Long = GrauToInt(v.trimmed()); });
    objeto.AtribuirArea(r);
    LerAtributo(no, A_COR_TRANSPARENTE, [&](const QString& v) { objeto.AtribuirCor(LerCor(v)); });
}

void TTratadorDeArquivosXML::AtribuirXMLPonto(TGISPonto& objeto, const TNoXML& no)
{
    objeto.AtribuirPosicao(LerPosicao(no));
    LerAtributo(no, _SIMBOLO_, [&](const QString& v) { objeto.Simbolo = LerInteiro(v); });
    // On-screen sizes: the names other producers use, else the names this
    // handler writes, else 8 x 8 and 2 x 2 pixels.
    auto tamanho = [&](const QString& naTela, const QString& gravado, int padrao) {
        // Each size must lie in 0 to 100000. For example, without TamanhoMaximoNaTelaX but with
        // TamanhoMaximoX="12", X becomes 12; with neither, it is 8.
        int r = padrao;
        if (!LerAtributo(no, naTela, [&](const QString& v) { r = LerInteiroEntre(v, 0, 100000); }))
            LerAtributo(no, gravado, [&](const QString& v) { r = LerInteiroEntre(v, 0, 100000); });
        return r;
    };
    objeto.TamanhoMaximo.X = tamanho(A_TAMANHO_MAXIMO_TELA_X, A_TAMANHO_MAXIMO_X, 8);
    objeto.TamanhoMaximo.Y = tamanho(A_TAMANHO_MAXIMO_TELA_Y, A_TAMANHO_MAXIMO_Y, 8);
    objeto.TamanhoMinimo.X = tamanho(A_TAMANHO_MINIMO_TELA_X, A_TAMANHO_MINIMO_X, 2);
    objeto.TamanhoMinimo.Y = tamanho(A_TAMANHO_MINIMO_TELA_Y, A_TAMANHO_MINIMO_Y, 2);
    // The world size starts at 1000 by 1000 before the optional attributes.
    objeto.TamanhoNoMundo = TGISPosicao{1000, 1000};
    LerAtributo(no, A_TAMANHO_MUNDO_LAT, [&](const QString& v) { objeto.TamanhoNoMundo.Lat = GrauToInt(v.trimmed()); });
    LerAtributo(no, A_TAMANHO_MUNDO_LONG, [&](const QString& v) { objeto.TamanhoNoMundo.Long = GrauToInt(v.trimmed()); });
    LerAtributo(no, _COR_, [&](const QString& v) {
        // The same attribute holds an index or a colour, depending on the global flag.
        if (USAR_TABELA_DE_SIMBOLOS)
            objeto.IndiceCor = LerInteiro(v);
        else
            objeto.AtribuirCor(LerCor(v));
    });
    // What the writer adds for the look of the symbol.
    LerAtributo(no, _LETRA_, [&](const QString& v) {
        // An empty text or a single space means no letter, which is how GravarPonto writes a null
        // letter. Otherwise only the first character is kept.
        objeto.Letra = (v.isEmpty() || v == QLatin1String(" ")) ? QChar() : v.at(0);
    });
    // The shape must lie between gisCruz and gisSimbolo as integers, both included.
    LerAtributo(no, _FORMA_, [&](const QString& v) { objeto.Forma = TForma(LerInteiroEntre(v, gisCruz, gisSimbolo)); });
    LerAtributo(no, A_FONTE_NOME, [&](const QString& v) { objeto.Fonte.Fonte.setFamily(v); });
    LerAtributo(no, A_FONTE_TAMANHO, [&](const QString& v) {
        const int tamanho = LerInteiro(v);
        // A size of zero or less keeps the font's current size.
        if (tamanho > 0)
            objeto.Fonte.Fonte.setPointSize(tamanho);
    });
}

namespace {

void LerCaneta(TGISObjeto& objeto, const TNoXML& no)
{
    // Shared by lines, areas, corridors, trajectories and circular areas: the pen style, and the
    // pen colour or its index.
    LerAtributo(no, _ESTILO_, [&](const QString& v) { objeto.Pen.Estilo = LerInteiro(v); });
    LerAtributo(no, _COR_, [&](const QString& v) {
        if (USAR_TABELA_DE_SIMBOLOS)
            objeto.IndiceCor = LerInteiro(v);
        else
            objeto.Pen.Cor = LerCor(v);
    });
}

// The fill colour index lives in the object itself, so it is passed in by reference beside the
// brush.
void LerPincel(TPincel& pincel, int& indice, const TNoXML& no)
{
    LerAtributo(no, _ESTILO_PREENCHIMENTO_, [&](const QString& v) { pincel.Estilo = LerInteiro(v); });
    LerAtributo(no, _COR_PREENCHIMENTO_, [&](const QString& v) {
        if (USAR_TABELA_DE_SIMBOLOS)
            indice = LerInteiro(v);
        else
            pincel.Cor = LerCor(v);
    });
}

}  // namespace

void TTratadorDeArquivosXML::AtribuirXMLArea(TGISArea& objeto, const TNoXML& no)
{
    LerCaneta(objeto, no);
    LerPincel(objeto.Brush, objeto.IndiceCorPreenchimento, no);
    // Points come from the points child. Without that child, the parts are left as they were.
    if (const TNoXML* pontos = no.Filho(_PONTOS_))
        AtribuirXMLPontos(objeto, *pontos);
    objeto.CalcularLimites();
}

void TTratadorDeArquivosXML::AtribuirXMLCorredor(TGISCorredor& objeto, const TNoXML& no)
{
    LerAtributo(no, A_ESQ, [&](const QString& v) { objeto.LarguraEsquerda = LerDistancia(v); });
    LerAtributo(no, A_DIR, [&](const QString& v) { objeto.LarguraDireita = LerDistancia(v); });
    // The fill the writer adds, so that a corridor keeps its look.
    LerPincel(objeto.Brush, objeto.IndiceCorPreenchimento, no);
    // The corridor's pen and points are then read as for a line.
    AtribuirXMLLinha(objeto, no);
}

void TTratadorDeArquivosXML::AtribuirXMLAreaCircular(TGISAreaCircular& objeto, const TNoXML& no)
{
    objeto.AtribuirPosicao(LerPosicao(no));
    // RaioMaior is the outer radius and RaioMenor the inner one, matching the writer.
    LerAtributo(no, A_RAIO_MAIOR, [&](const QString& v) { objeto.RaioExterno = LerDistancia(v); });
    LerAtributo(no, A_RAIO_MENOR, [&](const QString& v) { objeto.RaioInterno = LerDistancia(v); });
    LerAtributo(no, A_AZIMUTE_INICIAL, [&](const QString& v) { objeto.AtribuirAzimuteInicial(LerAngulo(v)); });
    LerAtributo(no, A_AZIMUTE_FINAL, [&](const QString& v) { objeto.AtribuirAzimuteFinal(LerAngulo(v)); });
    LerPincel(objeto.Brush, objeto.IndiceCorPreenchimento, no);
    LerCaneta(objeto, no);
}

void TTratadorDeArquivosXML::AtribuirXMLElipse(TGISElipse& objeto, const TNoXML& no)
{
    // Centre, radii, azimuths, brush and pen are read as for a circular area; the Y attributes
    // then set the latitude semi-axes.
    AtribuirXMLAreaCircular(objeto, no);
    LerAtributo(no, A_RAIO_MAIOR_Y, [&](const QString& v) { objeto.SemiEixoLatitudeExterno = LerDistancia(v); });
    LerAtributo(no, A_RAIO_MENOR_Y, [&](const QString& v) { objeto.SemiEixoLatitudeInterno = LerDistancia(v); });
}

void TTratadorDeArquivosXML::AtribuirXMLTrajeto(TGISTrajeto& objeto, const TNoXML& no)
{
    LerCaneta(objeto, no);
    if (const TNoXML* pontos = no.Filho(_PONTOS_))
        AtribuirXMLPontosTrajeto(objeto, *pontos);
    objeto.CalcularLimites();
}

void TTratadorDeArquivosXML::AtribuirXMLLinha(TGISLinha& objeto, const TNoXML& no)
{
    LerCaneta(objeto, no);
    if (const TNoXML* pontos = no.Filho(_PONTOS_))
        AtribuirXMLPontos(objeto, *pontos);
    objeto.CalcularLimites();
}

void TTratadorDeArquivosXML::AtribuirXMLTexto(TGISTexto& objeto, const TNoXML& no)
{
    objeto.AtribuirPosicao(LerPosicao(no));
    LerAtributo(no, A_TEXTO, [&](const QString& v) { objeto.Texto = v; });
    LerAtributo(no, A_ALINHAMENTO_H,
        [&](const QString& v) { objeto.AlinhamentoHorizontal = uint8_t(LerInteiroEntre(v, 0, 255)); });
    LerAtributo(no, A_ALINHAMENTO_V,
        [&](const QString& v) { objeto.AlinhamentoVertical = uint8_t(LerInteiroEntre(v, 0, 255)); });
    LerAtributo(no, _NOME_FONTE_, [&](const QString& v) { objeto.Fonte.Fonte.setFamily(v); });
    LerAtributo(no, A_FONTE_TAMANHO, [&](const QString& v) {
        const int tamanho = LerInteiro(v);
        if (tamanho > 0)
            objeto.Fonte.Fonte.setPointSize(tamanho);
    });
}

void TTratadorDeArquivosXML::AtribuirXMLComposto(TGISComposto& objeto, const TNoXML& no)
{
    // The guard lives while the whole child list is read, so nested composites add up.
    TNivel nivel(m_profundidade);
    AtribuirXMLLista(objeto.Objetos, no);
}

void TTratadorDeArquivosXML::AtribuirXMLPontos(TGISLinha& objeto, const TNoXML& pontos)
{
    // Parts are rebuilt from nothing. The first usable point always starts a part, and so does
    // each point marked Inicio. For example, Inicio P1, P2, Inicio P3 gives [P1, P2] and [P3].
    objeto.Partes.Clear();
    TGISPosicaoList* parte = nullptr;
    for (const TNoXML* p : pontos.Elementos()) {
        // A point missing either coordinate is skipped, even when it is marked Inicio.
        if (!p->TemAtributo(_LATITUDE_) || !p->TemAtributo(_LONGITUDE_))
            continue;
        const TGISPosicao posicao = LerPosicao(*p);
        if (!parte || p->Atributo(_TIPO_) == V_INICIO) {
            parte = new TGISPosicaoList;
            objeto.Partes.Add(parte);
        }
        // Each point is inserted at the end of the last part.
        const int k = objeto.Partes.Count() - 1;
        objeto.InserirPonto(k, parte->Count(), posicao);
    }
}

void TTratadorDeArquivosXML::AtribuirXMLPontosTrajeto(TGISTrajeto& objeto, const TNoXML& pontos)
{
    objeto.Pontos.Clear();
    for (const TNoXML* p : pontos.Elementos()) {
        if (!p->TemAtributo(_LATITUDE_) || !p->TemAtributo(_LONGITUDE_))
            continue;
        const TGISPosicao posicao = LerPosicao(*p);
        const int i = objeto.Pontos.Count();
        objeto.InserirPosicao(i, posicao);
        TGISPontoTrajeto* ponto = objeto.ObterPonto(i);
        AtribuirListaXML(*p, _INFORMACOES_, _INFORMACAO_, _ROTULO_, _VALOR_, ponto->Informacoes.Lista(), false);
        // A point whose information has an identifier field is marked as following something. It
        // follows the value of "Objeto Acompanhado" when that field is present, else "Ponto Fixo".
        if (ponto->Informacoes.ObterIndiceCampo(_IDENTIFICADOR_) >= 0) {
            ponto->Acompanhando = true;
            const int j = ponto->Informacoes.ObterIndiceCampo(OBJETO_ACOMPANHADO);
            ponto->ObjetoAcompanhado = j >= 0 ? ponto->Informacoes.ObterValorCampo(j) : PONTO_FIXO;
        }
    }
}

// ---------------------------------------------------------------------------
// Writing

void TTratadorDeArquivosXML::Gravar(const QString& arquivo)
{
    if (!Lista)
        throw EInvalidOperation(QStringLiteral("O tratador de arquivos XML não tem lista de origem."));
    // Output starts with the header and the root tag; each object then appends its own lines.
    QStringList linhas{CABECALHO, QLatin1Char('<') + TAG_RAIZ + QLatin1Char('>')};
    m_profundidade = 0;
    GravarLista(linhas, *Lista);
    linhas.append(QStringLiteral("</") + TAG_RAIZ + QLatin1Char('>'));
    // Lines are joined by PULALINHA, with one more at the end, and saved as Latin-1. Values
    // outside printable Latin-1 were already turned into references.
    GravarArquivoLatin1(arquivo, linhas.join(PULALINHA) + PULALINHA);
}

void TTratadorDeArquivosXML::GravarLista(QStringList& linhas, const TGISObjetoList& lista)
{
    // Null entries are skipped.
    for (const TGISObjeto* objeto : lista)
        if (objeto)
            GravarObjeto(linhas, objeto);
}

void TTratadorDeArquivosXML::GravarObjeto(QStringList& linhas, const TGISObjeto* o)
{
    if (!o)
        return;
    // Same type order as in ObterXMLObjeto. An object of none of these types writes nothing.
    if (auto* imagem = dynamic_cast<const TGISImagem*>(o))
        GravarImagem(linhas, *imagem);
    else if (auto* ponto = dynamic_cast<const TGISPonto*>(o))
        GravarPonto(linhas, *ponto);
    else if (auto* elipse = dynamic_cast<const TGISElipse*>(o))
        GravarElipse(linhas, *elipse);
    else if (auto* circular = dynamic_cast<const TGISAreaCircular*>(o))
        GravarAreaCircular(linhas, *circular);
    else if (auto* area = dynamic_cast<const TGISArea*>(o))
        GravarArea(linhas, *area);
    else if (auto* corredor = dynamic_cast<const TGISCorredor*>(o))
        GravarCorredor(linhas, *corredor);
    else if (auto* trajeto = dynamic_cast<const TGISTrajeto*>(o))
        GravarTrajeto(linhas, *trajeto);
    else if (auto* linha = dynamic_cast<const TGISLinha*>(o))
        GravarLinha(linhas, *linha);
    else if (auto* texto = dynamic_cast<const TGISTexto*>(o))
        GravarTexto(linhas, *texto);
    else if (auto* composto = dynamic_cast<const TGISComposto*>(o))
        GravarComposto(linhas, *composto);
}

void TTratadorDeArquivosXML::GravarImagem(QStringList& linhas, const TGISImagem& o)
{
    const TGISRet r = o.Area();
    linhas.append(QLatin1Char('<') + E_IMAGEM + Atributo(A_ARQUIVO, o.Arquivo) +
                  Atributo(A_LAT_MIN, IntToGrau(r.Canto1.Lat, true)) +
                  Atributo(A_LONG_MIN, IntToGrau(r.Canto1.Long, false)) +
                  Atributo(A_LAT_MAX, IntToGrau(r.Canto2.Lat, true)) +
                  Atributo(A_LONG_MAX, IntToGrau(r.Canto2.Long, false)) +
                  Atributo(A_COR_TRANSPARENTE, TextoCor(o.ObterCor())) + QLatin1Char('>'));
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + E_IMAGEM + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarPonto(QStringList& linhas, const TGISPonto& o)
{
    // The font charset is always written as 1. A null letter is written as a single space, which
    // AtribuirXMLPonto reads back as no letter.
    const QFont& fonte = o.Fonte.Fonte;
    // The colour the symbol is drawn with, which is what the reader restores.
    linhas.append(QLatin1Char('<') + _PONTO_ + Atributo(_LATITUDE_, IntToGrau(o.Posicao().Lat, true)) +
                  Atributo(_LONGITUDE_, IntToGrau(o.Posicao().Long, false)) +
                  Atributo(_LETRA_, o.Letra.isNull() ? QStringLiteral(" ") : QString(o.Letra)) +
                  Atributo(_SIMBOLO_, Inteiro(o.Simbolo)) + Atributo(_FORMA_, Inteiro(o.Forma)) +
                  Atributo(A_TAMANHO_MAXIMO_X, Inteiro(o.TamanhoMaximo.X)) +
                  Atributo(A_TAMANHO_MAXIMO_Y, Inteiro(o.TamanhoMaximo.Y)) +
                  Atributo(A_TAMANHO_MINIMO_X, Inteiro(o.TamanhoMinimo.X)) +
                  Atributo(A_TAMANHO_MINIMO_Y, Inteiro(o.TamanhoMinimo.Y)) +
                  Atributo(A_TAMANHO_MUNDO_LAT, IntToGrau(o.TamanhoNoMundo.Lat, true)) +
                  Atributo(A_TAMANHO_MUNDO_LONG, IntToGrau(o.TamanhoNoMundo.Long, false)) +
                  Atributo(_ORIENTACAO_, Angulo(o.Orientacao(), _ORIENTACAO_)) +
                  Atributo(A_FONTE_NOME, fonte.family()) + Atributo(A_FONTE_CHARSET, Inteiro(1)) +
                  Atributo(A_FONTE_TAMANHO, Inteiro(fonte.pointSize())) +
                  Atributo(_COR_, CorOuIndice(o.ObterCor(), o.IndiceCor)) + QLatin1Char('>'));
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + _PONTO_ + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarArea(QStringList& linhas, const TGISArea& o)
{
    // Pen and fill colours both go through CorOuIndice, so the global flag decides both.
    linhas.append(QLatin1Char('<') + E_AREA + Atributo(_ESTILO_, Inteiro(o.Pen.Estilo)) +
                  Atributo(_COR_, CorOuIndice(o.Pen.Cor, o.IndiceCor)) +
                  Atributo(_ESTILO_PREENCHIMENTO_, Inteiro(o.Brush.Estilo)) +
                  Atributo(_COR_PREENCHIMENTO_, CorOuIndice(o.Brush.Cor, o.IndiceCorPreenchimento)) +
                  QLatin1Char('>'));
    GravarPartes(linhas, o);
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + E_AREA + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarCorredor(QStringList& linhas, const TGISCorredor& o)
{
    linhas.append(QLatin1Char('<') + E_CORREDOR + Atributo(_ESTILO_, Inteiro(o.Pen.Estilo)) +
                  Atributo(_COR_, CorOuIndice(o.Pen.Cor, o.IndiceCor)) +
                  Atributo(_ESTILO_PREENCHIMENTO_, Inteiro(o.Brush.Estilo)) +
                  Atributo(_COR_PREENCHIMENTO_, CorOuIndice(o.Brush.Cor, o.IndiceCorPreenchimento)) +
                  Atributo(A_ESQ, Distancia(o.LarguraEsquerda, A_ESQ)) +
                  Atributo(A_DIR, Distancia(o.LarguraDireita, A_DIR)) + QLatin1Char('>'));
    GravarPartes(linhas, o);
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + E_CORREDOR + QLatin1Char('>'));
}

namespace {

// The attributes of circular areas and ellipses, in the order written.
QString AtributosCirculares(const TGISAreaCircular& o, const TGISElipse* elipse)
{
    // The outer radius is written as RaioMaior and the inner as RaioMenor. Ellipses add the
    // latitude semi-axes before the azimuths.
    QString r = Atributo(_LATITUDE_, IntToGrau(o.Posicao().Lat, true)) +
                Atributo(_LONGITUDE_, IntToGrau(o.Posicao().Long, false)) +
                Atributo(A_RAIO_MAIOR, Distancia(o.RaioExterno, A_RAIO_MAIOR)) +
                Atributo(A_RAIO_MENOR, Distancia(o.RaioInterno, A_RAIO_MENOR));
    if (elipse)
        r += Atributo(A_RAIO_MAIOR_Y, Distancia(elipse->SemiEixoLatitudeExterno, A_RAIO_MAIOR_Y)) +
             Atributo(A_RAIO_MENOR_Y, Distancia(elipse->SemiEixoLatitudeInterno, A_RAIO_MENOR_Y));
    return r + Atributo(A_AZIMUTE_INICIAL, Angulo(o.AzimuteInicial, A_AZIMUTE_INICIAL)) +
           Atributo(A_AZIMUTE_FINAL, Angulo(o.AzimuteFinal, A_AZIMUTE_FINAL)) +
           Atributo(_ESTILO_, Inteiro(o.Pen.Estilo)) + Atributo(_COR_, CorOuIndice(o.Pen.Cor, o.IndiceCor)) +
           Atributo(_ESTILO_PREENCHIMENTO_, Inteiro(o.Brush.Estilo)) +
           Atributo(_COR_PREENCHIMENTO_, CorOuIndice(o.Brush.Cor, o.IndiceCorPreenchimento));
}

}  // namespace

void TTratadorDeArquivosXML::GravarAreaCircular(QStringList& linhas, const TGISAreaCircular& o)
{
    linhas.append(QLatin1Char('<') + E_AREA_CIRCULAR + AtributosCirculares(o, nullptr) + QLatin1Char('>'));
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + E_AREA_CIRCULAR + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarElipse(QStringList& linhas, const TGISElipse& o)
{
    linhas.append(QLatin1Char('<') + E_ELIPSE + AtributosCirculares(o, &o) + QLatin1Char('>'));
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + E_ELIPSE + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarTrajeto(QStringList& linhas, const TGISTrajeto& o)
{
    // A trajectory writes its information before its points, whereas lines and areas write their
    // points first.
    linhas.append(QLatin1Char('<') + E_TRAJETO + Atributo(_ESTILO_, Inteiro(o.Pen.Estilo)) +
                  Atributo(_COR_, CorOuIndice(o.Pen.Cor, o.IndiceCor)) + QLatin1Char('>'));
    GravarInformacoes(linhas, o.Informacoes.Lista());
    GravarPontosTrajeto(linhas, o);
    linhas.append(QStringLiteral("</") + E_TRAJETO + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarLinha(QStringList& linhas, const TGISLinha& o)
{
    // The colour comes from CorDaCaneta(), not from Pen.Cor directly.
    linhas.append(QLatin1Char('<') + E_LINHA + Atributo(_ESTILO_, Inteiro(o.Pen.Estilo)) +
                  Atributo(_COR_, CorOuIndice(o.CorDaCaneta(), o.IndiceCor)) + QLatin1Char('>'));
    GravarPartes(linhas, o);
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + E_LINHA + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarTexto(QStringList& linhas, const TGISTexto& o)
{
    // The written orientation is 450 minus Angulo, plus the object's orientation. For example,
    // Angulo 90 with orientation 0 gives 360.
    const double orientacao = (450.0 - o.Angulo) + o.Orientacao();
    linhas.append(QLatin1Char('<') + E_TEXTO + Atributo(_LATITUDE_, IntToGrau(o.Posicao().Lat, true)) +
                  Atributo(_LONGITUDE_, IntToGrau(o.Posicao().Long, false)) +
                  Atributo(_NOME_FONTE_, o.Fonte.Fonte.family()) +
                  Atributo(_ORIENTACAO_, Angulo(orientacao, _ORIENTACAO_)) +
                  Atributo(A_ALINHAMENTO_V, Inteiro(o.AlinhamentoVertical)) +
                  Atributo(A_ALINHAMENTO_H, Inteiro(o.AlinhamentoHorizontal)) + Atributo(A_TEXTO, o.Texto) +
                  Atributo(A_FONTE_TAMANHO, Inteiro(o.Fonte.Fonte.pointSize())) + QStringLiteral("> "));
    GravarInformacoes(linhas, o.Informacoes.Lista());
    linhas.append(QStringLiteral("</") + E_TEXTO + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarComposto(QStringList& linhas, const TGISComposto& o)
{
    // Writing refuses composites nested deeper than PROFUNDIDADE_MAXIMA, the same limit reading
    // keeps.
    TNivel nivel(m_profundidade);
    linhas.append(QLatin1Char('<') + E_COMPOSTO + QLatin1Char('>'));
    GravarLista(linhas, o.Objetos);
    linhas.append(QStringLiteral("</") + E_COMPOSTO + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarPartes(QStringList& linhas, const TGISLinha& o)
{
    linhas.append(QLatin1Char('<') + _PONTOS_ + QLatin1Char('>'));
    // Each part's first point carries Tipo="Inicio", so AtribuirXMLPontos rebuilds the same parts.
    // An empty part writes no point and is lost on reading.
    for (int k = 0; k < o.Partes.Count(); ++k) {
        const int n = o.Partes.ObterGISPosicaoList(k)->Count();
        for (int i = 0; i < n; ++i) {
            const TGISPosicao p = o.ObterPonto(k, i);
            linhas.append(QLatin1Char('<') + _PONTO_ + (i == 0 ? Atributo(_TIPO_, V_INICIO) : QString()) +
                          Atributo(_LATITUDE_, IntToGrau(p.Lat, true)) +
                          Atributo(_LONGITUDE_, IntToGrau(p.Long, false)) + QStringLiteral("/>"));
        }
    }
    linhas.append(QStringLiteral("</") + _PONTOS_ + QLatin1Char('>'));
}

void TTratadorDeArquivosXML::GravarPontosTrajeto(QStringList& linhas, const TGISTrajeto& o)
{
    linhas.append(QLatin1Char('<') + _PONTOS_ + QLatin1Char('>'));
    for (int i = 0; i < o.Pontos.Count(); ++i) {
        // Each point is a full element holding its information, which AtribuirXMLPontosTrajeto
        // reads back per point.
        const TGISPosicao p = o.ObterGISPosicao(i);
        linhas.append(QLatin1Char('<') + _PONTO_ + Atributo(_LATITUDE_, IntToGrau(p.Lat, true)) +
                      Atributo(_LONGITUDE_, IntToGrau(p.Long, false)) + QLatin1Char('>'));
        GravarInformacoes(linhas, o.ObterPonto(i)->Informacoes.Lista());
        linhas.append(QStringLiteral("</") + _PONTO_ + QLatin1Char('>'));
    }
    linhas.append(QStringLiteral("</") + _PONTOS_ + QLatin1Char('>'));
}

// ---------------------------------------------------------------------------
// Registration: the handler enters the registry when the library is loaded
// and leaves it when the library is unloaded.

namespace {
struct RegistroXML {
    RegistroXML()
    {
        // Registered under the name "XML", with the same filter for opening and saving.
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorDeArquivosXML>(
            QStringLiteral("XML"), QStringLiteral("Arquivos XML (*.xml)|*.xml"),
            QStringLiteral("Arquivos XML (*.xml)|*.xml"));
    }
    ~RegistroXML() { TGISObjetoList::RemoverRegistroTratadorDeArquivo<TTratadorDeArquivosXML>(); }
};
const RegistroXML registroXML;
}  // namespace
