#pragma once
// The wait cursor for a long operation: shown while the guard lives and the
// previous cursor restored when it goes out of scope, also when the
// operation ends with an exception.
#include <QApplication>
#include <QCursor>

class TCursorEspera {
public:
    explicit TCursorEspera(Qt::CursorShape forma = Qt::WaitCursor)
    {
        QApplication::setOverrideCursor(QCursor(forma));
    }
    ~TCursorEspera() { QApplication::restoreOverrideCursor(); }

    TCursorEspera(const TCursorEspera&) = delete;
    TCursorEspera& operator=(const TCursorEspera&) = delete;
};
