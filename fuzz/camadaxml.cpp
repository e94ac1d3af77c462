// Layer XML files. A file that reads is written and read again, and the
// second writing must give the bytes of the first.
#include "Fuzz.h"

#include "telvarn/GISBase.h"
#include "telvarn/ReconheceArquivoXML.h"

namespace {

// Reads the file into lista; true when it ends normally, false on one of our exceptions.
bool Ler(TGISObjetoList& lista, const QString& arquivo)
{
    return fuzz::SoNossas([&] {
        TTratadorDeArquivosXML t(&lista);
        t.Ler(arquivo);
    });
}

// Writes lista to the file, with the same meaning for the result as Ler.
bool Gravar(TGISObjetoList& lista, const QString& arquivo)
{
    return fuzz::SoNossas([&] {
        TTratadorDeArquivosXML t(&lista);
        t.Gravar(arquivo);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString entrada = fuzz::Gravar(
        QStringLiteral("e.xml"), QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
    // Both files start empty and truncated, so nothing left from an earlier input can pass the
    // comparisons.
    const QString g1 = fuzz::Gravar(QStringLiteral("g1.xml"), QByteArray());
    const QString g2 = fuzz::Gravar(QStringLiteral("g2.xml"), QByteArray());
    TGISObjetoList lida;
    // Only an input that both reads and writes is checked further.
    if (Ler(lida, entrada) && Gravar(lida, g1)) {
        TGISObjetoList relida;
        fuzz::Verificar(Ler(relida, g1), QStringLiteral("a written layer does not read back"));
        fuzz::Verificar(relida.Count() == lida.Count(), QStringLiteral("a layer read back has another object count"));
        fuzz::Verificar(Gravar(relida, g2), QStringLiteral("a layer read back does not write"));
        // The input itself need not match: only the first and second writings must be the same
        // bytes.
        fuzz::Verificar(fuzz::Ler(g1) == fuzz::Ler(g2), QStringLiteral("writing what was read back changes the file"));
    }
    return 0;
}
