#pragma once
// For tests only: while an object of this class lives, `funcao` runs
// between TArquivoAberto's look at a path and its open of it, so that a test
// can put something else (a pipe, a device) in the file's place exactly
// there. The programs never use it.
#include <QString>

void AtribuirAntesDeAbrir(void (*funcao)(const QString& caminho));

// Runs the test's function, when one is set, before an open of `caminho`:
// TArquivoAberto's, and the database's own open of the file it checked.
void AntesDeAbrir(const QString& caminho);

class TAntesDeAbrir {
public:
    explicit TAntesDeAbrir(void (*funcao)(const QString& caminho)) { AtribuirAntesDeAbrir(funcao); }
    ~TAntesDeAbrir() { AtribuirAntesDeAbrir(nullptr); }
    TAntesDeAbrir(const TAntesDeAbrir&) = delete;
    TAntesDeAbrir& operator=(const TAntesDeAbrir&) = delete;
};
