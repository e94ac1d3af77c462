// Vector-symbol files (root FiguraVet). A file that reads is drawn, written
// and read again, and must give the same text.
#include "Fuzz.h"

#include "sondrik/SimboloVetorial.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString entrada = fuzz::Gravar(
        QStringLiteral("e.xml"), QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
    // An input the symbol reader refuses ends the run here.
    TSimboloVetorial s;
    if (!fuzz::SoNossas([&] { s.LerArquivo(entrada); }))
        return 0;
    QImage imagem(24, 24, QImage::Format_ARGB32);
    {
        QPainter p(&imagem);
        // Drawing is checked only for not crashing or throwing a foreign exception; the pixels are
        // not inspected.
        fuzz::SoNossas([&] { s.Desenhar(p, imagem.rect()); });
    }
    const QString saida = QStringLiteral("%1/g.xml").arg(fuzz::Pasta());
    // A write that fails with one of our exceptions ends the run quietly.
    if (!fuzz::SoNossas([&] { s.GravarArquivo(saida); }))
        return 0;
    TSimboloVetorial relido;
    fuzz::Verificar(fuzz::SoNossas([&] { relido.LerArquivo(saida); }),
                    QStringLiteral("a written symbol does not read back"));
    // This compares the symbols' XML text, not the bytes of the input and the written file.
    fuzz::Verificar(relido.ObterTextoXML() == s.ObterTextoXML(),
                    QStringLiteral("a symbol read back has another text"));
    return 0;
}
