// The toolkit's own texts come in Portuguese once the translation is installed.
#include "merrowin/Traducoes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

QString TextoDoBotao(QDialogButtonBox::StandardButton botao)
{
    QDialogButtonBox caixa(botao);
    return caixa.button(botao)->text().remove(QLatin1Char('&'));
}

TEST(TraducoesDoQt, StandardButtonsSpeakPortuguese)
{
    ASSERT_EQ(TextoDoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
    QTranslator* traducao = InstalarTraducoesDoQt(*QCoreApplication::instance());
    // make test installs the translations with the other packages.
    ASSERT_NE(traducao, nullptr) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(traducao->parent(), QCoreApplication::instance());
    EXPECT_EQ(TextoDoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancelar"));
    EXPECT_EQ(TextoDoBotao(QDialogButtonBox::Open), QStringLiteral("Abrir"));
    // The other tests of this program keep the toolkit's own texts.
    QCoreApplication::removeTranslator(traducao);
    delete traducao;
    EXPECT_EQ(TextoDoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
}

}  // namespace
