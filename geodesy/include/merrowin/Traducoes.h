#pragma once
// The toolkit's own texts (the file dialog, the standard buttons, the context
// menu of text fields) in Brazilian Portuguese, like every other text of the
// programs.
class QCoreApplication;
class QTranslator;

// Installs the toolkit's Portuguese translation into the application and
// returns it (owned by the application), or nullptr when the translation is
// not installed on this machine: the toolkit's texts then stay in English.
QTranslator* InstalarTraducoesDoQt(QCoreApplication& aplicacao);
