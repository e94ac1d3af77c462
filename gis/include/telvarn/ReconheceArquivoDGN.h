#pragma once
// CAD drawings as map layers, read through plug-in libraries (see
// telvarn/PluginDGN.h). Each loaded plug-in registers one read-only type
// named after its file; reading picks the plug-in by the file's extension
// and turns every element it delivers into a point, line, area, circular
// area or picture. When a plug-in delivers UTM grid values, the zone,
// ellipsoid and unit come from the drawing's ".geo" or from the dialog
// TfrmConfigurarDGN.
#include "telvarn/GISBase.h"
#include "telvarn/PluginDGN.h"

#include <QStringList>
#include <exception>

class TGISObjeto;

class TTratadorDeArquivosDGN : public TGISTratadorDeArquivo {
public:
    explicit TTratadorDeArquivosDGN(TGISObjetoList* lista);

    // Imports the drawing into the list (not cleared first) and recomputes
    // its Limites. Throws "Arquivo em Formato Inválido!!" when no loaded
    // plug-in takes the extension or the plug-in rejects the file (elements
    // delivered before stay in the list); the first error met while
    // building an element (a coordinate that is no number, a broken record)
    // is thrown once the plug-in returns, and the elements after it are
    // skipped. A cancelled UTM dialog imports nothing, without error.
    void Ler(const QString& arquivo) override;
    // CAD types are read-only: nothing is written.
    void Gravar(const QString& arquivo) override;
    bool Reconhece(QIODevice& dispositivo) override;

    // Builds and appends the element of one record; other kinds are
    // ignored. Throws for a broken record. Returns 1.
    int CallBack(uint16_t tipo, const void* registro);
    // World position of a coordinate pair: degrees, or UTM grid values x
    // Fator in Zona on Elipsoide when UTM is set; x 3600 rounded. Throws
    // EMathError for a value that is no number or out of range.
    TGISPosicao ConvertePonto(double norte, double leste) const;

    // New objects (owned by the caller).
    TGISObjeto* LerPonto(const TPluginPonto* registro) const;
    TGISObjeto* LerLinha(const TPluginLinha* registro) const;
    TGISObjeto* LerArea(const TPluginArea* registro) const;
    TGISObjeto* LerAreaCircular(const TPluginAreaCircular* registro) const;
    TGISObjeto* LerImagem(const TPluginImagem* registro) const;

    // Unloads every plug-in, then loads the "*.so" files of the absolute
    // folder in name order. A library is used when it exports the four
    // required functions and iInicializar does not return 0; the others
    // are left out silently. Only what no one but the user and root can
    // change is loaded: a relative folder, or one (symlinks resolved) that
    // another user owns or others can write, or a folder above it that
    // others can write and that is not sticky, throws EInOutError and
    // changes nothing; a file that another user owns or others can write
    // (for a symlink: its target, and the target's folders as above) is not
    // loaded at all. Returns one message per refused file (also logged).
    static QStringList AtualizarPlugins(const QString& pasta);
    // Calls iFinalizar of every plug-in, releases it and removes its type.
    static void DescarregarPlugins();
    // File names of the loaded plug-ins, in load order.
    static QStringList Plugins();

    bool UTM = false;
    QString Zona = QStringLiteral("22K");
    double Fator = 1.0;
    int Elipsoide = 19;

private:
    friend struct ChamadaDoPlugin;
    std::exception_ptr m_erro;
};
