#pragma once
// The kinds of file a window's open dialog lists, read from the dialog the
// window really opens (offscreen, the toolkit's own dialog), which is then
// cancelled.
#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QTimer>

#include <functional>

inline QStringList FiltrosDoDialogo(const std::function<void()>& abrir)
{
    QStringList filtros;
    bool visto = false;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filtros = d->nameFilters();
            visto = true;
            d->reject();
        }
    });
    relogio.start(5);
    abrir();
    relogio.stop();
    if (!visto)
        filtros << QStringLiteral("(no dialog)");
    return filtros;
}
