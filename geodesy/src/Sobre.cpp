/*
 * Shows a modal about dialog from data held by a TSobre: application name, version, authors, extra
 * lines, a picture and a curriculum. TSobre::Execute builds a TFrmSobre parented to a suitable
 * window, fills it through Preencher and runs it. The form always shows a top group, while a
 * second group with the picture and curriculum stays hidden until the icon is clicked. Toggling
 * that group switches the fixed window height between AlturaRecolhida and AlturaExtendida. One
 * event filter handles both the icon click and the handing of focus from the read-only texts to
 * the OK button.
 */
#include "merrowin/Sobre.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

// Removes only trailing blank lines, so blank lines at the top or in the middle stay.
// Whitespace-only lines count as blank: {"A", "", "  "} becomes {"A"}.
void RemoverLinhasVaziasDoFim(QStringList& lista)
{
    while (!lista.isEmpty() && lista.constLast().trimmed().isEmpty())
        lista.removeLast();
}

TSobre::TSobre(QObject* dono) : QObject(dono) {}

TSobre::~TSobre() = default;

// The non-const overload trims the caller's own list before copying it, while the const overload
// trims only the stored copy. This holds for all three pairs.
void TSobre::AtribuirAutores(QStringList& lista)
{
    RemoverLinhasVaziasDoFim(lista);
    m_autores = lista;
}

void TSobre::AtribuirAutores(const QStringList& lista)
{
    m_autores = lista;
    RemoverLinhasVaziasDoFim(m_autores);
}

void TSobre::AtribuirOutros(QStringList& lista)
{
    RemoverLinhasVaziasDoFim(lista);
    m_outros = lista;
}

void TSobre::AtribuirOutros(const QStringList& lista)
{
    m_outros = lista;
    RemoverLinhasVaziasDoFim(m_outros);
}

void TSobre::AtribuirCurrriculo(QStringList& lista)
{
    RemoverLinhasVaziasDoFim(lista);
    m_currriculo = lista;
}

void TSobre::AtribuirCurrriculo(const QStringList& lista)
{
    m_currriculo = lista;
    RemoverLinhasVaziasDoFim(m_currriculo);
}

namespace {

// The title comes from the owner's top-level window when the owner is a widget, otherwise from the
// first top-level QMainWindow, and otherwise from the application display name.
QString TituloPrincipal(const QObject* dono)
{
    if (auto* w = qobject_cast<const QWidget*>(dono))
        return w->window()->windowTitle();
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget* w : janelas)
        if (qobject_cast<QMainWindow*>(w))
            return w->windowTitle();
    return QGuiApplication::applicationDisplayName();
}

// Read-only, frameless, never focusable by keyboard, yet still selectable with the mouse.
QTextEdit* NovoTexto(QWidget* pai)
{
    auto* t = new QTextEdit(pai);
    t->setReadOnly(true);
    t->setFrameShape(QFrame::NoFrame);
    t->setFocusPolicy(Qt::NoFocus);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return t;
}

}  // namespace

void TSobre::Execute()
{
    // The dialog's parent is the owner's top-level window or, without a widget owner, the active
    // window, which may be null.
    QWidget* pai = qobject_cast<QWidget*>(parent());
    // The unique_ptr deletes the dialog once exec returns.
    auto frm = std::make_unique<TFrmSobre>(pai ? pai->window() : QApplication::activeWindow());
    frm->Preencher(*this, TituloPrincipal(parent()));
    frm->exec();
}

TFrmSobre::TFrmSobre(QWidget* pai) : QDialog(pai)
{
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(4, 4, 4, 4);
    principal->setSpacing(4);

    // Top group: icon, application, version, authors, other lines.
    auto* gbxTopo = new QGroupBox(this);
    auto* topo = new QVBoxLayout(gbxTopo);
    auto* linha = new QHBoxLayout;
    pnlIcone = new QFrame(gbxTopo);
    pnlIcone->setFrameShape(QFrame::Panel);
    pnlIcone->setFrameShadow(QFrame::Raised);
    // The panel is 48x48, while Preencher gives the icon a 32x32 pixmap, which leaves room for the
    // frame and margins.
    pnlIcone->setFixedSize(48, 48);
    auto* iconeLayout = new QVBoxLayout(pnlIcone);
    iconeLayout->setContentsMargins(2, 2, 2, 2);
    imgIcone = new QLabel(pnlIcone);
    imgIcone->setAlignment(Qt::AlignCenter);
    imgIcone->setCursor(Qt::PointingHandCursor);
    // The dialog filters the icon's events, so clicking it toggles the extended group.
    imgIcone->installEventFilter(this);
    iconeLayout->addWidget(imgIcone);
    linha->addWidget(pnlIcone, 0, Qt::AlignTop);

    auto* textos = new QVBoxLayout;
    lblAplicativo = new QLabel(QStringLiteral("Sobre"), gbxTopo);
    QFont negrito = lblAplicativo->font();
    negrito.setBold(true);
    lblAplicativo->setFont(negrito);
    lblVersao = new QLabel(QStringLiteral("Vs 1.0"), gbxTopo);
    textos->addWidget(lblAplicativo);
    textos->addWidget(lblVersao);
    auto* autores = new QHBoxLayout;
    lblAutor = new QLabel(QStringLiteral("Autor"), gbxTopo);
    redAutores = NovoTexto(gbxTopo);
    autores->addWidget(lblAutor, 0, Qt::AlignTop);
    autores->addWidget(redAutores, 1);
    textos->addLayout(autores, 1);
    linha->addLayout(textos, 1);
    topo->addLayout(linha, 1);
    redOutros = NovoTexto(gbxTopo);
    redOutros->setFixedHeight(48);
    topo->addWidget(redOutros);
    principal->addWidget(gbxTopo, 1);

    // Extended group: picture and curriculum.
    gbxExtendido = new QGroupBox(this);
    // Its height is the difference of the two window heights, so the collapsed height plus this
    // group equals the extended height.
    gbxExtendido->setFixedHeight(AlturaExtendida - AlturaRecolhida);
    auto* ext = new QHBoxLayout(gbxExtendido);
    imgAutor = new QLabel(gbxExtendido);
    imgAutor->setFixedWidth(140);
    imgAutor->setScaledContents(true);
    imgAutor->setAlignment(Qt::AlignCenter);
    redCurriculo = NovoTexto(gbxExtendido);
    ext->addWidget(imgAutor);
    ext->addWidget(redCurriculo, 1);
    principal->addWidget(gbxExtendido);

    // Bottom panel.
    auto* rodape = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // OK closes the dialog as accepted.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    rodape->addStretch();
    rodape->addWidget(btnOK);
    rodape->addStretch();
    principal->addLayout(rodape);

    // The rich texts only show: entering one hands the focus to OK.
    for (QTextEdit* t : {redAutores, redOutros, redCurriculo}) {
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
    }

    // The dialog starts collapsed, and showEvent collapses it again on every show.
    gbxExtendido->hide();
    setFixedSize(LarguraCliente, AlturaRecolhida);
}

void TFrmSobre::Preencher(const TSobre& sobre, const QString& tituloPrincipal)
{
    // A main title "Geo" gives "Geo - Sobre ".
    setWindowTitle(tituloPrincipal + QStringLiteral(" - Sobre "));
    lblAplicativo->setText(sobre.Aplicativo);
    lblVersao->setText(QStringLiteral("Versão ") + sobre.Versao);
    redAutores->setPlainText(sobre.Autores().join(QLatin1Char('\n')));
    redOutros->setPlainText(sobre.Outros().join(QLatin1Char('\n')));
    // Centering is set on each paragraph's block format, so every extra line is centered on its
    // own.
    for (QTextBlock b = redOutros->document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        QTextBlockFormat f = b.blockFormat();
        f.setAlignment(Qt::AlignCenter);
        c.setBlockFormat(f);
    }
    imgAutor->setPixmap(sobre.Autor());
    redCurriculo->setPlainText(sobre.Currriculo().join(QLatin1Char('\n')));
    // The icon comes from the application's window icon at 32x32.
    imgIcone->setPixmap(QApplication::windowIcon().pixmap(32, 32));
}

// isHidden reflects the explicit hide/show state even before the dialog is on screen, whereas
// isVisible would be false then.
bool TFrmSobre::ExtendidoVisivel() const { return !gbxExtendido->isHidden(); }

void TFrmSobre::MostrarExtendido(bool mostrar)
{
    gbxExtendido->setVisible(mostrar);
    // The window size is fixed again each time, so the user can never resize it between the two
    // heights.
    setFixedSize(LarguraCliente, mostrar ? AlturaExtendida : AlturaRecolhida);
}

void TFrmSobre::AlternarExtendido() { MostrarExtendido(!ExtendidoVisivel()); }

bool TFrmSobre::eventFilter(QObject* objeto, QEvent* evento)
{
    // Reacts on release rather than press, and only when the release falls inside the icon, so
    // dragging off the icon cancels the toggle.
    if (objeto == imgIcone && evento->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(evento);
        if (m->button() == Qt::LeftButton && imgIcone->rect().contains(m->position().toPoint())) {
            AlternarExtendido();
            // Returning true consumes the click.
            return true;
        }
    }
    if (evento->type() == QEvent::FocusIn) {
        for (QTextEdit* t : {redAutores, redOutros, redCurriculo})
            if (objeto == t || objeto == t->viewport()) {
                // Focus goes to OK, but the event is still passed on below.
                btnOK->setFocus();
                break;
            }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmSobre::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // The base handler runs first, then the form collapses and is centered on its screen's
    // available area.
    MostrarExtendido(false);
    if (QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        // Subtracting the local rect's center moves the window's top-left corner so that both
        // centers coincide.
        move(area.center() - rect().center());
    }
}
