// The first sheet of an OpenDocument spreadsheet (.ods).
#include "SaidaCelulas.h"

namespace leitor_planilha {

void LerOds(const char* caminho, TSaidaCelulas& saida)
{
    (void)caminho;
    (void)saida;
    Falhar(QStringLiteral("ainda não"));
}

}  // namespace leitor_planilha
