/*
 * Builds a project's map from a project file, a data-access object (DAO) and a fixed set of point
 * layers, and saves all of these back. Abrir is the entry point: it detaches the project's own
 * layers, reads the file through LerProjeto (which closes the previous state with Fechar), reloads
 * the background layers, attaches the point layers, builds the symbol table and fills each point
 * layer from the DAO within the hydrography extent. Arrangements (.mnt files) store and restore
 * the station points of selected layers and a marker position. The file also starts companion
 * programs, shows detail and monthly-series windows for clicked stations, and colours background
 * layers by category. The map, the DAO and the series window are shared through members, so every
 * method first checks that the ones it needs exist.
 */
#include "torvelin/Projeto.h"

#include "halvium/CursorEspera.h"
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "merrowin/util.h"
#include "sondrik/DocumentoXML.h"
#include "sondrik/TabelaDeSimbolos.h"
#include "telvarn/GIS.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISElementos.h"
#include "torvelin/Detalhes.h"
#include "torvelin/Grafico1.h"
#include "torvelin/Montante.h"
#include "torvelin/ProjetoDialogos.h"
#include "torvelin/Sequencia.h"
#include "torvelin/dtmPersistencia.h"

#include <QColor>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Fixed drawing settings for one point layer, indexed by TCamadaPonto in kCamadas.
struct TDefinicaoCamada {
    // Held as UTF-8 bytes so accented names survive, and read back only through QString::fromUtf8.
    const char* nome;  // UTF-8
    TColor cor;
    // When true, CarregarCamada widens the hydrography box by 450 on every side before asking the
    // DAO for the layer's points.
    bool ampliada;
    int forma;    // -1: lines
    // Position in the symbol table built by Abrir, which keeps kBitmaps order. Aparencia replaces
    // it for the river-flow layer.
    int simbolo;  // -1: none
    // Point width and height on screen. Zero means no symbol, so Aparencia returns -1 and
    // CarregarCamada leaves the points untouched.
    int tamanho;  // 0: none
};

// Packs channels with red in the low byte and blue in the high byte, the same layout the hex
// literals in kCamadas use.
constexpr TColor RGB(int r, int g, int b)
{
    return TColor(r | (g << 8) | (b << 16));
}

// One entry per layer, up to cpTotal. An enum value at or past cpTotal would index out of range.
const TDefinicaoCamada kCamadas[cpTotal] = {
    {"Est. Climatológicas", 0x008000, true, 3, -1, 0},
    {"Est. Pluviométricas", 0x800080, false, 3, -1, 0},
    {"Est. Fluviométricas", 0x00FFFF, true, 5, 0, 15},
    {"Gasoduto", RGB(128, 64, 0), true, -1, -1, 0},
    {"Canal de Interligação", RGB(0, 64, 0), true, -1, -1, 0},
    {"Eixos Barráveis", 0x0000FF, true, 5, 5, 15},
    {"Captações", 0x0000FF, true, 5, 4, 15},
    {"Poços", 0x008000, true, 2, -1, 7},
    {"Coleta Solo", 0x000080, true, 1, -1, 7},
    {"Amostra Água", 0xFF0000, true, 1, -1, 7},
    {"Outros Usos", 0x808080, true, 1, -1, 7},
};

// Attachment order to the map and filling order.
constexpr TCamadaPonto kOrdemAbrir[] = {cpClimatologicas, cpPluviometricas, cpFluviometricas, cpReservatorios,
                                        cpGasoduto,       cpCanal,          cpCaptacoes,      cpPocos,
                                        cpColetaSolo,     cpAmostraAgua,    cpOutrosUsos};
// Used by RecarregarCamadas, which reloads only the layers that already hold objects.
constexpr TCamadaPonto kOrdemRecarregar[] = {cpReservatorios, cpPluviometricas, cpFluviometricas, cpClimatologicas,
                                             cpGasoduto,      cpCanal,          cpCaptacoes,      cpPocos,
                                             cpOutrosUsos,    cpColetaSolo,     cpAmostraAgua};
// Leaves out the pipeline and canal layers, so ConectarCamadas attaches only the point-station
// layers to a new map.
constexpr TCamadaPonto kOrdemConectar[] = {cpClimatologicas, cpPluviometricas, cpFluviometricas,
                                           cpReservatorios,  cpCaptacoes,      cpPocos,
                                           cpColetaSolo,     cpAmostraAgua,    cpOutrosUsos};
// The only layers whose points SalvarArranjo writes into an arrangement file.
constexpr TCamadaPonto kCamadasArranjo[] = {cpClimatologicas, cpPluviometricas, cpFluviometricas, cpReservatorios,
                                            cpCaptacoes};

// Order matters: symbol numbers in kCamadas and Aparencia are positions in this list, because
// Abrir adds one symbol per entry in this order.
const char* const kBitmaps[] = {"posto.bmp", "postoSel.bmp", "postoTelemetrico.bmp", "postoTelemetricoSel.bmp",
                                "agua.bmp",  "barragem.bmp", "barragemSel.bmp"};

} // namespace

// The name also identifies the layer when AbrirArranjo looks it up on the map, so renaming an
// entry breaks older arrangement files.
QString TProjeto::NomeCamada(TCamadaPonto c)
{
    return QString::fromUtf8(kCamadas[c].nome);
}

namespace {

// Relative luminance and contrast ratio of two colours (sRGB, as accessibility
// guidelines define them).
double Luminancia(const QColor& c)
{
    // Converts a 0..255 channel to linear light: a straight line below the threshold and a power
    // curve above it.
    auto linear = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// Ranges from 1 for equal luminances to 21 for black against white: (1 + 0.05) / (0 + 0.05).
double Contraste(const QColor& a, const QColor& b)
{
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Blends each channel linearly and rounds it: t = 0 gives c, t = 1 gives alvo, and t = 0.5 between
// 0 and 255 gives 128.
QColor Misturar(const QColor& c, const QColor& alvo, double t)
{
    auto canal = [t](int a, int b) { return RoundInt(a + (b - a) * t); };
    return QColor(canal(c.red(), alvo.red()), canal(c.green(), alvo.green()), canal(c.blue(), alvo.blue()));
}

constexpr double kContrasteMinimo = 3.0;

} // namespace

// Returns the colour unchanged when it already contrasts at least 3:1 with the background.
// Otherwise it moves the colour towards white or black, whichever contrasts more with the
// background, by the smallest amount that reaches the ratio.
TColor TProjeto::CorVisivel(TColor cor, TColor fundo)
{
    const QColor c = CorParaQColor(cor), f = CorParaQColor(fundo);
    if (Contraste(c, f) >= kContrasteMinimo)
        return cor;
    const QColor branco(255, 255, 255), preto(0, 0, 0);
    // The two ratios of black and white against any background multiply to 21, so the better one
    // is at least about 4.58. Going all the way to it therefore always meets the minimum of 3.
    const QColor alvo = Contraste(branco, f) >= Contraste(preto, f) ? branco : preto;
    // The least mixture that reaches the ratio (the ratio grows with it).
    double baixo = 0.0, alto = 1.0;
    // Thirty halvings shrink the interval to 2^-30. alto always stays at a mixture that reached
    // the ratio, and baixo at one that did not.
    for (int i = 0; i < 30; ++i) {
        const double meio = (baixo + alto) / 2.0;
        (Contraste(Misturar(c, alvo, meio), f) >= kContrasteMinimo ? alto : baixo) = meio;
    }
    QColor m = Misturar(c, alvo, alto);
    // Rounding channels can drop the blend just under 3:1, so alto is nudged up by 0.002 steps. It
    // stops at 1.0, the pure target colour, which is known to pass.
    while (Contraste(m, f) < kContrasteMinimo && alto < 1.0) {  // rounding to whole channels
        alto = std::min(1.0, alto + 0.002);
        m = Misturar(c, alvo, alto);
    }
    return QColorParaCor(m);
}

// The background only affects the colour. The shape, symbol and size come straight from kCamadas.
TProjeto::TAparencia TProjeto::Aparencia(TCamadaPonto c, TColor fundo, bool telemetrica)
{
    const TDefinicaoCamada& d = kCamadas[c];
    // Telemetric river-flow stations use symbol 2, others symbol 0. Every other layer uses its
    // table value.
    const int simbolo = c == cpFluviometricas ? (telemetrica ? 2 : 0) : d.simbolo;
    return TAparencia{CorVisivel(d.cor, fundo), d.forma, d.tamanho > 0 ? simbolo : -1, d.tamanho};
}

// Lists the bitmap file names in the same order as the symbol numbers.
QStringList TProjeto::ArquivosSimbolos()
{
    QStringList l;
    for (const char* nome : kBitmaps)
        l << QString::fromLatin1(nome);
    return l;
}

TProjeto::TProjeto(QWidget* dono) : Dono(dono)
{
    // The project owns these layers for its whole life. The map only borrows them, and the
    // destructor deletes them.
    for (int i = 0; i < cpTotal; ++i)
        m_camadas[size_t(i)] = new TGISCamada(NomeCamada(TCamadaPonto(i)));
    AtribuirSeparadorDecimal(QLatin1Char('.'));
    // The default error handler shows a modal dialog. Callers may replace MostrarErro, and
    // Executar and MostrarSeriesEstacao skip reporting when it is empty.
    MostrarErro = [this](const QString& texto) {
        MessageDlg(texto, mtError, mbOK, 0);
    };
}

TProjeto::~TProjeto()
{
    // The series window is released before anything else, so it never keeps a pointer to m_series
    // once this object is gone.
    SoltarSeries();
    LimparMontante();
    // The layers are taken out of the map before they are deleted here, so the map is not left
    // holding freed layers.
    DesconectarCamadas();
    for (TGISCamada* c : m_camadas)
        delete c;
}

TdtmDAO& TProjeto::Dao() const
{
    // A DAO set on the project wins over the global dtmDAO. With neither, every caller gets an
    // exception instead of a null reference.
    TdtmDAO* d = DAO ? DAO : dtmDAO;
    if (!d)
        throw Exception(QStringLiteral("O módulo de dados não foi criado."));
    return *d;
}

QString TProjeto::Pasta() const
{
    // An empty PastaPrograma means the executable's folder. This folder is used for bitmaps, Dados
    // files and project-file paths.
    return PastaPrograma.isEmpty() ? QCoreApplication::applicationDirPath() : PastaPrograma;
}

void TProjeto::LimparMontante()
{
    if (Montante) {
        Montante->Limpar();
        Montante->InvalidarIndice();
    }
}

// Extract only removes the project's own layers from the map list. The background layers stay on
// the map.
void TProjeto::DesconectarCamadas()
{
    if (!Mapa)
        return;
    for (TGISCamada* c : m_camadas)
        Mapa->Camadas().Extract(c);
}

// Switching maps drops the upstream trace and detaches the layers from the old map before Mapa
// changes. A null map just leaves everything detached.
void TProjeto::ConectarCamadas(TGis* mapa)
{
    LimparMontante();
    DesconectarCamadas();
    Mapa = mapa;
    if (!Mapa)
        return;
    for (TCamadaPonto c : kOrdemConectar)
        Mapa->Camadas().Add(m_camadas[c]);
}

// The DAO is updated first. If it throws, the stored path keeps its old value, so the two never
// disagree.
void TProjeto::AtribuirCaminhoBanco(const QString& caminho)
{
    Dao().AtribuirCaminhoBanco(caminho);
    CaminhoBanco = caminho;
}

void TProjeto::AtribuirCaminhoBancoVimbrel(const QString& caminho)
{
    Dao().AtribuirCaminhoBancoVimbrel(caminho);
    CaminhoBancoVimbrel = caminho;
}

void TProjeto::AtribuirCaminhoBancoKestwin(const QString& caminho)
{
    Dao().AtribuirCaminhoBancoKestwin(caminho);
    CaminhoBancoKestwin = caminho;
}

void TProjeto::AtribuirCaminhoBancoDolmir(const QString& caminho)
{
    Dao().AtribuirCaminhoBancoDolmir(caminho);
    CaminhoBancoDolmir = caminho;
}

// Resets the project to an empty state. The point layers are detached before the map's list is
// cleared, so Clear does not touch the layers this object deletes itself.
void TProjeto::Fechar()
{
    SoltarSeries();
    LimparMontante();
    DesconectarCamadas();
    Cartas.clear();
    CamadasPreservadas.clear();
    if (Mapa) {
        Mapa->SelecionarObjeto(nullptr);
        Mapa->Camadas().Clear();
    }
    // Checked here because Dao() would throw when no DAO exists, and closing must still work then.
    if (DAO || dtmDAO)
        Dao().Conexao().Fechar();
    Arranjos.clear();
}

// Throws EInOutError only at the very end, after the map is fully built, so even an unreadable
// project leaves a usable map.
void TProjeto::Abrir(const QString& arquivo)
{
    TCursorEspera cursor;
    LimparMontante();
    DesconectarCamadas();
    LerProjeto(arquivo);
    // Fechar inside LerProjeto closed the connection, so the stored database path is applied again
    // before the layers are queried.
    if (!CaminhoBanco.isEmpty())
        AtribuirCaminhoBanco(CaminhoBanco);
    if (Mapa)
        for (TCamadaPonto c : kOrdemAbrir)
            Mapa->Camadas().Add(m_camadas[c]);

    // The station pictures, beside the program.
    auto* tabela = new TTabelaDeSimbolos(Dono);
    // Each symbol is added before its file is read. A missing bitmap then only adds a warning, and
    // later symbols keep their numbers.
    for (const char* nome : kBitmaps) {
        auto* s = new TSimboloGrafico;
        tabela->Simbolos().Add(s);
        try {
            s->LerArquivo(QString::fromLatin1(nome), Pasta());
        } catch (const Exception& e) {
            Avisos.append(e.Mensagem());
        }
    }
    tabela->Simbolos().DoChange();
    // With no owner widget, the project keeps the table alive in m_simbolosProprios. With an
    // owner, that holder is emptied and the table is left to the owner.
    if (!Dono)
        m_simbolosProprios.reset(tabela);
    else
        m_simbolosProprios.reset();
    m_simbolos = tabela;
    if (Mapa)
        Mapa->AtribuirTabelaDeSimbolos(tabela);
    // The table is also set globally on TGISObjeto, so objects created later find their symbols.
    TGISObjeto::AtribuirTabelaSimbolos(tabela);

    // Runs after the symbol table is set, because CarregarCamada assigns symbol numbers to the
    // points.
    for (TCamadaPonto c : kOrdemAbrir)
        CarregarCamada(c);
    // A project file that could not be read leaves the map as a missing one
    // does (point layers in place, no background layer), and the caller is
    // told which file and why.
    if (!ErroLeitura.isEmpty())
        throw EInOutError(QStringLiteral("O projeto \"%1\" não pôde ser aberto: %2").arg(ArquivoProjeto, ErroLeitura));
}

// ArquivoProjeto is set before anything is read, so later error messages and SalvarArranjo name
// the file even when reading fails.
void TProjeto::LerProjeto(const QString& arquivo)
{
    ArquivoProjeto = arquivo;
    Fechar();
    Avisos.clear();
    ErroLeitura.clear();
    // Nothing at the path is a project without a file; anything else there
    // (a folder, a pipe, a link to nothing) is read or refused in words.
    const QFileInfo info(arquivo);
    // An empty path or nothing at the path gives an empty project with no error. isSymLink catches
    // dangling links, which exists() reports as absent.
    if (!arquivo.isEmpty() && (info.exists() || info.isSymLink())) {
        TConteudoProjeto c;
        try {
            c = LerTextoProjeto(LerArquivoProjeto(arquivo), Pasta());
        } catch (const Exception& e) {
            ErroLeitura = e.Mensagem();
        }
        Avisos = c.Avisos;
        if (c.TemVisao)
            AplicarVisao(c.Visao);
        Cartas = c.Cartas;
        CamadasPreservadas = c.CamadasPreservadas;
        // Each database path is applied separately. A failing one becomes a warning, and the paths
        // after it are still tried. The lambdas use c by reference and run before c goes out of
        // scope.
        const std::pair<bool, std::function<void()>> bancos[] = {
            {c.TemBanco, [&] { AtribuirCaminhoBanco(c.CaminhoBanco); }},
            {c.TemBancoVimbrel, [&] { AtribuirCaminhoBancoVimbrel(c.CaminhoBancoVimbrel); }},
            {c.TemBancoKestwin, [&] { AtribuirCaminhoBancoKestwin(c.CaminhoBancoKestwin); }},
            {c.TemBancoDolmir, [&] { AtribuirCaminhoBancoDolmir(c.CaminhoBancoDolmir); }},
        };
        for (const auto& b : bancos) {
            if (!b.first)
                continue;
            try {
                b.second();
            } catch (const Exception& e) {
                Avisos.append(e.Mensagem());
            }
        }
        Arranjos = c.Arranjos;
    }
    // Runs even when nothing was read, so the map is cleared of any background layers left from
    // before.
    CarregarCamadas();
}

// Sets the zoom before the centre. Without a map the view is ignored.
void TProjeto::AplicarVisao(const TVisao& visao)
{
    if (!Mapa)
        return;
    Mapa->Projecao()->DoAtribuirZoom(visao.Zoom);
    Mapa->Projecao()->CentroMundo = visao.Centro;
}

// Without a map this returns a default-constructed TVisao, and that is what GravarProjeto writes.
TVisao TProjeto::VisaoAtual() const
{
    TVisao v;
    if (Mapa) {
        v.Zoom = Mapa->Projecao()->Zoom();
        v.Centro = Mapa->Projecao()->CentroMundo;
    }
    return v;
}

// Clears the whole map list, which is safe because the point layers were already extracted by the
// callers.
void TProjeto::CarregarCamadas()
{
    if (!Mapa)
        return;
    Mapa->SelecionarObjeto(nullptr);
    Mapa->Camadas().Clear();
    // Goes backwards, so the first entry in Cartas is added last. Given entries A, B, A, the first
    // A is loaded last and replaces the other one.
    for (int i = int(Cartas.size()) - 1; i >= 0; --i) {
        const TCarta& carta = Cartas[i];
        // A layer of the same name read before is replaced (and freed).
        const int antiga = Mapa->Camadas().IndexOf(carta.Nome);
        if (antiga >= 0)
            Mapa->Camadas().Delete(antiga);
        auto* camada = new TGISCamada(carta.Nome);
        Mapa->Camadas().Add(camada);
        // The reader type comes from the file suffix.
        const QString tipo = TGISObjetoList::ObterTipoPelaExtencao(QFileInfo(carta.Arquivo).suffix(), true);
        camada->Objetos.Ler(carta.Arquivo, tipo);
        camada->AtribuirCor(carta.Cor);
        camada->Visivel = carta.Visivel;
    }
    AplicarCategoriasCamadas();
}

// Empties and refills one point layer from the DAO, limited to the extent of the map's Hidrografia
// layer.
void TProjeto::CarregarCamada(TCamadaPonto c)
{
    TCursorEspera cursor;
    TGISCamada* camada = m_camadas[c];
    // The selection is cleared before the objects are freed, so the map never keeps a selected
    // object that no longer exists.
    if (!camada->Objetos.isEmpty()) {
        if (Mapa)
            Mapa->SelecionarObjeto(nullptr);
        camada->Objetos.Clear();
    }
    // Without a map only the plain table colour is set, since there is no background to adjust
    // against and no extent to query.
    if (!Mapa) {
        camada->AtribuirCor(kCamadas[c].cor);
        return;
    }
    camada->AtribuirCor(CorVisivel(kCamadas[c].cor, Mapa->Cor()));
    // Without a Hidrografia layer, the layer keeps its colour but stays empty.
    TGISCamada* hidro = Mapa->ObterCamada(QStringLiteral("Hidrografia"));
    if (!hidro)
        return;
    hidro->Objetos.CalcularLimites();
    // The box is normalized first, so that Canto1 is the lower corner and the widening below grows
    // it instead of shrinking it.
    TGISRet r = ConcertaRect(hidro->Objetos.Limites);
    if (kCamadas[c].ampliada) {
        r.Canto1.Lat -= 450;
        r.Canto1.Long -= 450;
        r.Canto2.Lat += 450;
        r.Canto2.Long += 450;
    }
    TdtmDAO& dao = Dao();
    // Line layers have forma -1, which clamps to 0. They use the calls that take no shape anyway.
    const TForma forma = TForma(std::max(0, kCamadas[c].forma));
    switch (c) {
    case cpClimatologicas: dao.CarregarCamadaClimatologicas(*camada, r, forma); break;
    case cpPluviometricas: dao.CarregarCamadaPluviometricas(*camada, r, forma); break;
    case cpFluviometricas: dao.CarregarCamadaFluviometricas(*camada, r, forma); break;
    case cpGasoduto: dao.CarregarCamadaGasoduto(*camada, r); break;
    case cpCanal: dao.CarregarCamadaCanal(*camada, r); break;
    case cpReservatorios: dao.CarregarCamadaReservatorios(*camada, r, forma, 1); break;
    case cpCaptacoes: dao.CarregarCamadaCaptacoes(*camada, r, forma); break;
    case cpPocos: dao.CarregarCamadaPocos(*camada, r, forma); break;
    case cpColetaSolo: dao.CarregarCamadaColetaSolo(*camada, r, forma); break;
    case cpAmostraAgua: dao.CarregarCamadaAmostraAgua(*camada, r, forma); break;
    case cpOutrosUsos: dao.CarregarCamadaOutrosUsos(*camada, r, forma); break;
    case cpTotal: break;
    }
    // Only layers with a screen size get per-point symbols and sizes.
    if (kCamadas[c].tamanho > 0)
        for (TGISObjeto* o : camada->Objetos)
            if (auto* p = dynamic_cast<TGISPonto*>(o)) {
                // A river-flow station counts as telemetric when its trimmed "nome" field ends
                // with "(Varnak)".
                const bool telemetrica = c == cpFluviometricas
                                         && p->Informacoes.ObterValorCampoPorNome(QStringLiteral("nome"))
                                                .trimmed()
                                                .endsWith(QLatin1String("(Varnak)"));
                // Any background would do here, since only the symbol number is read.
                const int simbolo = Aparencia(c, Cor::Preto, telemetrica).Simbolo;
                if (simbolo >= 0)
                    p->Simbolo = simbolo;
                p->TamanhoNaTela(TPoint{kCamadas[c].tamanho, kCamadas[c].tamanho});
            }
    Mapa->Desenhar();
}

// Leaves the layer attached but empty. The reservoir layer gets a second redraw through
// RedesenharMapa.
void TProjeto::LimparCamada(TCamadaPonto c)
{
    if (Mapa)
        Mapa->SelecionarObjeto(nullptr);
    m_camadas[c]->Objetos.Clear();
    if (Mapa)
        Mapa->Desenhar();
    if (c == cpReservatorios)
        RedesenharMapa();
}

void TProjeto::RedesenharMapa()
{
    if (!Mapa)
        return;
    Mapa->SelecionarObjeto(nullptr);
    Mapa->Desenhar();
}

// Empty layers stay empty, so a layer cleared with LimparCamada is not refilled by a reload.
void TProjeto::RecarregarCamadas()
{
    for (TCamadaPonto c : kOrdemRecarregar)
        if (!m_camadas[c]->Objetos.isEmpty())
            CarregarCamada(c);
}

// ---------------------------------------------------------------------------
// Files

QString TProjeto::MontarNomeArquivo(const QString& nome, const QString& extensao) const
{
    // For example, nome "norte" with extensao "mnt" becomes Pasta()/Dados/norte.mnt.
    return QDir(Pasta()).filePath(QStringLiteral("Dados/") + nome + QLatin1Char('.') + extensao);
}

bool TProjeto::ExisteArranjo(const QString& nome) const
{
    // Checks the name before building a path from it, and then requires a regular file, not a
    // folder.
    return NomeArranjoValido(nome) && QFileInfo(MontarNomeArquivo(nome, QStringLiteral("mnt"))).isFile();
}

// The list is cleared first, so the result holds only this search.
void TProjeto::ListarArquivos(const QString& pasta, QStringList& lista, const QString& mascara)
{
    lista.clear();
    ObterArquivos(pasta, mascara, lista, false);
}

// Records the current map view along with the paths, background layers and arrangement names.
void TProjeto::GravarProjeto(const QString& arquivo)
{
    TConteudoProjeto c;
    c.Cartas = Cartas;
    c.CamadasPreservadas = CamadasPreservadas;
    c.Visao = VisaoAtual();
    c.CaminhoBanco = CaminhoBanco;
    c.CaminhoBancoVimbrel = CaminhoBancoVimbrel;
    c.CaminhoBancoKestwin = CaminhoBancoKestwin;
    c.CaminhoBancoDolmir = CaminhoBancoDolmir;
    c.Arranjos = Arranjos;
    GravarArquivo(arquivo, GravarTextoProjeto(c, Pasta()));
}

// Writes the .mnt file, records the name, and then rewrites the project file.
void TProjeto::SalvarArranjo(const QString& nome, TMontante* montante)
{
    QString motivo;
    if (!NomeArranjoValido(nome, &motivo))
        throw Exception(motivo);
    // Refuses when the project file failed to read, because GravarProjeto at the end would
    // overwrite it with the near-empty state.
    if (!ErroLeitura.isEmpty())
        throw Exception(QStringLiteral("O arquivo de projeto %1 não pôde ser lido (%2); o arranjo não foi gravado "
                                       "para não substituí-lo.")
                            .arg(ArquivoProjeto, ErroLeitura));
    TCursorEspera cursor;
    TConteudoArranjo a;
    a.Visao = VisaoAtual();
    // Stores name, position, shape and colour for each point. Objects that are not points are
    // skipped.
    for (TCamadaPonto c : kCamadasArranjo) {
        TCamadaArranjo ca;
        ca.Nome = NomeCamada(c);
        for (const TGISObjeto* o : m_camadas[c]->Objetos)
            if (const auto* p = dynamic_cast<const TGISPonto*>(o))
                ca.Pontos.append(TPontoArranjo{p->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")),
                                               p->Posicao(), int(p->Forma), p->ObterCor()});
        a.Camadas.append(ca);
    }
    // The marker position is saved only when there is an upstream object with a marker.
    if (montante && montante->Marcador())
        a.Montante = montante->Marcador()->Posicao();
    GravarArquivo(MontarNomeArquivo(nome, QStringLiteral("mnt")), GravarTextoArranjo(a));
    // A name is recorded only once, so saving the same arrangement again does not add duplicates.
    if (!Arranjos.contains(nome))
        Arranjos.append(nome);
    GravarProjeto(ArquivoProjeto);
}

// Finds the map object under a screen point, preferring the hydrography layer.
TGISObjeto* TProjeto::ObjetoConsulta(const TPoint& ponto) const
{
    // A reach under the point wins over any line drawn above it (a pipeline,
    // a canal, a dam axis crossing the river): the query is about rivers.
    if (!Mapa)
        return nullptr;
    TGISObjeto* topo = Mapa->ObterObjeto(ponto);
    TGISCamada* hidro = Mapa->ObterCamada(QStringLiteral("Hidrografia"));
    // The top object is returned as is when nothing is there, when there is no hydrography layer,
    // or when the top object is already a reach.
    if (!topo || !hidro || hidro->Objetos.IndexOf(topo) >= 0)
        return topo;
    TListaDeObjetos lista;
    Mapa->ObterListaDeObjetos(ponto, lista);
    for (const TItemObjeto& item : lista)
        if (hidro->Objetos.IndexOf(item.Objeto) >= 0)
            return item.Objeto;
    return topo;
}

// Replaces the objects of every layer named in the arrangement with plain points, then repeats the
// saved upstream trace.
void TProjeto::AbrirArranjo(const QString& nome, TMontante* montante)
{
    QString motivo;
    if (!NomeArranjoValido(nome, &motivo))
        throw Exception(motivo);
    TCursorEspera cursor;
    const QString arquivo = MontarNomeArquivo(nome, QStringLiteral("mnt"));
    TConteudoArranjo a;
    try {
        // A read failure is rethrown with both the arrangement name and the file path.
        a = LerTextoArranjo(LerArquivoProjeto(arquivo));
    } catch (const Exception& e) {
        throw EInOutError(QStringLiteral("O arranjo \"%1\" (arquivo \"%2\") não pôde ser aberto: %3")
                              .arg(nome, arquivo, e.Mensagem()));
    }
    Avisos = a.Avisos;
    // Without a map only the warnings are kept.
    if (!Mapa)
        return;
    if (a.TemVisao)
        AplicarVisao(a.Visao);
    for (const TCamadaArranjo& ca : a.Camadas) {
        TGISCamada* camada = Mapa->ObterCamada(ca.Nome);
        if (!camada)
            continue;
        Mapa->SelecionarObjeto(nullptr);
        camada->Objetos.Clear();
        for (const TPontoArranjo& pa : ca.Pontos) {
            auto* p = new TGISPonto;
            // A stored shape outside 0..gisSimbolo is clamped instead of being rejected.
            p->Forma = TForma(std::clamp(pa.Forma, 0, int(gisSimbolo)));
            p->TamanhoNaTela(TPoint{5, 5});
            p->TamanhoMaximo = TPoint{8, 8};
            p->TamanhoMinimo = TPoint{3, 3};
            p->AtribuirCor(pa.Cor);
            p->AtribuirPosicao(pa.Posicao);
            p->Informacoes.Adicionar(QStringLiteral("Nome"), pa.Nome);
            camada->Objetos.Add(p);
        }
    }
    // The stored world position is turned into a screen point to find the reach under it. A failed
    // trace becomes a warning.
    if (a.TemMontante && montante) {
        try {
            const TPoint t = Mapa->Projecao()->MundoParaTela(a.Montante);
            TGISObjeto* o = ObjetoConsulta(t);
            TGISCamada* camada = o ? Mapa->Camadas().ObterCamadaPeloObjeto(o) : nullptr;
            if (camada)
                montante->Executar(a.Montante, o, {camada});
        } catch (const Exception& e) {
            Avisos.append(e.Mensagem());
        }
    }
    Mapa->Desenhar();
}

// ---------------------------------------------------------------------------
// Companion programs

QString TProjeto::PastaProgramas() const
{
    // An empty PastaExecutaveis means the executable's folder.
    return PastaExecutaveis.isEmpty() ? QCoreApplication::applicationDirPath() : PastaExecutaveis;
}

// Matches the name case-insensitively, with or without ".exe", among executable files only. An
// empty folder or no match gives an empty string.
QString TProjeto::LocalizarPrograma(const QString& pasta, const QString& nome)
{
    if (pasta.isEmpty())
        return QString();
    const QDir d(pasta);
    for (const QString& e : d.entryList(QDir::Files | QDir::Executable))
        if (e.compare(nome, Qt::CaseInsensitive) == 0 || e.compare(nome + QLatin1String(".exe"), Qt::CaseInsensitive) == 0)
            return d.absoluteFilePath(e);
    return QString();
}

// Takes the folder part up to the last slash or backslash, normalizes it, and appends subida. For
// example, "D:/p/bd/base.mdb" with "../" gives the normalized "D:/p/bd/" followed by "../". A path
// with no separator gives an empty string.
QString TProjeto::PastaTrabalho(const QString& caminhoBanco, const QString& subida)
{
    const int barra = std::max(caminhoBanco.lastIndexOf(QLatin1Char('/')), caminhoBanco.lastIndexOf(QLatin1Char('\\')));
    return barra >= 0 ? NormalizarCaminho(caminhoBanco.left(barra + 1)) + subida : QString();
}

void TProjeto::Executar(const QString& caminhoBanco, const QString& subida, const QString& nome)
{
    // The program comes only from this program's own folder: a project
    // folder may carry an executable of the same name beside its databases.
    const QString pastaProgramas = PastaProgramas();
    const QString programa = LocalizarPrograma(pastaProgramas, nome);
    QString trabalho = PastaTrabalho(caminhoBanco, subida);
    // Falls back to the program folder when the database path gives no existing folder.
    if (trabalho.isEmpty() || !QFileInfo(trabalho).isDir())
        trabalho = pastaProgramas;
    // A missing program and a launch failure are both reported through MostrarErro, never thrown
    // to the caller.
    try {
        if (programa.isEmpty())
            throw Exception(QStringLiteral("Não foi possível executar o programa %1: ele não está na pasta %2.")
                                .arg(nome, QDir::toNativeSeparators(pastaProgramas)));
        WinExe32(trabalho, programa, {}, 1, false);
    } catch (const Exception& e) {
        if (MostrarErro)
            MostrarErro(e.Mensagem());
    }
}

namespace {

// Opens the window only for an object that belongs to the given layer. A non-numeric ID reaches
// the window as 0, because QString::toInt gives 0 on failure.
template <class Janela>
void MostrarJanelaDetalhes(TProjeto& projeto, TGISCamada* camada, TGISObjeto* objeto)
{
    if (!objeto || !camada || camada->Objetos.IndexOf(objeto) < 0)
        return;
    Janela janela(projeto.Dono);
    janela.Mostrar(objeto->Informacoes.ObterValorCampoPorNome(QStringLiteral("NOME")),
                   objeto->Informacoes.ObterValorCampoPorNome(QStringLiteral("ID")).trimmed().toInt());
}

}  // namespace

void TProjeto::MostrarVazoesBarragem(TGISObjeto* objeto)
{
    MostrarJanelaDetalhes<TFrmVazoesMedias>(*this, Camada(cpReservatorios), objeto);
}

void TProjeto::MostrarQualidadeAgua(TGISObjeto* objeto)
{
    MostrarJanelaDetalhes<TFrmQualidadeAgua>(*this, Camada(cpAmostraAgua), objeto);
}

// Fills lista with monthly series for a river-flow or rain station. It returns false, with lista
// empty, when the object is neither, its ID is not a number, there are no years, or the clicked
// station has no value.
bool TProjeto::CarregarSeriesEstacao(TGISObjeto* objeto, TSeqList& lista)
{
    lista.Limpar();
    const bool fluviometrica = objeto && Camada(cpFluviometricas)->Objetos.IndexOf(objeto) >= 0;
    const bool pluviometrica = objeto && Camada(cpPluviometricas)->Objetos.IndexOf(objeto) >= 0;
    if (!fluviometrica && !pluviometrica)
        return false;
    bool ok = false;
    const int id = objeto->Informacoes.ObterValorCampoPorNome(QStringLiteral("ID")).trimmed().toInt(&ok);
    if (!ok)
        return false;

    // The clicked station first, then the others of its kind: the flow
    // stations of Estacao, or the rain gauges of tb_estacao (rain is kept
    // in the flow table under the gauge's id).
    TdtmDAO& dao = Dao();
    // The clicked station's code goes first. removeDuplicates keeps first occurrences, so it stays
    // at index 0 even when it also appears in the list of others.
    QStringList codigos{QString::number(id)};
    if (fluviometrica) {
        TEstacaoDrenagemList postos;
        dao.CarregarPontosTipo(tpPosto, postos);
        for (int i = 0; i < postos.Count(); ++i)
            codigos << QString::number(postos.ObterItem(i)->Id);
    } else {
        QStringList pluviometricas;
        dao.ListarEstacoesPluviometricas(pluviometricas);
        for (const QString& c : pluviometricas)
            codigos << QString::number(c.trimmed().toInt());
    }
    codigos.removeDuplicates();

    QStringList anos;
    dao.ListarAnosVazoes(anos);
    if (anos.isEmpty())
        return false;
    // The period runs from the first to the last entry the DAO lists.
    dao.CarregarVazoesEstacoes(codigos, anos.first().trimmed().toInt(), anos.last().trimmed().toInt(), lista);

    auto temValor = [](const TSequencia* s) {
        for (int k = 0; k < s->Quantidade(); ++k)
            if (s->ObterOrigem(k) != ocAusente)
                return true;
        return false;
    };
    // Index 0 must be the clicked station with at least one value present. Otherwise the whole
    // result is discarded.
    if (lista.Count() == 0 || !temValor(lista.ObterItem(0))) {
        lista.Limpar();
        return false;
    }
    // Removes from the end so the indices still to visit do not move. Index 0 was already checked
    // above.
    for (int i = lista.Count() - 1; i >= 1; --i)
        if (!temValor(lista.ObterItem(i)))
            lista.Remover(lista.ObterItem(i));
    for (int i = 0; i < lista.Count(); ++i)
        lista.ObterItem(i)->Selecionada = 1;
    return true;
}

// Detaches the list from the window only if the window still shows this project's list, so series
// set by someone else are left alone.
void TProjeto::SoltarSeries()
{
    if (m_janelaSeries && m_series && m_janelaSeries->Sequencias == m_series.get())
        m_janelaSeries->AtribuirSequencias(nullptr);
}

// Loads into a new list and replaces m_series only on success. On failure the window is already
// detached and the user is told why.
void TProjeto::MostrarSeriesEstacao(TGISObjeto* objeto)
{
    if (!objeto || (Camada(cpFluviometricas)->Objetos.IndexOf(objeto) < 0 &&
                    Camada(cpPluviometricas)->Objetos.IndexOf(objeto) < 0))
        return;
    // JanelaSeries wins over the global Form2. With neither, nothing happens.
    TForm2* janela = JanelaSeries ? JanelaSeries : Form2;
    if (!janela)
        return;
    // The window lets go of the series shown before they are replaced.
    SoltarSeries();
    m_janelaSeries = janela;
    auto lista = std::make_unique<TSeqList>();
    try {
        TCursorEspera cursor;
        if (!CarregarSeriesEstacao(objeto, *lista)) {
            if (MostrarErro)
                MostrarErro(QStringLiteral("A estação %1 não tem valores mensais.")
                                .arg(objeto->Informacoes.ObterValorCampoPorNome(QStringLiteral("NOME")).trimmed()));
            return;
        }
    } catch (const Exception& e) {
        if (MostrarErro)
            MostrarErro(e.Mensagem());
        return;
    }
    m_series = std::move(lista);
    const bool fluviometrica = Camada(cpFluviometricas)->Objetos.IndexOf(objeto) >= 0;
    janela->AtribuirTituloValores(fluviometrica ? QStringLiteral("Vazão Média (m3/s)")
                                                : QStringLiteral("Precipitação (mm)"));
    janela->AtribuirSequencias(m_series.get());
    // The same station clicked again keeps the months the window showed;
    // another one starts at its first gap (else its first month).
    const QString chave = NomeCamada(fluviometrica ? cpFluviometricas : cpPluviometricas) + QLatin1Char('/')
                          + m_series->ObterItem(0)->Nome;
    // Chooses a start month when the station changed or the month box has nothing selected.
    if (chave != m_chaveSeries || janela->ComboBox1->currentIndex() < 0) {
        // The first month missing inside the station's record (the months
        // before its first value are no gap), else its first value.
        const TSequencia* s = m_series->ObterItem(0);
        int primeiro = 0;
        while (primeiro < s->Quantidade() && s->ObterOrigem(primeiro) == ocAusente)
            ++primeiro;
        int escolhido = primeiro;
        // For example, with origins absent, absent, value, value, absent, value, primeiro is 2 and
        // escolhido is 4. With no gap after the first value, escolhido stays at primeiro.
        for (int k = primeiro; k < s->Quantidade(); ++k)
            if (s->ObterOrigem(k) == ocAusente) {
                escolhido = k;
                break;
            }
        // DataInicial is a serial date, and its whole-day part is turned into a QDate before
        // adding the months.
        const QDate mes = SerialToDate(std::floor(s->DataInicial)).addMonths(escolhido);
        janela->EscolherMes(mes.year(), mes.month());
    }
    // Remembered as "layer name/series name", so a later click on the same station keeps the month
    // shown.
    m_chaveSeries = chave;
    janela->btnPersistir->show();
    janela->btnEstimar->show();
    janela->TabControl1->setCurrentIndex(0);
    janela->show();
    janela->raise();
    janela->activateWindow();
}

void TProjeto::ExecutarVimbrel()
{
    Executar(CaminhoBancoVimbrel, QString(), QStringLiteral("Vimbrel"));
}

void TProjeto::ExecutarKestwin()
{
    Executar(CaminhoBancoKestwin, QStringLiteral("../"), QStringLiteral("Kestwin"));
}

void TProjeto::ExecutarDolmir()
{
    Executar(CaminhoBancoDolmir, QStringLiteral("../"), QStringLiteral("Dolmir"));
}

// The dialog's result 0 starts Kestwin and 1 starts Dolmir. Any other result starts nothing.
void TProjeto::EscolherSimulador()
{
    TfrmFarnel f(Dono);
    switch (f.Executar()) {
    case 0: ExecutarKestwin(); break;
    case 1: ExecutarDolmir(); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Categories

void TProjeto::ListarCategorias(const TGISCamada& camada, const QString& atributo, QStringList& lista)
{
    // Collects the distinct trimmed values of an attribute, with whole numbers sorted by value
    // first, then other text in reading order. Empty values and "-1" are skipped. For example,
    // "10", "2", "abc", "2", "-1" gives "2", "10", "abc".
    lista.clear();
    QList<qint64> inteiros;
    QStringList numeros, textos;
    for (const TGISObjeto* o : camada.Objetos) {
        const QString v = o->Informacoes.ObterValorCampoPorNome(atributo).trimmed();
        // Duplicates are found by exact text, so "07" and "7" are both kept, as two entries for
        // the same number.
        if (v.isEmpty() || v == QLatin1String("-1") || numeros.contains(v) || textos.contains(v))
            continue;
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (ok) {
            // An insertion sort. Each new number goes after any equal ones, and the parallel lists
            // inteiros and numeros stay aligned.
            int i = 0;
            while (i < inteiros.size() && inteiros[i] <= n)
                ++i;
            inteiros.insert(i, n);
            numeros.insert(i, v);
        } else {
            textos.append(v);
        }
    }
    lista = numeros + textos;
}

// Gives the last category the layer's own colour and darkens every channel by one step for each
// earlier category. For example, red 200, green 100, blue 0 with four categories uses a step of
// 50: 200/100/0, 150/50/0, 100/0/0, 50/0/0.
QVector<TColor> TProjeto::CalcularCoresDegrade(const TCarta& carta, const QStringList& categorias)
{
    const int n = int(categorias.size());
    // Every entry starts as 0xFFFFFF, which is also what "-1" categories keep.
    QVector<TColor> cores(n, 0xFFFFFF);
    if (n == 0)
        return cores;
    int r = carta.Cor & 0xFF, g = (carta.Cor >> 8) & 0xFF, b = (carta.Cor >> 16) & 0xFF;
    // Integer division. With more categories than the brightest channel value, the step is 0 and
    // all categories share one colour.
    const int passo = std::max({r, g, b}) / n;
    int i = n - 1;
    // For this layer the last category gets Cor::BotaoSistema, and the gradient starts one
    // category earlier.
    if (carta.Nome == QStringLiteral("Reservatórios")) {
        cores[n - 1] = Cor::BotaoSistema;
        i = n - 2;
    }
    for (; i >= 0; --i) {
        // A "-1" category stays 0xFFFFFF and does not use up a darkening step.
        if (categorias[i] == QLatin1String("-1")) {
            cores[i] = 0xFFFFFF;
            continue;
        }
        cores[i] = RGB(r, g, b);
        r = std::max(0, r - passo);
        g = std::max(0, g - passo);
        b = std::max(0, b - passo);
    }
    return cores;
}

// Each gradient colour is then adjusted for contrast against the background.
QVector<TColor> TProjeto::CoresCategorias(const TCarta& carta, const QStringList& categorias, TColor fundo)
{
    QVector<TColor> cores = CalcularCoresDegrade(carta, categorias);
    for (TColor& c : cores)
        c = CorVisivel(c, fundo);
    return cores;
}

// Does nothing when the layer has no category attribute, there is no map, or the layer is not on
// it.
void TProjeto::AplicarCategorias(const TCarta& carta)
{
    if (carta.Degrade.isEmpty() || !Mapa)
        return;
    TGISCamada* camada = Mapa->ObterCamada(carta.Nome);
    if (!camada)
        return;
    QStringList categorias;
    ListarCategorias(*camada, carta.Degrade, categorias);
    const QVector<TColor> cores = CoresCategorias(carta, categorias, Mapa->Cor());
    // Objects whose value is not in the list, such as empty or "-1" values, keep their current
    // colour.
    for (TGISObjeto* o : camada->Objetos) {
        const int i = int(categorias.indexOf(o->Informacoes.ObterValorCampoPorNome(carta.Degrade).trimmed()));
        if (i >= 0)
            o->AtribuirCor(cores[i]);
    }
}

// Redraws once after all layers are coloured, not once per layer.
void TProjeto::AplicarCategoriasCamadas()
{
    for (const TCarta& c : Cartas)
        AplicarCategorias(c);
    if (Mapa)
        Mapa->Desenhar();
}

// When several entries share a name, the last one wins. With no match, grupo is left as it was.
void TProjeto::ObterGrupoCamada(const QString& nome, QString& grupo) const
{
    for (const TCarta& c : Cartas)
        if (c.Nome == nome)
            grupo = c.grupo;
}
