// Project files (".fxh") and arrangement files: the input is read as both.
// What reads is written and read again, and the second writing must give
// the bytes of the first.
#include "Fuzz.h"

#include "torvelin/ArquivoProjeto.h"

// The input is tried as a project and then, separately, as an arrangement, so an input that fails
// one reader still exercises the other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    const QString pasta = fuzz::Pasta();
    TConteudoProjeto projeto;
    // The round trip runs only when the first read passes SoNossas; an input the reader refuses
    // ends here with no Verificar check, so refusing bad input is never a failure.
    if (fuzz::SoNossas([&] { projeto = LerTextoProjeto(bytes, pasta); })) {
        QByteArray g1, g2;
        // The second writing is compared with g1, not with the input, because the input need not
        // be in the form the writer produces.
        if (fuzz::SoNossas([&] { g1 = GravarTextoProjeto(projeto, pasta); })) {
            TConteudoProjeto relido;
            fuzz::Verificar(fuzz::SoNossas([&] { relido = LerTextoProjeto(g1, pasta); }),
                            QStringLiteral("a written project does not read back"));
            fuzz::Verificar(fuzz::SoNossas([&] { g2 = GravarTextoProjeto(relido, pasta); }),
                            QStringLiteral("a project read back does not write"));
            // A field the writer emits but the reader drops or alters shows up here as differing
            // bytes.
            fuzz::Verificar(g1 == g2, QStringLiteral("writing the project read back changes the file"));
        }
    }
    // The arrangement reader and writer take no folder, unlike the project ones.
    TConteudoArranjo arranjo;
    if (fuzz::SoNossas([&] { arranjo = LerTextoArranjo(bytes); })) {
        QByteArray g1, g2;
        if (fuzz::SoNossas([&] { g1 = GravarTextoArranjo(arranjo); })) {
            TConteudoArranjo relido;
            fuzz::Verificar(fuzz::SoNossas([&] { relido = LerTextoArranjo(g1); }),
                            QStringLiteral("a written arrangement does not read back"));
            fuzz::Verificar(fuzz::SoNossas([&] { g2 = GravarTextoArranjo(relido); }),
                            QStringLiteral("an arrangement read back does not write"));
            fuzz::Verificar(g1 == g2, QStringLiteral("writing the arrangement read back changes the file"));
        }
    }
    return 0;
}
