/*
 * Edits a list of name=value attributes in a two-column grid, with names on the left and values on
 * the right, kept in m_informacoes. Atualizar rebuilds every cell from that list. Typed text goes
 * back through the delegate to SetEditText, which writes the list and decides what the cell shows.
 * Keys, and Tab or Enter that close a cell editor, pass through TratarTecla, which grows the grid
 * by a blank last row, drops rows with blank values and deletes rows; keyPressEvent then rebuilds
 * the grid whenever the row count and the attribute count disagree. The grid always keeps at least
 * one row.
 */
#include "halvium/ConfigurarInformacoes.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A name that counts as unset, like a blank one, when deciding whether the last row may grow the
// grid.
const QString kCampo = QStringLiteral("CAMPO");

// Hands the typed text to the grid's editing rule and paints column 0 as a
// raised label.
class TDelegadoInformacoes : public QStyledItemDelegate {
public:
    explicit TDelegadoInformacoes(TConfigurarInformacoes* grade)
        : QStyledItemDelegate(grade), m_grade(grade) {}

    // The model is never written here: SetEditText updates the attributes and sets the cell text
    // itself. Editors other than a line edit leave everything unchanged.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& indice) const override
    {
        if (auto* linha = qobject_cast<QLineEdit*>(editor))
            m_grade->SetEditText(indice.column(), indice.row(), linha->text());
    }

    // Unselected name cells are painted as a raised, button-coloured label with a right and a
    // bottom line; value cells get the base colour.
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        if (!(opcao.state & QStyle::State_Selected)) {
            const QRect r = opcao.rect;
            if (indice.column() == 0) {
                p->save();
                p->fillRect(r.adjusted(1, 1, -1, -1), opcao.palette.color(QPalette::Button));
                p->setPen(QPen(Qt::black, 1));
                p->drawLine(r.topRight(), r.bottomRight());
                p->drawLine(r.bottomLeft(), r.bottomRight());
                p->restore();
            } else {
                p->fillRect(r, opcao.palette.color(QPalette::Base));
            }
        }
        QStyledItemDelegate::paint(p, opcao, indice);
    }

private:
    TConfigurarInformacoes* m_grade;
};

}  // namespace

TConfigurarInformacoes::TConfigurarInformacoes(QWidget* parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setItemDelegate(new TDelegadoInformacoes(this));
    Atualizar();
}

TConfigurarInformacoes::~TConfigurarInformacoes() = default;

QString TConfigurarInformacoes::Celula(int linha, int coluna) const
{
    const QTableWidgetItem* it = item(linha, coluna);
    return it ? it->text() : QString();
}

void TConfigurarInformacoes::AtribuirCelula(int linha, int coluna, const QString& texto)
{
    // Cells outside the grid are ignored, and a missing item is created.
    if (linha < 0 || coluna < 0 || linha >= rowCount() || coluna >= columnCount())
        return;
    QTableWidgetItem* it = item(linha, coluna);
    if (!it)
        setItem(linha, coluna, new QTableWidgetItem(texto));
    else
        it->setText(texto);
}

void TConfigurarInformacoes::AtribuirInformacoes(const TInformacoes& informacoes)
{
    m_informacoes.Assign(informacoes);
    Atualizar();
}

void TConfigurarInformacoes::IncluirLinha(const QString& nome, const QString& valor)
{
    m_informacoes.Adicionar(nome, valor, -1);
    Atualizar();
}

void TConfigurarInformacoes::Atualizar()
{
    const int n = m_informacoes.ObterTotal();
    setColumnCount(2);
    // The grid always keeps one row, empty when the list is.
    setRowCount(qMax(n, 1));
    if (n == 0)
        AtribuirCelula(0, 0, QString());
    // Cell (0,1) is blanked before the loop, which overwrites it when there are attributes.
    AtribuirCelula(0, 1, QString());
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    qsizetype maior[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        const QString nome = m_informacoes.ObterNomeCampo(i);
        const QString valor = TInformacoes::ValorDaLinha(m_informacoes.Lista()[i]);
        AtribuirCelula(i, 0, nome);
        AtribuirCelula(i, 1, valor);
        maior[0] = qMax(maior[0], nome.size());
        maior[1] = qMax(maior[1], valor.size());
    }
    // Each column is as wide as 'X' times the longest text plus one, with at least 10: a longest
    // name of 14 characters gives 15 widths, one of 3 characters gives 10.
    const int largX = fontMetrics().horizontalAdvance(QLatin1Char('X'));
    for (int c = 0; c < 2; ++c)
        setColumnWidth(c, largX * int(qMax<qsizetype>(maior[c] + 1, 10)));
}

bool TConfigurarInformacoes::edit(const QModelIndex& indice, EditTrigger gatilho, QEvent* evento)
{
    const bool editando = QTableWidget::edit(indice, gatilho, evento);
    // The text from before editing is kept so that SetEditText can restore it on a row that has no
    // attribute.
    if (editando)
        m_textoAnterior = Celula(indice.row(), indice.column());
    return editando;
}

void TConfigurarInformacoes::SetEditText(int coluna, int linha, const QString& texto)
{
    QString mostrado = texto;
    // A blank text leaves the attribute as it was, yet the cell still shows it blank. On the
    // single row of an empty list, an empty attribute is appended first. Any other row without an
    // attribute gets its previous text back.
    const bool preenchido = !texto.trimmed().isEmpty();
    if (linha >= 0 && linha < m_informacoes.ObterTotal()) {
        if (preenchido) {
            if (coluna == 0)
                m_informacoes.AtribuirNomeCampo(linha, texto);
            else
                m_informacoes.AtribuirValorCampo(linha, texto);
        }
    } else if (linha == 0) {
        // The list was empty: the row becomes its first attribute.
        m_informacoes.Lista().append(QStringLiteral("="));
        if (preenchido) {
            if (coluna == 0)
                m_informacoes.AtribuirNomeCampo(0, texto);
            else
                m_informacoes.AtribuirValorCampo(0, texto);
        }
    } else {
        mostrado = m_textoAnterior;
    }
    AtribuirCelula(linha, coluna, mostrado);
}

// Removes the attribute of a row whose value cell is blank, unless it is the
// last row.
void TConfigurarInformacoes::RemoverSeValorVazio(int linha)
{
    // The cell is checked, not the attribute, so a value blanked with plain Delete counts as
    // empty.
    if (linha >= 0 && linha < rowCount() - 1 && linha < m_informacoes.ObterTotal() &&
        Celula(linha, 1).trimmed().isEmpty())
        m_informacoes.Remover(linha);
}

// The grid's own rules for a key; true when the key is consumed.
bool TConfigurarInformacoes::TratarTecla(QKeyEvent* evento)
{
    const int ultima = rowCount() - 1;
    const int atual = currentRow();
    const QString nomeUltima = Celula(ultima, 0).trimmed();
    // The last row counts as unnamed when its name is blank or CAMPO.
    const bool ultimaSemNome = nomeUltima.isEmpty() || nomeUltima == kCampo;
    const bool ctrl = evento->modifiers() & Qt::ControlModifier;

    switch (evento->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // On a last row with a real name, these keys append an empty attribute and row and move
        // there, to column 0 for Tab and to the same column otherwise; the key is consumed.
        if (!ultimaSemNome && atual == ultima) {
            m_informacoes.Lista().append(QStringLiteral("="));
            setRowCount(ultima + 2);
            const int coluna = qMax(currentColumn(), 0);
            AtribuirCelula(ultima + 1, 0, QString());
            AtribuirCelula(ultima + 1, 1, QString());
            setCurrentCell(ultima + 1, evento->key() == Qt::Key_Tab ? 0 : coluna);
            return true;
        }
        // Otherwise, leaving a row drops its attribute when the value is blank, except while the
        // row has a name and the last row is named CAMPO. Returning false lets the grid move the
        // cursor itself.
        if (!(!Celula(atual, 0).trimmed().isEmpty() && nomeUltima == kCampo))
            RemoverSeValorVazio(atual);
        return false;
    case Qt::Key_Up:
        // Up from an unnamed last row discards that row, together with its attribute when it has
        // one, and moves to the row above.
        if (atual == ultima && ultima > 0 && ultimaSemNome) {
            if (ultima < m_informacoes.ObterTotal())
                m_informacoes.Remover(ultima);
            setRowCount(ultima);
            setCurrentCell(ultima - 1, qMax(currentColumn(), 0));
            return true;
        }
        if (atual > 0)
            RemoverSeValorVazio(atual);
        return false;
    case Qt::Key_Delete:
        // Ctrl+Delete removes the current attribute when there are more than two rows, and
        // keyPressEvent then shrinks the grid. With two rows or fewer it only blanks the last
        // row's cells.
        if (ctrl) {
            if (rowCount() > 2) {
                if (atual >= 0 && atual < m_informacoes.ObterTotal())
                    m_informacoes.Remover(atual);
            } else {
                AtribuirCelula(ultima, 0, QString());
                AtribuirCelula(ultima, 1, QString());
            }
        } else {
            // Plain Delete blanks the current cell on screen; the attribute is not changed.
            AtribuirCelula(atual, currentColumn(), QString());
        }
        return false;
    default:
        return false;
    }
}

void TConfigurarInformacoes::keyPressEvent(QKeyEvent* evento)
{
    if (TratarTecla(evento)) {
        evento->accept();
    } else {
        QTableWidget::keyPressEvent(evento);
    }
    // Whenever rows and attributes disagree, apart from the placeholder row of an empty list, the
    // grid is rebuilt from the list and the current cell restored, clamped to the new row count.
    if (m_informacoes.ObterTotal() != rowCount() &&
        !(m_informacoes.ObterTotal() == 0 && rowCount() == 1)) {
        const int linha = currentRow(), coluna = currentColumn();
        Atualizar();
        setCurrentCell(qMin(linha, rowCount() - 1), qMax(coluna, 0));
    }
}

void TConfigurarInformacoes::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint dica)
{
    // Tab and Enter typed inside the cell editor follow the same rules as
    // when the grid itself has them.
    int tecla = 0;
    // Backtab has no rule in TratarTecla, so it falls to the table's default handling.
    if (dica == QAbstractItemDelegate::EditNextItem)
        tecla = Qt::Key_Tab;
    else if (dica == QAbstractItemDelegate::EditPreviousItem)
        tecla = Qt::Key_Backtab;
    else if (dica == QAbstractItemDelegate::SubmitModelCache)
        tecla = Qt::Key_Return;
    // NoHint stops the base class from moving the cursor itself; the matching key is then replayed
    // through keyPressEvent.
    QTableWidget::closeEditor(editor, tecla ? QAbstractItemDelegate::NoHint : dica);
    if (tecla) {
        QKeyEvent evento(QEvent::KeyPress, tecla, Qt::NoModifier);
        keyPressEvent(&evento);
    }
}
