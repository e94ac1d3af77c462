#include "LeitorPlanilha.h"
#include "SaidaCelulas.h"

namespace leitor_planilha {

TArea Ler(TFormato formato, const char* caminho, const TDestino& destino)
{
    TSaidaCelulas saida(destino);
    switch (formato) {
    case TFormato::Xls: LerXls(caminho, saida); break;
    case TFormato::Xlsx: LerXlsx(caminho, saida); break;
    case TFormato::Ods: LerOds(caminho, saida); break;
    }
    return saida.Area();
}

}  // namespace leitor_planilha
