#include "sondrik/TabelaDeSimbolos.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Imagem.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace {

[[noreturn]] void ErroFormato()
{
    throw EInOutError(QStringLiteral("Arquivo em formato inválido!"));
}

// Line breaks inside a label would split its record: they are written as
// blanks.
QString RotuloEmUmaLinha(QString rotulo)
{
    rotulo.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return rotulo;
}

// The label between double quotes, an inner quote doubled.
QString RotuloEntreAspas(const QString& rotulo)
{
    QString r = RotuloEmUmaLinha(rotulo);
    r.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Reads a label: blanks, tabs, "=" and control characters before it are
// skipped; a label in double or single quotes runs to the closing quote (a
// doubled quote inside stands for one quote; a line end also ends it); any
// other label runs to the next blank, tab or "=".
QString LerRotulo(TLeitorTexto& f)
{
    while (!f.Eof()) {
        const QChar c = f.Espiar();
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('=') || c.unicode() < 32)
            f.Ler();
        else
            break;
    }
    QString r;
    const QChar inicio = f.Espiar();
    if (inicio == QLatin1Char('"') || inicio == QLatin1Char('\'')) {
        f.Ler();
        while (!f.Eoln()) {
            const QChar c = f.Ler();
            if (c == inicio) {
                if (f.Espiar() == inicio) {
                    f.Ler();
                    r += c;
                    continue;
                }
                break;
            }
            r += c;
        }
        return r;
    }
    while (!f.Eoln()) {
        const QChar c = f.Espiar();
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('='))
            break;
        r += f.Ler();
    }
    return r;
}

template <class Simbolo, class Tratador>
TRegistroSimbolo Entrada(const QString& nome)
{
    return TRegistroSimbolo{
        nome, std::type_index(typeid(Simbolo)), []() -> ISimbolo* { return new Simbolo; },
        [](TTabelaDeSimbolos* t) -> TTratadorDeSimbolo* { return new Tratador(t); }};
}

// The registry, created on first use so that every unit of the library can
// register at start-up whatever the order of initialisation.
std::vector<TRegistroSimbolo>& Registro()
{
    // This unit's kinds come first, whichever unit of the library registers
    // its kinds first while the library is loading.
    static std::vector<TRegistroSimbolo> registro = [] {
        std::vector<TRegistroSimbolo> r;
        r.push_back(Entrada<TSimboloFonte, TTratadorDeSimboloFonte>(QStringLiteral("Fonte")));
        r.push_back(Entrada<TSimboloGrafico, TTratadorDeSimboloGrafico>(QStringLiteral("Grafico")));
        r.push_back(Entrada<TSimboloComposto, TTratadorDeSimboloComposto>(QStringLiteral("Composto")));
        return r;
    }();
    return registro;
}

// Writes one symbol: kind name in ten columns and a blank, the label when
// given, then the handler's fields.
void GravarSimbolo(TEscritorTexto& f, const ISimbolo& s, TTabelaDeSimbolos* tabela,
                   const QString* rotulo)
{
    const TRegistroSimbolo* reg = TListaSimbolo::ObterRegistro(s);
    if (!reg)
        ErroTratadorNaoRegistrado(QString());
    f.Escrever(AlinharEsquerda(reg->Nome, 10) + QLatin1Char(' '));
    if (rotulo)
        f.Escrever(AlinharEsquerda(RotuloEntreAspas(*rotulo), 20));
    std::unique_ptr<TTratadorDeSimbolo> tratador(reg->CriarTratador(tabela));
    tratador->Gravar(f, s);
}

// The kinds of this unit enter the registry when the library is loaded (the
// registry starts with them) and leave it when it is unloaded.
struct RegistroDaUnidade {
    RegistroDaUnidade() { Registro(); }
    ~RegistroDaUnidade()
    {
        TListaSimbolo::RemoverRegistroTratadorDeSimbolo(QStringLiteral("Composto"));
        TListaSimbolo::RemoverRegistroTratadorDeSimbolo(QStringLiteral("Grafico"));
        TListaSimbolo::RemoverRegistroTratadorDeSimbolo(QStringLiteral("Fonte"));
    }
};
const RegistroDaUnidade registroDaUnidade;

}  // namespace

QString SemComentario(const QString& texto)
{
    const int i = texto.indexOf(QLatin1String("//"));
    return Aparar(i >= 0 ? texto.left(i) : texto);
}

void ErroTratadorNaoRegistrado(const QString& nome)
{
    throw Exception(QStringLiteral("O Tratador de Símbolo para o tipo <%1> não foi registrado!").arg(nome));
}

// ---------------------------------------------------------------------------
// Font symbol

TSimboloFonte::TSimboloFonte()
{
    // The face a new font had on the old platform.
    Fonte.setFamily(QStringLiteral("MS Sans Serif"));
}

void TSimboloFonte::Assign(const ISimbolo& outro)
{
    const auto* o = dynamic_cast<const TSimboloFonte*>(&outro);
    if (!o)
        throw Exception(QStringLiteral("Não é possível atribuir um símbolo de outro tipo a um símbolo de fonte"));
    Caractere = o->Caractere;
    Fonte = o->Fonte;
    CharSet = o->CharSet;
    Proporcao = o->Proporcao;
}

void TSimboloFonte::Desenhar(QPainter& c, const QRect& r)
{
    const int w = r.width(), h = r.height();
    if (w <= 0 || h <= 0)
        return;
    QPaintDevice* dispositivo = c.device();
    const int dpi = dispositivo ? dispositivo->logicalDpiY() : 96;
    const QString texto(QChar(static_cast<ushort>(Caractere)));

    QFont fonte = Fonte;
    // The glyph starts at a font whose height is the rectangle's height.
    int tamanho = (h * 72 + dpi / 2) / dpi;
    if (tamanho < 1)
        tamanho = 1;
    auto medir = [&](int pontos, bool largura) {
        fonte.setPointSize(pontos);
        const QFontMetrics fm(fonte, dispositivo);
        return largura ? fm.horizontalAdvance(texto) : fm.height();
    };
    // Grow while smaller than the limit, then shrink while larger. The upper
    // bound only guards against a font whose metrics never reach the limit.
    constexpr int kMaximo = 4096;
    auto ajustar = [&](bool largura, int limite) {
        if (medir(tamanho, largura) <= 0)
            return 0;
        while (tamanho < kMaximo && medir(tamanho, largura) < limite)
            ++tamanho;
        while (tamanho > 1 && medir(tamanho, largura) > limite)
            --tamanho;
        return tamanho;
    };
    const int sW = ajustar(true, w);
    const int sH = ajustar(false, h);
    if (sW > 0 && sW < sH)
        tamanho = sW;
    // Any factor the file holds gives a size between 1 and the largest one.
    tamanho = static_cast<int>(
        Round(std::clamp<long double>(tamanho * static_cast<long double>(Proporcao), 1, kMaximo)));
    fonte.setPointSize(tamanho);

    const QFontMetrics fm(fonte, dispositivo);
    const int x = (w - fm.horizontalAdvance(texto)) / 2;
    const int y = (h - fm.height()) / 2;
    c.save();
    c.setClipRect(r, Qt::IntersectClip);
    c.setFont(fonte);
    c.setBrush(Qt::NoBrush);
    c.setPen(c.pen().color());
    c.drawText(QPoint(r.left() + x, r.top() + y + fm.ascent()), texto);
    c.restore();
}

// ---------------------------------------------------------------------------
// Picture symbol

void TSimboloGrafico::Assign(const ISimbolo& outro)
{
    const auto* o = dynamic_cast<const TSimboloGrafico*>(&outro);
    if (!o)
        throw Exception(QStringLiteral("Não é possível atribuir um símbolo de outro tipo a um símbolo gráfico"));
    LerArquivo(o->NomeArquivo, o->Pasta);
}

void TSimboloGrafico::LerArquivo(const QString& nome, const QString& pasta)
{
    NomeArquivo = Aparar(nome);
    Pasta = pasta;
    if (NomeArquivo.isEmpty())
        return;
    const QString caminho =
        LocalizarArquivo(pasta.isEmpty() ? QDir::currentPath() : pasta, NomeArquivo);
    const QFileInfo info(caminho);
    if (!info.exists() || !info.isFile())
        return;
    // Read through the one open: whatever took the picture's place at the
    // open is refused, never waited on.
    const TImagemLida lida = LerImagemArquivo(caminho);
    const QByteArray& formato = lida.Formato;
    QImage imagem = lida.Imagem;
    if (imagem.isNull())
        throw EInOutError(QStringLiteral("Não foi possível ler a imagem \"%1\": %2").arg(caminho, lida.Erro));
    // A transparent picture shows no colour where its bottom-left pixel's
    // colour is. Pictures with an alpha channel carry their own transparency,
    // and JPEG photographs have none: keying their noisy background would
    // punch scattered holes, so they are drawn opaque.
    if (!imagem.hasAlphaChannel() && formato != "jpeg") {
        imagem = imagem.convertToFormat(QImage::Format_ARGB32);
        const QRgb chave = imagem.pixel(0, imagem.height() - 1);
        for (int y = 0; y < imagem.height(); ++y) {
            auto* linha = reinterpret_cast<QRgb*>(imagem.scanLine(y));
            for (int x = 0; x < imagem.width(); ++x)
                if (linha[x] == chave)
                    linha[x] = qRgba(0, 0, 0, 0);
        }
    }
    Imagem = imagem;
}

void TSimboloGrafico::Desenhar(QPainter& c, const QRect& r)
{
    if (Imagem.isNull() || r.width() <= 0 || r.height() <= 0)
        return;
    c.drawImage(r, Imagem);
}

// ---------------------------------------------------------------------------
// Composite symbol

void TSimboloComposto::Assign(const ISimbolo& outro)
{
    const auto* o = dynamic_cast<const TSimboloComposto*>(&outro);
    if (!o)
        throw Exception(QStringLiteral("Não é possível atribuir um símbolo de outro tipo a um símbolo composto"));
    if (o == this)
        return;
    Simbolos.Clear();
    Simbolos.Add(o->Simbolos);
}

void TSimboloComposto::Desenhar(QPainter& c, const QRect& r)
{
    for (int i = 0; i < Simbolos.Count(); ++i)
        Simbolos.ObterSimbolo(i)->Desenhar(c, r);
}

// ---------------------------------------------------------------------------
// Symbol list and registry

void TListaSimbolo::Add(const TListaSimbolo& outra)
{
    if (&outra == this) {
        const int n = Count();
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<ISimbolo> copia(m_itens[i]->Criar());
            copia->Assign(*m_itens[i]);
            Add(copia.release());
        }
        return;
    }
    for (const auto& s : outra.m_itens) {
        std::unique_ptr<ISimbolo> copia(s->Criar());
        copia->Assign(*s);
        Add(copia.release());
    }
}

void TListaSimbolo::RegistrarTratadorDeSimbolo(const QString& nome, TFabricaTratador tratador,
                                               std::type_index classe, TFabricaSimbolo simbolo)
{
    if (nome.size() > 10)
        throw Exception(QStringLiteral("O nome do tipo de símbolo <%1> tem mais de 10 caracteres!").arg(nome));
    if (ObterRegistro(nome))
        throw Exception(QStringLiteral("O tratador de Símbolo para o tipo <%1> já foi registrado!!").arg(nome));
    Registro().push_back(TRegistroSimbolo{nome, classe, std::move(simbolo), std::move(tratador)});
}

const TRegistroSimbolo* TListaSimbolo::ObterRegistro(const QString& nome)
{
    for (const TRegistroSimbolo& r : Registro())
        if (r.Nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

const TRegistroSimbolo* TListaSimbolo::ObterRegistro(const ISimbolo& s)
{
    const std::type_index classe(typeid(s));
    for (const TRegistroSimbolo& r : Registro())
        if (r.Classe == classe)
            return &r;
    return nullptr;
}

bool TListaSimbolo::ObterTratadorDeSimbolo(const QString& nome, TFabricaTratador& tratador,
                                           TFabricaSimbolo& simbolo)
{
    const TRegistroSimbolo* r = ObterRegistro(nome);
    tratador = r ? r->CriarTratador : TFabricaTratador();
    simbolo = r ? r->CriarSimbolo : TFabricaSimbolo();
    return r != nullptr;
}

bool TListaSimbolo::ObterTratadorDeSimbolo(std::type_index classe, QString& nome,
                                           TFabricaTratador& tratador)
{
    for (const TRegistroSimbolo& r : Registro())
        if (r.Classe == classe) {
            nome = r.Nome;
            tratador = r.CriarTratador;
            return true;
        }
    tratador = TFabricaTratador();
    return false;
}

void TListaSimbolo::RemoverRegistroTratadorDeSimbolo(const QString& nome)
{
    auto& reg = Registro();
    for (auto it = reg.begin(); it != reg.end(); ++it)
        if (it->Nome.compare(nome, Qt::CaseInsensitive) == 0) {
            reg.erase(it);
            return;
        }
}

QStringList TListaSimbolo::TiposRegistrados()
{
    QStringList r;
    for (const TRegistroSimbolo& reg : Registro())
        r << reg.Nome;
    return r;
}

// ---------------------------------------------------------------------------
// Handlers

QString TTratadorDeSimbolo::PastaDaTabela() const
{
    if (!m_tabela || m_tabela->NomeArquivo().isEmpty())
        return QDir::currentPath();
    return QFileInfo(m_tabela->NomeArquivo()).absolutePath();
}

void TTratadorDeSimboloFonte::Ler(TLeitorTexto& f, ISimbolo& s)
{
    auto& fonte = dynamic_cast<TSimboloFonte&>(s);
    fonte.Caractere = static_cast<unsigned char>(f.LerInteiro() & 0xFF);
    fonte.CharSet = f.LerInteiro();
    fonte.Proporcao = f.LerReal();
    fonte.Fonte.setFamily(SemComentario(f.LerResto()));
    f.LerLinha();
}

void TTratadorDeSimboloFonte::Gravar(TEscritorTexto& f, const ISimbolo& s)
{
    const auto& fonte = dynamic_cast<const TSimboloFonte&>(s);
    f.EscreverLinha(QLatin1Char(' ') + AlinharDireita(fonte.Caractere, 5) + QLatin1Char(' ')
                    + AlinharDireita(fonte.CharSet, 5) + QLatin1Char(' ')
                    + FormatarPonto(fonte.Proporcao, 2) + QLatin1Char(' ') + fonte.Fonte.family()
                    + QLatin1Char(' '));
}

void TTratadorDeSimboloGrafico::Ler(TLeitorTexto& f, ISimbolo& s)
{
    auto& grafico = dynamic_cast<TSimboloGrafico&>(s);
    grafico.LerArquivo(SemComentario(f.LerResto()), PastaDaTabela());
    f.LerLinha();
}

void TTratadorDeSimboloGrafico::Gravar(TEscritorTexto& f, const ISimbolo& s)
{
    const auto& grafico = dynamic_cast<const TSimboloGrafico&>(s);
    f.EscreverLinha(QLatin1Char(' ') + grafico.NomeArquivo + QLatin1Char(' '));
}

namespace {

// Composites inside composites are read recursively; a file that nests them
// deeper than any drawing needs is refused before the stack runs out.
constexpr int kProfundidadeMaximaComposto = 100;
thread_local int g_profundidadeComposto = 0;

class TNivelComposto {
public:
    TNivelComposto()
    {
        if (g_profundidadeComposto >= kProfundidadeMaximaComposto)
            throw EInOutError(QStringLiteral("Arquivo em formato inválido: símbolos compostos "
                                             "aninhados em mais de %1 níveis!")
                                  .arg(kProfundidadeMaximaComposto));
        ++g_profundidadeComposto;
    }
    ~TNivelComposto() { --g_profundidadeComposto; }
    TNivelComposto(const TNivelComposto&) = delete;
    TNivelComposto& operator=(const TNivelComposto&) = delete;
};

}  // namespace

void TTratadorDeSimboloComposto::Ler(TLeitorTexto& f, ISimbolo& s)
{
    auto& composto = dynamic_cast<TSimboloComposto&>(s);
    const TNivelComposto nivel;
    const int n = f.LerInteiro();
    f.LerLinha();
    // Every sub-symbol must be there, be of a known kind and have readable
    // numbers; anything else means the count does not match the lines that
    // follow. Other errors (a picture that cannot be read) keep their own
    // message.
    try {
        for (int i = 0; i < n; ++i) {
            if (f.Eof())
                ErroFormato();
            const TRegistroSimbolo* reg = TListaSimbolo::ObterRegistro(Aparar(f.LerCaracteres(10)));
            if (!reg)
                ErroFormato();
            std::unique_ptr<ISimbolo> sub(reg->CriarSimbolo());
            std::unique_ptr<TTratadorDeSimbolo> tratador(reg->CriarTratador(Tabela()));
            tratador->Ler(f, *sub);
            composto.Simbolos.Add(sub.release());
        }
    } catch (const EEntradaNumerica&) {
        ErroFormato();
    }
}

void TTratadorDeSimboloComposto::Gravar(TEscritorTexto& f, const ISimbolo& s)
{
    const auto& composto = dynamic_cast<const TSimboloComposto&>(s);
    f.EscreverLinha(QLatin1Char(' ') + AlinharDireita(composto.Simbolos.Count(), 5) + QLatin1Char(' '));
    for (int i = 0; i < composto.Simbolos.Count(); ++i)
        GravarSimbolo(f, *composto.Simbolos.ObterSimbolo(i), Tabela(), nullptr);
}

// ---------------------------------------------------------------------------
// Table

TTabelaDeSimbolos::TTabelaDeSimbolos(QObject* dono) : TSubject(dono)
{
    m_simbolos.OnChange = [this] { AoMudarSimbolos(); };
}

TTabelaDeSimbolos::~TTabelaDeSimbolos()
{
    m_simbolos.OnChange = nullptr;
}

void TTabelaDeSimbolos::AoMudarSimbolos()
{
    AvisarObservers();
}

void TTabelaDeSimbolos::AtribuirRotulos(const QStringList& rotulos)
{
    m_rotulos = rotulos;
    AvisarObservers();
}

void TTabelaDeSimbolos::Limpar()
{
    m_simbolos.Clear();
    m_rotulos.clear();
}

QString TTabelaDeSimbolos::ObterRotulo(int indice) const
{
    if (indice < 0 || indice >= m_rotulos.size())
        return QString();
    return m_rotulos[indice];
}

void TTabelaDeSimbolos::Importar(const QString& arquivo)
{
    if (!QFileInfo(arquivo).isFile())
        throw EInOutError(QStringLiteral("O arquivo selecionado não está disponível ou não existe!"));
    m_nomeArquivo = arquivo;
    TLeitorTexto f(LerArquivoLatin1(arquivo));
    const int n = f.LerInteiro();
    f.LerLinha();
    for (int i = 0; i < n; ++i) {
        // The kind's ten columns are read as they stand. Only when they hold
        // no kind does the rest of the file decide the error: fewer records
        // than the count announced when nothing but blanks and line ends
        // remains, else a record without a kind. The reader is never copied:
        // a copy shares the file's text, and reading through it would copy
        // the whole text once per record.
        const QString colunas = f.LerCaracteres(10);
        const QString tipo = Aparar(colunas);
        if (tipo.isEmpty()) {
            const bool textoNasColunas = std::any_of(colunas.begin(), colunas.end(), [](QChar c) {
                return c != QLatin1Char(' ') && c != QLatin1Char('\t');
            });
            if (!textoNasColunas && !f.RestaConteudo())
                ErroFormato();
        }
        const TRegistroSimbolo* reg = TListaSimbolo::ObterRegistro(tipo);
        if (!reg)
            ErroTratadorNaoRegistrado(tipo);
        std::unique_ptr<ISimbolo> simbolo(reg->CriarSimbolo());
        std::unique_ptr<TTratadorDeSimbolo> tratador(reg->CriarTratador(this));
        const QString rotulo = LerRotulo(f);
        tratador->Ler(f, *simbolo);
        // Label and symbol enter together, so they stay in step on errors.
        m_rotulos.append(rotulo);
        m_simbolos.Add(simbolo.release());
    }
    // More records than the count announced (a composite that had more
    // sub-symbols than its count, or a wrong count line).
    if (f.RestaConteudo())
        ErroFormato();
    AvisarObservers();
}

void TTabelaDeSimbolos::Exportar(const QString& arquivo)
{
    m_nomeArquivo = arquivo;
    TEscritorTexto f;
    f.EscreverLinha(AlinharDireita(m_simbolos.Count(), 5));
    for (int i = 0; i < m_simbolos.Count(); ++i) {
        const QString rotulo = ObterRotulo(i);
        GravarSimbolo(f, *m_simbolos.ObterSimbolo(i), this, &rotulo);
    }
    GravarArquivoLatin1(arquivo, f.Texto());
}

void TTabelaDeSimbolos::Desenhar(int indice, QPainter& c, const QRect& r)
{
    m_simbolos.ObterSimbolo(indice)->Desenhar(c, r);
}

void TTabelaDeSimbolos::DesenharRotacionado(int indice, QPainter& c, const QRect& r, double angulo)
{
    if (indice < 0)
        ErroIndiceLista(indice);
    if (indice < m_simbolos.Count())
        Desenhar(indice, c, r);
}

void TTabelaDeSimbolos::DesenharBuffer(QPainter& c, const QRect& r, double angulo)
{
    if (m_buffer.isNull())
        return;
    const int cx = m_buffer.width() / 2, cy = m_buffer.height() / 2;
    const int w = r.width(), h = r.height();
    const int dx = w / 2, dy = h / 2;
    const long double giro = angulo;
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            const long long di = dx - i, dj = dy - j;
            const long double raio = sqrtl(static_cast<long double>(di * di + dj * dj));
            const long double a = atan2l(static_cast<long double>(j - dy), static_cast<long double>(i - dx));
            const int64_t x = Round(cosl(a - giro) * raio + cx);
            const int64_t y = Round(sinl(a - giro) * raio + cy);
            if (x < 0 || y < 0 || x >= m_buffer.width() || y >= m_buffer.height())
                continue;
            // The pixel's colour as a plain colour value: any alpha of the
            // buffer is dropped, as a canvas pixel has none.
            const QColor p = m_buffer.pixelColor(int(x), int(y));
            const QColor cor(p.red(), p.green(), p.blue());
            if (QColorParaCor(cor) == m_corTransparente)
                continue;
            // A one-pixel rectangle sets exactly that pixel, whatever the
            // painter's pen and render hints.
            c.fillRect(QRect(r.left() + i, r.top() + j, 1, 1), cor);
        }
    }
}
