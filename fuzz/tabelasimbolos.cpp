// Symbol-table files. A table that reads draws each symbol, is written and
// read again, and the second writing must give the bytes of the first.
#include "Fuzz.h"

#include "sondrik/SimboloVetorial.h"
#include "sondrik/TabelaDeSimbolos.h"

#include <QImage>
#include <QPainter>

namespace {

// Returns the SoNossas result of the import as a bool, so the callers can branch on it and
// Verificar can take it.
bool Importar(TTabelaDeSimbolos& t, const QString& arquivo)
{
    return fuzz::SoNossas([&] { t.Importar(arquivo); });
}

bool Exportar(TTabelaDeSimbolos& t, const QString& arquivo)
{
    return fuzz::SoNossas([&] { t.Exportar(arquivo); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString entrada = fuzz::Gravar(
        QStringLiteral("e.sim"), QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
    TTabelaDeSimbolos tabela;
    if (!Importar(tabela, entrada))
        return 0;
    // A 16 by 16 image gives each symbol a surface; only that drawing passes SoNossas matters, not
    // what is drawn.
    QImage imagem(16, 16, QImage::Format_ARGB32);
    {
        // The block ends the painter before the files are written.
        QPainter p(&imagem);
        // At most 200 symbols are drawn per input, which bounds the time one input takes.
        for (int i = 0; i < tabela.Simbolos().Count() && i < 200; ++i)
            fuzz::SoNossas([&] { tabela.Desenhar(i, p, imagem.rect()); });
    }
    const QString g1 = QStringLiteral("%1/g1.sim").arg(fuzz::Pasta());
    const QString g2 = QStringLiteral("%1/g2.sim").arg(fuzz::Pasta());
    if (!Exportar(tabela, g1))
        return 0;
    TTabelaDeSimbolos relida;
    fuzz::Verificar(Importar(relida, g1), QStringLiteral("a written table does not read back"));
    // The count is checked before the second export, so a lost symbol is reported as such and not
    // only as differing bytes.
    fuzz::Verificar(relida.Simbolos().Count() == tabela.Simbolos().Count(),
                    QStringLiteral("a table read back has another symbol count"));
    fuzz::Verificar(Exportar(relida, g2), QStringLiteral("a table read back does not write"));
    fuzz::Verificar(fuzz::Ler(g1) == fuzz::Ler(g2), QStringLiteral("writing what was read back changes the file"));
    return 0;
}
