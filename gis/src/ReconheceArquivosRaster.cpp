/*
 * Reads one raster picture into the object list and writes every picture in the list, each to its
 * own file with its georeference written beside it. Ler adds a loaded TGISImagem to the list and
 * recomputes the limits. Gravar checks the format once, from the first file name, before anything
 * is written. It then numbers the pictures through NomeDaImagem. A static object registers the
 * handler for four picture types.
 */
#include "telvarn/ReconheceArquivosRaster.h"

#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"
#include "telvarn/GISElementos.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <memory>

TTratadorArquivosRasters::TTratadorArquivosRasters(TGISObjetoList* lista) : TGISTratadorDeArquivo(lista) {}

// Any device is accepted and nothing is read from it.
bool TTratadorArquivosRasters::Reconhece(QIODevice&) { return true; }

void TTratadorArquivosRasters::Ler(const QString& arquivo)
{
    // The unique_ptr frees the picture on the early return; ownership passes to the list only at
    // Add.
    auto imagem = std::make_unique<TGISImagem>();
    QString recusa;
    if (!imagem->LerArquivo(arquivo, &recusa)) {
        // What is no plain file is named with what it is.
        MessageDlg(recusa.isEmpty() ? QStringLiteral("Arquivo em formato desconhecido!") : recusa, mtError, mbOK, 0);
        return;
    }
    Lista->Add(imagem.release());
    Lista->CalcularLimites();
}

namespace {

// The extension of a name without its dot, "" when it has none.
QString Extensao(const QString& arquivo)
{
    const QString nome = QFileInfo(arquivo).fileName();
    const int ponto = nome.lastIndexOf(QLatin1Char('.'));
    return ponto < 0 ? QString() : nome.mid(ponto + 1);
}

// The name without the extension (and without a trailing dot).
QString SemExtensao(const QString& arquivo)
{
    const QString nome = QFileInfo(arquivo).fileName();
    const int ponto = nome.lastIndexOf(QLatin1Char('.'));
    if (ponto < 0)
        return arquivo;
    // The extension and its dot are cut from the whole path, so the folder stays: for "/d/a.png",
    // nome is "a.png" and ponto is 1, so 5 - 1 = 4 characters go and "/d/a" remains.
    return arquivo.left(arquivo.size() - (nome.size() - ponto));
}

bool FormatoGravavel(const QByteArray& formato)
{
    // An empty format is refused before the writer list is asked.
    return !formato.isEmpty() && QImageWriter::supportedImageFormats().contains(formato);
}

}  // namespace

// The first picture keeps the name; from the second on, "_k" goes before the extension, and a name
// without one gets "jpg": "mapa" with k = 3 gives "mapa_3.jpg".
QString TTratadorArquivosRasters::NomeDaImagem(const QString& arquivo, int k)
{
    QString ext = Extensao(arquivo);
    if (ext.isEmpty())
        ext = QStringLiteral("jpg");
    QString base = SemExtensao(arquivo);
    if (k >= 2)
        base += QLatin1Char('_') + QString::number(k);
    return base + QLatin1Char('.') + ext;
}

void TTratadorArquivosRasters::Gravar(const QString& arquivo)
{
    const QString primeiro = NomeDaImagem(arquivo, 1);
    // Every numbered name keeps the same extension, so this one format serves all pictures.
    const QByteArray formato = Extensao(primeiro).toLower().toLatin1();
    if (!FormatoGravavel(formato))
        throw EInOutError(QStringLiteral("Não é possível gravar imagens no formato \"%1\" (arquivo \"%2\").")
                              .arg(Extensao(primeiro), primeiro));

    // Only pictures are counted, so other objects in the list leave no gaps in the numbering.
    int k = 0;
    for (TGISObjeto* objeto : *Lista) {
        const auto* imagem = dynamic_cast<const TGISImagem*>(objeto);
        if (!imagem)
            continue;
        ++k;
        const QString nome = NomeDaImagem(arquivo, k);
        QImage figura = imagem->Bitmap;
        // Palette and alpha pictures are turned into plain 32-bit RGB before they reach the
        // writer.
        if (figura.format() == QImage::Format_Indexed8 || figura.hasAlphaChannel())
            figura = figura.convertToFormat(QImage::Format_RGB32);

        // QSaveFile writes to a temporary file; cancelWriting or a failed commit leaves any
        // existing file unchanged.
        QSaveFile saida(nome);
        if (!saida.open(QIODevice::WriteOnly))
            throw EInOutError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                                  .arg(nome, saida.errorString()));
        QImageWriter escritor(&saida, formato);
        if (!escritor.write(figura)) {
            saida.cancelWriting();
            throw EInOutError(QStringLiteral("Não foi possível gravar a imagem \"%1\": %2")
                                  .arg(nome, escritor.errorString()));
        }
        DescarregarGravacao(saida, nome);
        if (!saida.commit())
            throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                                  .arg(nome, saida.errorString()));
        // The georeference is written only after the picture is committed, and is named after it.
        GravarGeoReferencia(*imagem, nome);
    }
}

TGISRet TTratadorArquivosRasters::LerGeoreferencia(const QString& arquivo)
{
    // The georeference is read from the file NomeArquivoGEO derives from the picture's name.
    return TGISImagem::LerArquivoGEO(TGISImagem::NomeArquivoGEO(arquivo));
}

void TTratadorArquivosRasters::GravarGeoReferencia(const TGISImagem& imagem, const QString& arquivo)
{
    imagem.GravarArquivoGEO(arquivo);
}

// ---------------------------------------------------------------------------
// Registration: the picture types enter the registry when the library is
// loaded and leave it when the library is unloaded.

namespace {
struct RegistroRasters {
    RegistroRasters()
    {
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorArquivosRasters>(
            QStringLiteral("jpeg"), QStringLiteral("Arquivo do JPEG (*.jpg)|*.jpg"),
            QStringLiteral("Arquivo do JPEG (*.jpg)|*.jpg"));
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorArquivosRasters>(
            QStringLiteral("png"), QStringLiteral("Arquivo do PNG (*.png)|*.png"),
            QStringLiteral("Arquivo do png (*.png)|*.png"));
        // Read only: the toolkit has no GIF writer.
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorArquivosRasters>(
            QStringLiteral("gif"), QStringLiteral("Arquivo do gif (*.gif)|*.gif"), QString());
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorArquivosRasters>(
            QStringLiteral("Bitmap"), QStringLiteral("Arquivo bitmap (*.bmp)|*.bmp"),
            QStringLiteral("Arquivo bitmap (*.bmp)|*.bmp"));
    }
    ~RegistroRasters() { TGISObjetoList::RemoverRegistroTratadorDeArquivo<TTratadorArquivosRasters>(); }
};
const RegistroRasters registroRasters;
}  // namespace
