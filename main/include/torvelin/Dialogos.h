#pragma once
// Small windows of the main window: the splash window, which is also the
// about box, and the fixed legend of the map symbols.
#include <QDialog>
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

// The fixed legend of the symbols of the map.
class TformLegenda : public QDialog {
    Q_OBJECT
public:
    explicit TformLegenda(QWidget* parent = nullptr);
    // The captions, in order.
    static QStringList Legendas();
};

extern TformLegenda* formLegenda;
