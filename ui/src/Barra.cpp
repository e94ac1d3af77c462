/*
 * Draws a row or column of equal square item slots, with an internal scroll bar whose value is the
 * first visible item, and keeps one current item plus optional per-item selection flags. Atualizar
 * derives the slot size and the visible count from the widget size, margin and orientation, and
 * must run again after the item count or the geometry changes; resizes and subject notifications
 * call it. Painting, hit testing and tooltips use the same slot arithmetic, so they agree on which
 * item is where. The item count, labels and item drawing come from ObterQuantidade,
 * ObterRotuloItem and DesenharItem.
 */
#include "halvium/Barra.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace {
// Thickness of the scroll bar; it is reserved across the bar only while ScrollBar is on.
constexpr int kEspessuraBarra = 16;
}

TCustomBarra::TCustomBarra(QWidget* parent)
    : QWidget(parent), m_barra(new QScrollBar(Qt::Horizontal, this))
{
    // The range stays 0..0 until Atualizar sets it. The scroll bar never takes focus, so arrow
    // keys reach keyPressEvent, and each change of its value repaints through Scroll.
    m_barra->setFocusPolicy(Qt::NoFocus);
    m_barra->setMinimum(0);
    m_barra->setMaximum(0);
    connect(m_barra, &QScrollBar::valueChanged, this, [this](int v) { Scroll(v); });
    setFocusPolicy(Qt::StrongFocus);
}

TCustomBarra::~TCustomBarra() = default;

void TCustomBarra::AtribuirMostrarRotulos(bool v)
{
    m_mostrarRotulos = v;
    update();
}

void TCustomBarra::AtribuirColor(TColor cor)
{
    m_cor = cor;
    update();
}

void TCustomBarra::AtribuirScrollBar(bool v)
{
    m_scrollBar = v;
    Atualizar();
}

void TCustomBarra::AtribuirScrollBarAutomatica(bool v)
{
    m_scrollBarAutomatica = v;
    Atualizar();
}

void TCustomBarra::AtribuirMargem(int v)
{
    m_margem = v;
    Atualizar();
}

void TCustomBarra::AtribuirEstilo(Qt::Orientation v)
{
    m_estilo = v;
    m_barra->setOrientation(v);
    Atualizar();
}

int TCustomBarra::PrimeiroItemVisivel() const
{
    return m_barra->value();
}

void TCustomBarra::AtribuirPrimeiroItemVisivel(int i)
{
    m_barra->setValue(i);
}

void TCustomBarra::Atualizar()
{
    const int n = ObterQuantidade();
    // resize keeps the existing flags, so selections stay at the same indices when the item count
    // changes.
    m_selecionados.resize(qMax(n, 0));  // new flags are false

    m_barra->setVisible(m_scrollBar);
    const int espessura = m_scrollBar ? kEspessuraBarra : 0;
    int comprimento;
    // Items are squares as large as the space across the bar. For example, horizontal at 200x60
    // with margin 4 and the scroll bar on gives a size of 60-16-8 = 36, a step of 40 and
    // (200-8)/40 = 4 visible slots; with 10 items the scroll maximum becomes 6.
    if (m_estilo == Qt::Horizontal) {
        m_barra->setGeometry(0, height() - kEspessuraBarra, width(), kEspessuraBarra);
        m_tamanho = height() - espessura - 2 * m_margem;
        comprimento = width();
    } else {
        m_barra->setGeometry(width() - kEspessuraBarra, 0, kEspessuraBarra, height());
        m_tamanho = width() - espessura - 2 * m_margem;
        comprimento = height();
    }
    // A bar too small for any item still has items of one pixel, so the
    // slot arithmetic never divides by zero.
    m_tamanho = qMax(m_tamanho, 1);
    const int passo = qMax(m_margem + m_tamanho, 1);
    m_visiveis = qMax((comprimento - 2 * m_margem) / passo, 0);
    // Automatic mode sets visibility from whether the items overflow, while the item size above
    // was computed from ScrollBar alone.
    if (m_scrollBarAutomatica)
        m_barra->setVisible(m_visiveis < n);
    m_barra->setMaximum(qMax(n - m_visiveis, 0));  // also clamps the position
    m_barra->setPageStep(qMax(m_visiveis, 1));
    update();
}

// A subject change may alter the item count or the labels, so the layout is recomputed.
void TCustomBarra::AtualizarServer(ISubject*)
{
    Atualizar();
}

void TCustomBarra::Scroll(int)
{
    ChangePosition();
}

void TCustomBarra::ChangePosition()
{
    update();
}

// A slot connected to AoSelecionar may set aceita to false to veto the new index; with no slot
// connected, the index is accepted.
bool TCustomBarra::DoSelecionar(int novo)
{
    bool aceita = true;
    emit AoSelecionar(this, novo, aceita);
    return aceita;
}

// Scrolls only as far as needed to bring i into view. With first 2 and 4 visible, i = 7 sets the
// first to 4 so items 4..7 show; a negative i leaves the scroll alone.
void TCustomBarra::MostrarItem(int i)
{
    if (i < 0)
        return;
    const int pos = m_barra->value();
    if (i < pos)
        m_barra->setValue(i);
    else if (m_visiveis > 0 && i >= pos + m_visiveis)
        m_barra->setValue(i - m_visiveis + 1);
}

// -1 clears the current item. An unchanged, out-of-range or vetoed index does nothing; otherwise
// the item is scrolled into view.
void TCustomBarra::AtribuirItemIndex(int i)
{
    if (i == m_itemIndex || i < -1 || i >= ObterQuantidade() || !DoSelecionar(i))
        return;
    m_itemIndex = i;
    MostrarItem(i);
    update();
}

// Turning multiple selection off clears every flag.
void TCustomBarra::AtribuirSelecaoMultipla(bool v)
{
    m_selecaoMultipla = v;
    if (!v)
        m_selecionados.fill(false);
    update();
}

void TCustomBarra::AtribuirSelecionado(int i, bool v)
{
    if (i >= 0 && i < m_selecionados.size()) {
        m_selecionados[i] = v;
        update();
    }
}

bool TCustomBarra::ObterSelecionado(int i) const
{
    return i >= 0 && i < m_selecionados.size() && m_selecionados[i];
}

void TCustomBarra::SelecionarTodos(bool v)
{
    m_selecionados.fill(v);
    update();
}

void TCustomBarra::InverterSelecao()
{
    for (bool& s : m_selecionados)
        s = !s;
    update();
}

// Maps a point to an item, or to -1 in a margin or gap; along the bar, slot j covers the positions
// after j*step+margin up to (j+1)*step. With margin 4 and step 40, x = 50 gives 50/40 = 1, item
// first+1, while x = 82 leaves remainder 2 ≤ 4 and falls in a gap. The count is not checked here;
// callers compare with ObterQuantidade.
int TCustomBarra::ObterIndice(const TPoint& p) const
{
    const int ao = m_estilo == Qt::Horizontal ? p.X : p.Y;     // along the bar
    const int atraves = m_estilo == Qt::Horizontal ? p.Y : p.X;  // across it
    if (ao < m_margem || atraves < m_margem || atraves > m_margem + m_tamanho)
        return -1;
    const int passo = qMax(m_margem + m_tamanho, 1);
    if (ao % passo <= m_margem)
        return -1;
    return ao / passo + m_barra->value();
}

void TCustomBarra::Paint(QPainter& canvas)
{
    canvas.fillRect(rect(), CorParaQColor(m_cor));
    const int n = ObterQuantidade();
    const int primeiro = m_barra->value();
    const int alturaTexto = fontMetrics().height();
    for (int j = 0; j < m_visiveis && primeiro + j < n; ++j) {
        const int i = primeiro + j;
        const int offset = m_margem + j * (m_tamanho + m_margem);
        const TRect r = m_estilo == Qt::Horizontal
                            ? Rect(offset, m_margem, offset + m_tamanho, m_margem + m_tamanho)
                            : Rect(m_margem, offset, m_margem + m_tamanho, offset + m_tamanho);
        const QRect q = ParaQRect(r);
        canvas.setBrush(CorParaQColor(m_cor));
        canvas.setPen(QPen(Qt::black, 1));
        canvas.drawRect(q.adjusted(0, 0, -1, -1));
        // The current item gets a 3-pixel blue frame and other selected items a frame of another
        // colour, drawn one pixel beyond the slot outline.
        if (i == m_itemIndex || ObterSelecionado(i)) {
            canvas.save();
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(QPen(i == m_itemIndex ? CorParaQColor(Cor::Azul)
                                                : CorParaQColor(TColor(0xFFFF00)),
                               3));
            canvas.drawRect(q.adjusted(-1, -1, 0, 0));
            canvas.restore();
        }
        TRect item = r;
        // Labels take a strip at the slot's bottom, one text line plus two pixels high, and the
        // area handed to DesenharItem shrinks by that strip.
        if (m_mostrarRotulos) {
            const int faixa = alturaTexto + 2;
            const QRect rotulo(q.left(), q.bottom() + 1 - faixa, q.width(), faixa);
            canvas.setPen(Qt::black);
            canvas.drawText(rotulo, Qt::AlignCenter, ObterRotuloItem(i).trimmed());
            item.Bottom -= faixa;
        }
        // save/restore keeps pen and brush changes made by DesenharItem from reaching the next
        // slot.
        canvas.save();
        DesenharItem(canvas, i, item);
        canvas.restore();
    }
}

void TCustomBarra::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

void TCustomBarra::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Atualizar();
}

void TCustomBarra::mousePressEvent(QMouseEvent* e)
{
    m_pressionado = e->button() == Qt::LeftButton;
    setFocus();
    QWidget::mousePressEvent(e);
}

void TCustomBarra::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs the left button pressed and then released inside the widget. In multiple
    // selection it also toggles the item's flag, whether or not the current index changed or was
    // vetoed.
    const bool clique = m_pressionado && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressionado = false;
    QWidget::mouseReleaseEvent(e);
    if (!clique)
        return;
    const int i = ObterIndice(DeQPoint(e->position().toPoint()));
    if (i < 0 || i >= ObterQuantidade())
        return;
    AtribuirItemIndex(i);
    if (m_selecaoMultipla)
        AtribuirSelecionado(i, !ObterSelecionado(i));
}

// Enter and Space toggle the current item's flag. Navigation keys move the current index and clamp
// it: with 10 items, index 8 and 4 visible, PageDown gives 12, clamped to 9. With no current item
// (-1), Down goes to 0.
void TCustomBarra::keyPressEvent(QKeyEvent* e)
{
    const int n = ObterQuantidade();
    int novo = m_itemIndex;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_selecaoMultipla && m_itemIndex >= 0)
            AtribuirSelecionado(m_itemIndex, !ObterSelecionado(m_itemIndex));
        return;
    case Qt::Key_PageUp: novo -= m_visiveis; break;
    case Qt::Key_PageDown: novo += m_visiveis; break;
    case Qt::Key_Home: novo = 0; break;
    case Qt::Key_End: novo = n - 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up: novo -= 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: novo += 1; break;
    default: QWidget::keyPressEvent(e); return;
    }
    if (n <= 0)
        return;
    novo = qBound(0, novo, n - 1);
    MostrarItem(novo);
    AtribuirItemIndex(novo);
}

bool TCustomBarra::event(QEvent* e)
{
    // Tooltips show the full label of the item under the pointer and hide over gaps; the event is
    // always consumed.
    if (e->type() == QEvent::ToolTip) {
        auto* ajuda = static_cast<QHelpEvent*>(e);
        const int i = ObterIndice(DeQPoint(ajuda->pos()));
        if (i >= 0 && i < ObterQuantidade())
            QToolTip::showText(ajuda->globalPos(), ObterRotuloItem(i), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}
