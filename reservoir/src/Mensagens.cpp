/*
 * Shows messages and picks files, or hands the call to a hook installed with
 * DefinirTratadorDeMensagens or DefinirEscolhaDeArquivo. While a hook is set, MostrarMensagem and
 * EscolherArquivo open no dialog. Setting an empty function brings the dialogs back.
 */
#include "ostrel/Mensagens.h"

#include <merrowin/Alertas.h>

#include <QFileDialog>
#include <QMessageBox>

#include <memory>

namespace {

// Function-local statics exist on first use whatever the start-up order, and stay empty until a
// hook is set.
std::function<void(const QString&)>& Tratador()
{
    static std::function<void(const QString&)> f;
    return f;
}

std::function<QString(TipoDialogoArquivo, const QString&)>& Escolha()
{
    static std::function<QString(TipoDialogoArquivo, const QString&)> f;
    return f;
}

}  // namespace

void MostrarMensagem(QWidget* pai, const QString& texto)
{
    if (Tratador()) {
        Tratador()(texto);
        return;
    }
    std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(texto, mtInformation, mbOK));
    caixa->setWindowTitle(QStringLiteral("Ostrel"));
    caixa->exec();
}

QString EscolherArquivo(QWidget* pai, TipoDialogoArquivo tipo, const QString& titulo, const QString& filtro)
{
    // The hook gets only the dialog type and the filter; the title and the parent are not passed
    // to it.
    if (Escolha())
        return Escolha()(tipo, filtro);
    if (tipo == TipoDialogoArquivo::Abrir)
        return QFileDialog::getOpenFileName(pai, titulo, QString(), filtro);
    return QFileDialog::getSaveFileName(pai, titulo, QString(), filtro);
}

void DefinirTratadorDeMensagens(std::function<void(const QString&)> tratador)
{
    Tratador() = std::move(tratador);
}

void DefinirEscolhaDeArquivo(std::function<QString(TipoDialogoArquivo, const QString&)> escolha)
{
    Escolha() = std::move(escolha);
}
