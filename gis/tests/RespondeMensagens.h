#pragma once
// Answers every message box that opens while it lives, recording its text.
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

struct TRespondeMensagens {
    QStringList textos;
    QTimer relogio;
    TRespondeMensagens()
    {
        QObject::connect(&relogio, &QTimer::timeout, [this] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                textos << caixa->text();
                caixa->done(QMessageBox::Ok);
            }
        });
        relogio.start(5);
    }
};
