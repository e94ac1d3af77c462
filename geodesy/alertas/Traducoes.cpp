/*
 * Loads Qt's own Brazilian Portuguese translations from Qt's translations folder and installs them
 * on the application, deleting the translator and returning null when either step fails.
 */
#include "merrowin/Traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* InstalarTraducoesDoQt(QCoreApplication& aplicacao)
{
    auto* traducao = new QTranslator(&aplicacao);
    if (!traducao->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(traducao)) {
        delete traducao;
        return nullptr;
    }
    return traducao;
}
