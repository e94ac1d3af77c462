#pragma once
// An abstract bar of drawn items (a row or a column of squares) with a scroll
// bar, a current item and optional multiple selection. It observes a subject
// and refreshes itself when told.
#include "halvium/Cores.h"
#include "halvium/Observador.h"
#include "merrowin/GISUtils.h"

#include <QVector>
#include <QWidget>

class QPainter;
class QScrollBar;

class TCustomBarra : public QWidget, public IObServer {
    Q_OBJECT
public:
    explicit TCustomBarra(QWidget* parent = nullptr);
    ~TCustomBarra() override;

    int Margem() const { return m_margem; }
    // Qt::Horizontal: a row of items with the scroll bar at the bottom;
    // Qt::Vertical: a column with the scroll bar at the right.
    Qt::Orientation Estilo() const { return m_estilo; }
    int ItemIndex() const { return m_itemIndex; }
    bool SelecaoMultipla() const { return m_selecaoMultipla; }
    bool MostrarRotulos() const { return m_mostrarRotulos; }
    void AtribuirMostrarRotulos(bool v);
    TColor Color() const { return m_cor; }
    void AtribuirColor(TColor cor);
    bool ScrollBarAutomatica() const { return m_scrollBarAutomatica; }
    bool ScrollBar() const { return m_scrollBar; }
    void AtribuirScrollBar(bool v);
    int PrimeiroItemVisivel() const;
    void AtribuirPrimeiroItemVisivel(int i);
    QScrollBar* BarraDeRolagem() const { return m_barra; }

    // Side of an item square and how many fit, as of the last Atualizar.
    int TamanhoItem() const { return m_tamanho; }
    int ItensVisiveis() const { return m_visiveis; }

    virtual void AtribuirScrollBarAutomatica(bool v);
    virtual void AtribuirMargem(int v);
    virtual void AtribuirEstilo(Qt::Orientation v);
    virtual void AtribuirItemIndex(int i);
    virtual void AtribuirSelecaoMultipla(bool v);
    virtual void AtribuirSelecionado(int i, bool v);
    virtual bool ObterSelecionado(int i) const;
    virtual void SelecionarTodos(bool v);
    void InverterSelecao();
    // Item under p (client coordinates), -1 in the margins and gaps.
    virtual int ObterIndice(const TPoint& p) const;
    // Re-reads the number of items and lays the bar out again.
    virtual void Atualizar();

    void AtualizarServer(ISubject* subject) override;

signals:
    // Asks whether item Novo may become current; set Aceita false to refuse.
    void AoSelecionar(QObject* Sender, int Novo, bool& Aceita);

protected:
    virtual void Paint(QPainter& canvas);
    virtual void DesenharItem(QPainter& canvas, int i, const TRect& r) = 0;
    virtual int ObterQuantidade() const = 0;
    virtual QString ObterRotuloItem(int i) const = 0;
    virtual bool DoSelecionar(int novo);
    // The scroll bar moved.
    virtual void Scroll(int posicao);
    virtual void ChangePosition();

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void MostrarItem(int i);

    QScrollBar* m_barra;
    QVector<bool> m_selecionados;
    int m_margem = 5;
    Qt::Orientation m_estilo = Qt::Horizontal;
    int m_itemIndex = -1;
    bool m_selecaoMultipla = false;
    bool m_mostrarRotulos = false;
    TColor m_cor = Cor::BotaoSistema;
    bool m_scrollBarAutomatica = false;
    bool m_scrollBar = true;
    int m_tamanho = 1;
    int m_visiveis = 0;
    bool m_pressionado = false;
};
