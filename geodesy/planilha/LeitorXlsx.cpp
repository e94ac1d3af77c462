// The first sheet of an Office Open XML workbook (.xlsx).
#include "SaidaCelulas.h"

namespace leitor_planilha {

void LerXlsx(const char* caminho, TSaidaCelulas& saida)
{
    (void)caminho;
    (void)saida;
    Falhar(QStringLiteral("ainda não"));
}

}  // namespace leitor_planilha
