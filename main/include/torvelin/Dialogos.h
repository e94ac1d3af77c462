#pragma once
// Small windows of the main window: the splash window, which is also the
// about box, and the fixed legend of the map symbols.
#include "halvium/Cores.h"
#include "torvelin/Projeto.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// Borderless, on top, centred on the main window; Timer1 closes it and
// closing destroys it.
class TTelaSplash : public QWidget {
    Q_OBJECT
public:
    explicit TTelaSplash(QWidget* parent = nullptr);

    // Creates a splash window without owner, keeps it in TelaSplash, centres
    // it on `centro` (the screen when none), shows and paints it at once.
    static TTelaSplash* Mostrar(QWidget* centro = nullptr);
    // Timer1's interval of the windows made from now on (4000 ms).
    static int IntervaloMs;

    void Timer1Timer();
    // Centres the window on the rectangle (global coordinates).
    void CentrarEm(const QRect& area);

    QTimer* Timer1 = nullptr;
    QLabel* lblVersao = nullptr;
    QLabel* lblNome = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The last splash window made by Mostrar (cleared when it is destroyed).
extern QPointer<TTelaSplash> TelaSplash;

// The fixed legend of the symbols of the map. Each picture is drawn as the
// map draws the objects of the layer its caption stands for, on the map's
// background, with the symbol table the map uses when it is shown.
class TformLegenda : public QDialog {
    Q_OBJECT
public:
    explicit TformLegenda(QWidget* parent = nullptr, TColor fundo = Cor::Preto);
    // The captions, in order.
    static QStringList Legendas();
    // The point layer caption `indice` stands for; `telemetrica` tells the
    // telemetric flow stations from the others.
    static TCamadaPonto Camada(int indice, bool* telemetrica = nullptr);
    // The picture of caption `indice` (20 x 20 pixels) on a map of background
    // `fundo`.
    static QPixmap Figura(int indice, TColor fundo);
    // Draws the pictures again (the symbol table may have changed).
    void AtualizarFiguras();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TColor m_fundo;
    QList<QLabel*> m_figuras;
};

extern TformLegenda* formLegenda;
