#pragma once
// The message box and the file dialogs of the program, in one place so the
// tests can answer them without a window.
#include <QString>

#include <functional>

class QWidget;

// Shows a message box with the program's caption.
void MostrarMensagem(QWidget* pai, const QString& texto);

enum class TipoDialogoArquivo { Abrir, Salvar };

// An open or save dialog; returns the chosen file or an empty text.
// `filtro` is a Qt filter ("Nome (*.ext);;Outro (*)").
QString EscolherArquivo(QWidget* pai, TipoDialogoArquivo tipo, const QString& titulo,
                        const QString& filtro);

// Replaces the message box (tests). An empty function restores it.
void DefinirTratadorDeMensagens(std::function<void(const QString&)> tratador);
// Replaces the file dialogs (tests). An empty function restores them.
void DefinirEscolhaDeArquivo(std::function<QString(TipoDialogoArquivo, const QString& filtro)> escolha);
