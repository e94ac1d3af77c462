#pragma once
// Georeferenced pictures as map layers. Reading gives one TGISImagem placed
// on the rectangle of the picture's ".geo" file; writing saves each image of
// the list as a picture with its own ".geo".
//
// Types registered while the library is loaded: "jpeg", "png", "gif" (read
// only: the toolkit writes no GIF) and "Bitmap". The old metafile types are
// not offered: the toolkit reads no WMF or EMF.
#include "telvarn/GISBase.h"

class TGISImagem;

class TTratadorArquivosRasters : public TGISTratadorDeArquivo {
public:
    explicit TTratadorArquivosRasters(TGISObjetoList* lista);

    // Appends the picture as one image and recomputes the list's Limites.
    // A picture that cannot be loaded shows "Arquivo em formato
    // desconhecido!" and changes nothing; a bad ".geo" throws EInOutError.
    void Ler(const QString& arquivo) override;
    // Writes every image of the list. The format follows the name's
    // extension ("jpg" when it has none, which is then added), whatever type
    // was chosen. The first image goes to the name, image k >= 2 to
    // "<name>_k.<ext>"; each gets its ".geo". An extension the toolkit
    // cannot write throws EInOutError before anything is written.
    void Gravar(const QString& arquivo) override;
    bool Reconhece(QIODevice& dispositivo) override;

    // The rectangle held by a picture's ".geo" file (the name may be the
    // picture's or the sidecar's). Throws EInOutError when it is missing or
    // its first line does not hold four integers.
    TGISRet LerGeoreferencia(const QString& arquivo);
    // Writes the image's Area as the ".geo" file of the picture `arquivo`.
    void GravarGeoReferencia(const TGISImagem& imagem, const QString& arquivo);

    // The file the k-th image (from 1) of a write to `arquivo` goes to.
    static QString NomeDaImagem(const QString& arquivo, int k);
};
