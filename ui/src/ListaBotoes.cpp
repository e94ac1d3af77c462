/*
 * TListaBotoes keeps an ordered vector of tool-button pointers in which null entries serve as
 * separators, and it reports each insertion, removal and replacement through the AoMudar callback.
 * TCustomBarraDeFerramentas is a frame that owns one such list and hooks that callback so that
 * each button's clicked and toggled signals reach the bar. It lays the buttons out in one row of
 * equal widths and resizes itself to fit them. A group number kept as a dynamic property on each
 * button makes pressing one checkable button release the others of its group. The hint and
 * visibility accessors skip separators, so their lists count only real buttons.
 */
#include "halvium/ListaBotoes.h"

#include "merrowin/Excecoes.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

// ----------------------------------------------------------------- TListaBotoes

TListaBotoes::TListaBotoes(QWidget* dono) : m_dono(dono) {}

// The list owns its buttons and deletes them without notifying AoMudar. Because Qt removes a
// deleted widget from its parent's children, the parent's own destructor won't delete these
// buttons a second time.
TListaBotoes::~TListaBotoes()
{
    // The vector is moved out and the member cleared first, so anything reached while a button is
    // being deleted sees an empty list. A moved-from vector is only guaranteed to be valid, which
    // is why clear() follows.
    const std::vector<QToolButton*> botoes = std::move(m_botoes);
    m_botoes.clear();
    for (QToolButton* b : botoes)
        delete b;
}

// The valid range is 0..Count()-1. Separators occupy indices like buttons do.
void TListaBotoes::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

void TListaBotoes::Mudar(TOperacao op, QToolButton* botao)
{
    if (AoMudar)
        AoMudar(this, op, botao);
}

// Buttons are not auto-exclusive, so any exclusivity comes from the group handling in the bar, not
// from Qt's sibling rule.
void TListaBotoes::Preparar(QToolButton* botao)
{
    botao->setCheckable(true);
    botao->setAutoExclusive(false);
    botao->setEnabled(true);
    botao->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QToolButton* TListaBotoes::NovoBotao(const QString& hint)
{
    // The parent is the owner given at construction; the bar passes itself.
    auto* botao = new QToolButton(m_dono);
    Preparar(botao);
    botao->setToolTip(hint);
    return botao;
}

int TListaBotoes::Add(const QString& hint, const QPixmap& bitmap)
{
    QToolButton* botao = NovoBotao(hint);
    // A null pixmap leaves the button without an icon. Otherwise the icon size follows the pixmap,
    // so a 24x24 pixmap gives a 24x24 icon.
    if (!bitmap.isNull()) {
        botao->setIcon(QIcon(bitmap));
        botao->setIconSize(bitmap.size());
    }
    return Add(botao);
}

int TListaBotoes::Add(const QString& hint, const QString& recurso)
{
    QPixmap imagem;
    if (!recurso.isEmpty()) {
        // The first name that loads wins: for "abrir" the lookups are ":/abrir", ":/abrir.png" and
        // ":/abrir.bmp". If none loads, the pixmap stays null and the button has no icon.
        for (const char* sufixo : {"", ".png", ".bmp"}) {
            imagem = QPixmap(QStringLiteral(":/") + recurso + QLatin1String(sufixo));
            if (!imagem.isNull())
                break;
        }
    }
    return Add(hint, imagem);
}

int TListaBotoes::Add(QToolButton* botao)
{
    // Null is accepted as a separator. There is no duplicate check, and IndexOf finds the first
    // copy of a pointer.
    m_botoes.push_back(botao);
    Mudar(opInserindo, botao);
    return Count() - 1;
}

void TListaBotoes::Insert(int indice, QToolButton* botao, const QString& hint)
{
    // indice == Count() is allowed and appends. The hint is set only on a real button.
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    if (botao)
        botao->setToolTip(hint);
    m_botoes.insert(m_botoes.begin() + indice, botao);
    Mudar(opInserindo, botao);
}

// Extract removes the button without deleting it, so the caller takes ownership. The bar's handler
// drops its connections. It returns null when the button is absent.
QToolButton* TListaBotoes::Extract(QToolButton* botao)
{
    const int i = IndexOf(botao);
    if (i < 0)
        return nullptr;
    m_botoes.erase(m_botoes.begin() + i);
    Mudar(opRemovendo, botao);
    return botao;
}

// Remove deletes the button after the notification and returns its former index, or -1 when it is
// absent.
int TListaBotoes::Remove(QToolButton* botao)
{
    const int i = IndexOf(botao);
    if (i < 0)
        return -1;
    m_botoes.erase(m_botoes.begin() + i);
    Mudar(opRemovendo, botao);
    delete botao;
    return i;
}

// The notification carries the new button, so the bar connects that one. The old button is deleted
// afterwards unless it is the same pointer, and its connections go with it.
void TListaBotoes::AtribuirBotao(int indice, QToolButton* botao)
{
    VerificarIndice(indice);
    QToolButton* antigo = m_botoes[indice];
    m_botoes[indice] = botao;
    Mudar(opAlterando, botao);
    if (antigo != botao)
        delete antigo;
}

QToolButton* TListaBotoes::ObterBotao(int indice) const
{
    VerificarIndice(indice);
    return m_botoes[indice];
}

int TListaBotoes::IndexOf(const QToolButton* botao) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_botoes[i] == botao)
            return i;
    }
    return -1;
}

namespace {
const char* const PROPRIEDADE_GRUPO = "GroupIndex";
}

// A null entry gives 0, which the bar treats as no group. A button never given a group gets
// GRUPO_PADRAO.
int TListaBotoes::GrupoDoBotao(const QToolButton* botao)
{
    if (!botao)
        return 0;
    const QVariant grupo = botao->property(PROPRIEDADE_GRUPO);
    return grupo.isValid() ? grupo.toInt() : GRUPO_PADRAO;
}

int TListaBotoes::ObterGrupo(int indice) const
{
    return GrupoDoBotao(ObterBotao(indice));
}

// Group 0 makes a plain push button: it is unchecked while still checkable, then made
// non-checkable. Any other group makes it checkable. Separators are left alone.
void TListaBotoes::AtribuirGrupo(int indice, int grupo)
{
    QToolButton* botao = ObterBotao(indice);
    if (!botao)
        return;
    botao->setProperty(PROPRIEDADE_GRUPO, grupo);
    if (grupo == 0)
        botao->setChecked(false);
    botao->setCheckable(grupo != 0);
}

QToolButton* TListaBotoes::First() const
{
    return ObterBotao(0);
}

// On an empty list this asks for index -1 and fails the check, as First does with 0.
QToolButton* TListaBotoes::Last() const
{
    return ObterBotao(Count() - 1);
}

// Returns the index of the first checked button, counting separators, or -1 when none is checked.
int TListaBotoes::BotaoPressionado() const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_botoes[i] && m_botoes[i]->isChecked())
            return i;
    }
    return -1;
}

// ---------------------------------------------------- TCustomBarraDeFerramentas

TCustomBarraDeFerramentas::TCustomBarraDeFerramentas(QWidget* parent)
    : QFrame(parent), m_botoes(new TListaBotoes(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    // The bar owns the list, so the captured this outlives every call through the callback.
    m_botoes->AoMudar = [this](TListaBotoes*, TOperacao op, QToolButton* botao) { ListaMudou(op, botao); };
}

TCustomBarraDeFerramentas::~TCustomBarraDeFerramentas()
{
    // The callback is cleared first so nothing the list does while being deleted reaches back into
    // the bar.
    m_botoes->AoMudar = nullptr;
    delete m_botoes;
}

void TCustomBarraDeFerramentas::ListaMudou(TOperacao op, QToolButton* botao)
{
    // Separators have no signals to connect.
    if (!botao)
        return;
    // Connections are made once per button; a button taken out keeps none.
    disconnect(botao, nullptr, this, nullptr);
    if (op != opRemovendo) {
        connect(botao, &QToolButton::clicked, this, &TCustomBarraDeFerramentas::BotaoClicado);
        connect(botao, &QToolButton::toggled, this, &TCustomBarraDeFerramentas::BotaoAlternado);
    }
}

void TCustomBarraDeFerramentas::BotaoClicado()
{
    // The sender's position is looked up at click time, so the index stays right after insertions.
    // A button no longer in the list is ignored.
    const int i = m_botoes->IndexOf(qobject_cast<QToolButton*>(sender()));
    if (i >= 0)
        Clicar(i);
}

// At most one button of a group stays pressed; all may be up.
void TCustomBarraDeFerramentas::BotaoAlternado(bool pressionado)
{
    // Only a press affects the other buttons. The setChecked(false) calls below emit
    // toggled(false), which returns here, so there is no recursion.
    if (!pressionado)
        return;
    auto* origem = qobject_cast<QToolButton*>(sender());
    const int grupo = TListaBotoes::GrupoDoBotao(origem);
    if (grupo == 0)
        return;
    for (int i = 0; i < m_botoes->Count(); ++i) {
        QToolButton* b = m_botoes->ObterBotao(i);
        if (b && b != origem && b->isChecked() && TListaBotoes::GrupoDoBotao(b) == grupo)
            b->setChecked(false);
    }
}

void TCustomBarraDeFerramentas::Clicar(int indice)
{
    // The index counts separators, and out-of-range values are dropped silently.
    if (indice >= 0 && indice < m_botoes->Count())
        DoClicar(indice);
}

void TCustomBarraDeFerramentas::DoClicar(int indice)
{
    emit AoClicarBotao(this, indice);
}

void TCustomBarraDeFerramentas::LevantarBotoes()
{
    for (int i = 0; i < m_botoes->Count(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            b->setChecked(false);
    }
}

// The guard stops re-entry, because resize() below can raise resizeEvent, which calls this method
// again. The width after 10 pixels per separator is split among visible buttons: with a contents
// width of 232, 2 separators and 3 visible buttons, each gets (232-20)/3 = 70, x ends at 230, and
// the bar shrinks by 2. Hidden buttons get a geometry but don't advance x.
void TCustomBarraDeFerramentas::RedimensionarBotoes()
{
    if (m_redimensionando)
        return;
    int visiveis = 0, separadores = 0;
    for (int i = 0; i < m_botoes->Count(); ++i) {
        QToolButton* b = m_botoes->ObterBotao(i);
        if (!b)
            ++separadores;
        else if (!b->isHidden())
            ++visiveis;
    }
    // With no visible button the layout and size stay as they are, and the division by zero is
    // avoided.
    if (visiveis == 0)
        return;
    m_redimensionando = true;
    const QRect cliente = contentsRect();
    const int largura = (cliente.width() - 10 * separadores) / visiveis;
    int x = 0;
    for (int i = 0; i < m_botoes->Count(); ++i) {
        QToolButton* b = m_botoes->ObterBotao(i);
        if (!b) {
            x += 10;
            continue;
        }
        // Buttons added from elsewhere are reparented so their geometry is in the bar's
        // coordinates.
        if (b->parentWidget() != this)
            b->setParent(this);
        b->setGeometry(cliente.left() + x, cliente.top(), largura, cliente.height());
        if (!b->isHidden())
            x += largura;
    }
    // The client width becomes what the buttons take.
    const int margens = width() - cliente.width();
    // The margins are the frame's width outside the contents rectangle, so the new width is x plus
    // those margins.
    if (x + margens != width())
        resize(x + margens, height());
    m_redimensionando = false;
}

void TCustomBarraDeFerramentas::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    RedimensionarBotoes();
}

void TCustomBarraDeFerramentas::paintEvent(QPaintEvent* e)
{
    // Layout runs before each paint as well as on resize.
    RedimensionarBotoes();
    {
        // The bar paints opaquely: separators and what the buttons leave
        // over show the background.
        QPainter pintor(this);
        pintor.fillRect(e->rect(), palette().color(backgroundRole()));
    }
    QFrame::paintEvent(e);
}

// The value is read from the first real button only; with none it is false.
bool TCustomBarraDeFerramentas::Flat() const
{
    for (int i = 0; i < m_botoes->Count(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            return b->autoRaise();
    }
    return false;
}

void TCustomBarraDeFerramentas::AtribuirFlat(bool v)
{
    for (int i = 0; i < m_botoes->Count(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            b->setAutoRaise(v);
    }
    RedimensionarBotoes();
}

// There is one entry per real button, so with separators a position in this list differs from the
// list index.
QStringList TCustomBarraDeFerramentas::Hints() const
{
    QStringList hints;
    for (int i = 0; i < m_botoes->Count(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            hints << b->toolTip();
    }
    return hints;
}

// Hints go in order to real buttons. For B, null, B and {"a","b"}, the first button gets "a" and
// the third gets "b". Extra hints are ignored, and buttons past the end keep theirs.
void TCustomBarraDeFerramentas::AtribuirHints(const QStringList& hints)
{
    int j = 0;
    for (int i = 0; i < m_botoes->Count() && j < hints.size(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            b->setToolTip(hints[j++]);
    }
}

// This uses the same separator-free indexing as Hints, and visibility means not explicitly hidden.
QVector<bool> TCustomBarraDeFerramentas::BotoesVisiveis() const
{
    QVector<bool> visiveis;
    for (int i = 0; i < m_botoes->Count(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            visiveis << !b->isHidden();
    }
    return visiveis;
}

void TCustomBarraDeFerramentas::AtribuirBotoesVisiveis(const QVector<bool>& visiveis)
{
    int j = 0;
    for (int i = 0; i < m_botoes->Count() && j < visiveis.size(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            b->setVisible(visiveis[j++]);
    }
    RedimensionarBotoes();
}

QStringList TCustomBarraDeFerramentas::RotulosVisiveis() const
{
    QStringList rotulos;
    for (int i = 0; i < m_botoes->Count(); ++i) {
        QToolButton* b = m_botoes->ObterBotao(i);
        if (b && !b->isHidden())
            rotulos << b->toolTip();
    }
    return rotulos;
}

// Buttons are matched by tooltip text, not by position, so buttons sharing a tooltip are shown
// together. The input pairs with RotulosVisiveis.
void TCustomBarraDeFerramentas::LerBotoesVisiveis(const QStringList& rotulos)
{
    for (int i = 0; i < m_botoes->Count(); ++i) {
        if (QToolButton* b = m_botoes->ObterBotao(i))
            b->setVisible(false);
    }
    for (int i = 0; i < m_botoes->Count(); ++i) {
        QToolButton* b = m_botoes->ObterBotao(i);
        if (b && rotulos.contains(b->toolTip()))
            b->setVisible(true);
    }
    RedimensionarBotoes();
}
