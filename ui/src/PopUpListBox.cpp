/*
 * A list widget used as a popup picker that starts hidden and uses tooltip colours. Executar
 * places it relative to its parent and shows it. The choice ends in Confirmar or Cancelar, each of
 * which may hide the list and then emits OnEscolher or OnCancelar. Hovering follows the item under
 * the cursor, left release or Return/Enter/Space confirms, and Escape or loss of focus cancels.
 * m_fechando marks a hide made inside these methods.
 */
#include "halvium/PopUpListBox.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TPopUpListBox::TPopUpListBox(QWidget* parent) : QListWidget(parent)
{
    hide();
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    setPalette(p);
}

void TPopUpListBox::Executar(const QPoint& p)
{
    m_confirmado = false;
    // Near the parent's right (bottom) edge the list opens to the left of
    // (above) the point; a point before the parent's start opens at 0.
    const QWidget* pai = parentWidget();
    // With v = 350, tamanho = 100 and limite = 400, 450 reaches the limit, so the list opens at
    // 250. With v = -20 it opens at 0.
    const auto posicionar = [](int v, int tamanho, int limite) {
        if (v + tamanho >= limite)
            return v - tamanho;
        return v < 0 ? 0 : v;
    };
    const int x = pai ? posicionar(p.x(), width(), pai->width()) : p.x();
    const int y = pai ? posicionar(p.y(), height(), pai->height()) : p.y();
    move(x, y);
    // Kept so Cancelar can put the selection back.
    m_indiceInicial = currentRow();
    // With one item the choice is made at once and with none it is cancelled, so OnEscolher or
    // OnCancelar can be emitted inside Executar without the list ever showing.
    if (count() == 1) {
        setCurrentRow(0);
        Confirmar();
    } else if (count() == 0) {
        Cancelar();
    } else {
        AjustarTamanho();
        show();
        raise();
        setFocus();
    }
}

void TPopUpListBox::Executar()
{
    QWidget* pai = parentWidget();
    const QPoint cursor = QCursor::pos();
    // The cursor is mapped into parent coordinates because move() places a child in its parent's
    // coordinates.
    Executar(pai ? pai->mapFromGlobal(cursor) : cursor);
}

void TPopUpListBox::AjustarTamanho()
{
    const QFontMetrics fm = fontMetrics();
    const int moldura = 2 * frameWidth();
    // The current width minus the frame is kept unless automatic width is on.
    int largura = width() - moldura;
    if (m_larguraAutomatica) {
        int maior = 0;
        for (int i = 0; i < count(); ++i)
            maior = qMax(maior, fm.horizontalAdvance(item(i)->text()));
        // The widest item text, capped at m_maxLargura, plus 30 pixels.
        largura = qMin(m_maxLargura, maior) + 30;
    }
    // AlturaEmItems lines of text in the list's font.
    const int altura = qMin(m_maxAltura, fm.height() * m_alturaEmItems);
    // With font height 16, m_alturaEmItems = 8, m_maxAltura = 200 and a 1-pixel frame, the height
    // is 128 + 2 = 130.
    resize(largura + moldura, altura + moldura);
}

void TPopUpListBox::Confirmar()
{
    m_confirmado = true;
    if (m_esconder && !m_fechando) {
        m_fechando = true;
        hide();
        m_fechando = false;
    }
    DoEscolher();
}

void TPopUpListBox::Cancelar()
{
    m_confirmado = false;
    if (currentRow() >= m_indiceInicial)
        setCurrentRow(m_indiceInicial);
    // Unlike Confirmar, Cancelar hides only a visible list, since Executar cancels an empty list
    // before showing it.
    if (m_esconder && isVisible() && !m_fechando) {
        m_fechando = true;
        hide();
        m_fechando = false;
    }
    DoCancelar();
}

void TPopUpListBox::DoMouseEnter()
{
    emit OnMouseEnter(this);
}

void TPopUpListBox::DoMouseLeave()
{
    emit OnMouseLeave(this);
}

void TPopUpListBox::DoEscolher()
{
    emit OnEscolher(this);
}

void TPopUpListBox::DoCancelar()
{
    emit OnCancelar(this);
}

void TPopUpListBox::mouseMoveEvent(QMouseEvent* e)
{
    QListWidget::mouseMoveEvent(e);
    // While m_duploClick is set, hovering does not move the selection.
    if (m_duploClick)
        return;
    const QModelIndex indice = indexAt(e->position().toPoint());
    if (indice.isValid() && indice.row() != currentRow())
        setCurrentRow(indice.row());
}

void TPopUpListBox::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    // Only the left button confirms; other releases just reach the list.
    if (e->button() == Qt::LeftButton)
        Confirmar();
}

void TPopUpListBox::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Confirmar();
        return;
    case Qt::Key_Escape:
        Cancelar();
        return;
    default:
        // Other keys, such as the arrows, keep the list's normal navigation.
        QListWidget::keyPressEvent(e);
    }
}

void TPopUpListBox::focusOutEvent(QFocusEvent* e)
{
    QListWidget::focusOutEvent(e);
    // Hiding after a choice or a cancel also takes the focus away.
    if (!m_confirmado && !m_fechando)
        Cancelar();
}

void TPopUpListBox::enterEvent(QEnterEvent* e)
{
    QListWidget::enterEvent(e);
    DoMouseEnter();
}

void TPopUpListBox::leaveEvent(QEvent* e)
{
    QListWidget::leaveEvent(e);
    DoMouseLeave();
}
