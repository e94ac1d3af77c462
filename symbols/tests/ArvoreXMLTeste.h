#pragma once
// Node classes and helpers shared by the XML tree tests.
#include "merrowin/Numeros.h"
#include "sondrik/PrepararAtualizacao.h"
#include "sondrik/TreeViewXML.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// "Item": a plain node that refuses an element carrying Recusar="1".
// "Num": a node whose "Valor" is a number read with the process separator.
// "Grupo": a transparent container.
class TNoTeste : public TTreeNodeXML {
public:
    bool AtribuirNoXML(const TNoXML& e) override
    {
        if (e.Atributo(QStringLiteral("Recusar")) == QLatin1String("1"))
            return false;
        return TTreeNodeXML::AtribuirNoXML(e);
    }
};

class TNoNumero : public TTreeNodeXML {
public:
    double Valor = 0;
    bool AtribuirNoXML(const TNoXML& e) override
    {
        TTreeNodeXML::AtribuirNoXML(e);
        Valor = double(StrToFloat(e.Atributo(QStringLiteral("Valor"))));
        return true;
    }
};

inline void RegistrarClassesDeTeste()
{
    static const bool feito = [] {
        TTreeViewXML::RegistrarClasse(QStringLiteral("Item"), [] { return new TNoTeste; });
        TTreeViewXML::RegistrarClasse(QStringLiteral("Num"), [] { return new TNoNumero; });
        TTreeViewXML::RegistrarClasse(QStringLiteral("Grupo"), TClasseNoXML());
        return true;
    }();
    (void)feito;
}

// Waits (bounded) until every update of the process has ended and been freed.
inline bool EsperarAtualizacoes(int ms = 60000)
{
    return QTest::qWaitFor([] { return TPreparaAtualizacao::Instancias() == 0; }, ms);
}

// Captions in tree order: "A:cor(B C) D"; the colour only when not 0.
inline QString Desenho(QTreeWidgetItem* no)
{
    QString r = no->text(0);
    if (auto* x = dynamic_cast<TTreeNodeXML*>(no); x && x->Cor != 0)
        r += QLatin1Char(':') + QString::number(x->Cor);
    if (no->childCount()) {
        QStringList f;
        for (int i = 0; i < no->childCount(); ++i)
            f << Desenho(no->child(i));
        r += QLatin1Char('(') + f.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return r;
}
inline QString Desenho(const QTreeWidget& v)
{
    QStringList f;
    for (int i = 0; i < v.topLevelItemCount(); ++i)
        f << Desenho(v.topLevelItem(i));
    return f.join(QLatin1Char(' '));
}

// Runs `acao` on the first modal widget shown from now on; the watch ends
// when the returned guard goes.
inline std::unique_ptr<QTimer> QuandoModal(std::function<void(QWidget*)> acao)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, acao] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            acao(w);
        }
    });
    t->start();
    return timer;
}

inline void ClicarBotao(QWidget* w, const QString& texto)
{
    for (QAbstractButton* b : static_cast<QMessageBox*>(w)->buttons())
        if (b->text() == texto)
            b->click();
}
