// The shapefile set with its colour sidecar and projection: an input of five
// parts, the ".shp", ".shx", ".dbf", ".cor" and ".prj" files (an empty
// ".cor" or ".prj" part: no such file). A set that reads is written and read
// again, and the second writing must give the bytes of the first.
#include "Fuzz.h"

#include "merrowin/GISUtils.h"
#include "telvarn/GISBase.h"
#include "telvarn/TratadorDeShapeFile.h"

#include <QDir>

namespace {

const char* const EXTENSOES[] = {".shp", ".shx", ".dbf", ".cor", ".prj"};

void Remover(const QString& base)
{
    for (const char* e : EXTENSOES)
        fuzz::Apagar(base + QLatin1String(e));
}

QByteArray Conjunto(const QString& base)
{
    QList<QByteArray> r;
    for (const char* e : EXTENSOES)
        r << fuzz::Ler(QDir(fuzz::Pasta()).filePath(base + QLatin1String(e)));
    return fuzz::Juntar(r);
}

bool Ler(TGISObjetoList& lista, const QString& base)
{
    return fuzz::SoNossas([&] {
        TTratadorDeShapeFile t(&lista);
        t.Ler(QDir(fuzz::Pasta()).filePath(base + QLatin1String(".shp")));
    });
}

bool Gravar(TGISObjetoList& lista, const QString& base)
{
    Remover(base);
    return fuzz::SoNossas([&] {
        TTratadorDeShapeFile t(&lista);
        t.Gravar(QDir(fuzz::Pasta()).filePath(base + QLatin1String(".shp")));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString zona = UTM_ZONA;
    const int elipsoide = UTM_ELIPSOIDE;
    const QList<QByteArray> partes = fuzz::Partes(dados, tamanho, 5);
    Remover(QStringLiteral("e"));
    for (int i = 0; i < 5; ++i)
        if (i < 3 || !partes[i].isEmpty())
            fuzz::Gravar(QStringLiteral("e") + QLatin1String(EXTENSOES[i]), partes[i]);

    TGISObjetoList lida;
    if (Ler(lida, QStringLiteral("e")) && lida.Count() > 0 && Gravar(lida, QStringLiteral("g1"))) {
        TGISObjetoList relida;
        fuzz::Verificar(Ler(relida, QStringLiteral("g1")), QStringLiteral("a written set does not read back"));
        fuzz::Verificar(Gravar(relida, QStringLiteral("g2")), QStringLiteral("a set read back does not write"));
        fuzz::Verificar(Conjunto(QStringLiteral("g1")) == Conjunto(QStringLiteral("g2")),
                        QStringLiteral("writing what was read back changes the files"));
    }
    UTM_ZONA = zona;
    UTM_ELIPSOIDE = elipsoide;
    return 0;
}
