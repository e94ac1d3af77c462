#pragma once
// A list that pops up at a point so the user picks one entry: hovering
// selects, a click, Enter or Space confirms, Escape or leaving it cancels.
#include <QListWidget>
#include <QPoint>

class TPopUpListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopUpListBox(QWidget* parent = nullptr);

    bool DuploClick() const { return m_duploClick; }
    void AtribuirDuploClick(bool v) { m_duploClick = v; }
    bool LarguraAutomatica() const { return m_larguraAutomatica; }
    void AtribuirLarguraAutomatica(bool v) { m_larguraAutomatica = v; }
    int AlturaEmItems() const { return m_alturaEmItems; }
    void AtribuirAlturaEmItems(int v) { m_alturaEmItems = v; }
    bool EsconderAutomaticamente() const { return m_esconder; }
    void AtribuirEsconderAutomaticamente(bool v) { m_esconder = v; }
    int MaxLargura() const { return m_maxLargura; }
    void AtribuirMaxLargura(int v) { m_maxLargura = v; }
    int MaxAltura() const { return m_maxAltura; }
    void AtribuirMaxAltura(int v) { m_maxAltura = v; }
    // Whether the last closing was a confirmation.
    bool Confirmado() const { return m_confirmado; }

    // Opens at p (the parent's client coordinates). One item is confirmed at
    // once without showing; no item cancels.
    void Executar(const QPoint& p);
    // Opens at the mouse cursor.
    void Executar();
    void Confirmar();
    void Cancelar();
    void AjustarTamanho();

signals:
    void OnMouseEnter(QObject* Sender);
    void OnMouseLeave(QObject* Sender);
    void OnEscolher(QObject* Sender);
    void OnCancelar(QObject* Sender);

protected:
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual void DoEscolher();
    virtual void DoCancelar();

    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    bool m_duploClick = false;
    bool m_larguraAutomatica = true;
    int m_alturaEmItems = 7;
    bool m_esconder = true;
    int m_maxLargura = 100;
    int m_maxAltura = 150;
    int m_indiceInicial = -1;
    bool m_confirmado = false;
    bool m_fechando = false;
};
