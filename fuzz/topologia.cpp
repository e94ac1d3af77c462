// The reservoir topology file (".top"). The lines read build the tree of
// plants, are written and read again, and must come back the same.
#include "Fuzz.h"

#include "ostrel/Topologia.h"
#include "ostrel/Usina.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString entrada = fuzz::Gravar(
        QStringLiteral("e.top"), QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
    QStringList linhas;
    if (!fuzz::SoNossas([&] { linhas = LerArquivoTopologia(entrada); }))
        return 0;
    CUsinaArray usinas;
    fuzz::SoNossas([&] { MontarArvore(linhas, usinas); });
    const QString saida = QStringLiteral("%1/g.top").arg(fuzz::Pasta());
    if (!fuzz::SoNossas([&] { GravarArquivoTopologia(saida, linhas); }))
        return 0;
    QStringList relidas;
    fuzz::Verificar(fuzz::SoNossas([&] { relidas = LerArquivoTopologia(saida); }),
                    QStringLiteral("a written topology does not read back"));
    fuzz::Verificar(relidas == linhas, QStringLiteral("a topology read back has other lines"));
    return 0;
}
