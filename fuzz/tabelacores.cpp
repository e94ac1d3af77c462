// Colour-table files. A table that reads is written and read again, and the
// second writing must give the bytes of the first.
#include "Fuzz.h"

#include "halvium/TabelaDeCores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString entrada = fuzz::Gravar(
        QStringLiteral("e.cor"), QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
    TTabelaDeCores tabela;
    if (!fuzz::SoNossas([&] { tabela.Importar(entrada); }))
        return 0;
    const QString g1 = QStringLiteral("%1/g1.cor").arg(fuzz::Pasta());
    const QString g2 = QStringLiteral("%1/g2.cor").arg(fuzz::Pasta());
    if (!fuzz::SoNossas([&] { tabela.Exportar(g1); }))
        return 0;
    TTabelaDeCores relida;
    fuzz::Verificar(fuzz::SoNossas([&] { relida.Importar(g1); }), QStringLiteral("a written table does not read back"));
    fuzz::Verificar(fuzz::SoNossas([&] { relida.Exportar(g2); }), QStringLiteral("a table read back does not write"));
    fuzz::Verificar(fuzz::Ler(g1) == fuzz::Ler(g2), QStringLiteral("writing what was read back changes the file"));
    return 0;
}
