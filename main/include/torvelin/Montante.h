#pragma once
// The upstream tracer: given a clicked river reach and the Otto-coded layers
// of the map, it collects every reach and sub-basin upstream (attribute
// "COBACIA"), paints them, computes the drainage area, main-stem length and
// drainage density of the clicked point, writes them to the information
// viewer, and marks the stations that stand on an upstream reach.
//
// The tracer holds pointers into the map's layers (the reach layer, the
// objects of the trace) and puts its marker into the reach layer as that
// layer's first object: whoever frees or replaces map layers calls Limpar()
// first, which takes the marker back and forgets every pointer.
//
// The upstream reaches are painted through a highlight (TDestaque) that
// leaves each reach's own colour in place: Limpar takes it off every reach
// at once, whatever the size of the trace, so a click after a large trace
// does not pay for it. Objects that take no highlight are painted and given
// their colour back one by one.
#include "halvium/Cores.h"
#include "merrowin/GISUtils.h"
#include "telvarn/GISBase.h"
#include "torvelin/Otto.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class TGISCamada;
class TGISLinha;
class TGISObjeto;
class TGISPonto;
class TVisualizadorInformacoes;

class TMontante {
public:
    TMontante();
    ~TMontante();
    TMontante(const TMontante&) = delete;
    TMontante& operator=(const TMontante&) = delete;

    // Traces upstream of `objeto` clicked at `posicao`. `camadas[0]` is the
    // reach layer (the clicked object's), the optional `camadas[1]` the
    // sub-basin layer. False, with nothing changed, when there is no object,
    // no layer, or the object is not a line or has no "COBACIA" (a pipeline,
    // a canal: no reach, so no trace). A numeric attribute that is not
    // a number throws EConvertError (the trace then stands as far as it got).
    bool Executar(const TGISPosicao& posicao, TGISObjeto* objeto, const QList<TGISCamada*>& camadas);

    // Takes the marker off the reach layer (without freeing it), shows the
    // upstream reaches in their own colour again (the one each had before
    // the trace, or the one given to it since) and paints the basins white,
    // forgets the layer and the reach, zeroes the measures.
    void Limpar();

    // Marks the stations of one point layer against the trace (see the .cpp).
    void AssociarPontosTrechos(TGISCamada* camada, double distanciaMaxima);

    // The reach of `Trechos` nearest to `posicao` in list order: the walk
    // stops at the first one within `distanciaMaxima` (nautical miles); when
    // none is within it, the nearest one. Returns its index (-1 when
    // `Trechos` is empty) and its distance in `distancia`.
    int LocalizarTrechoProximo(const TGISPosicao& posicao, double distanciaMaxima, double& distancia) const;
    // The same answer for a station within the distance, found through a
    // grid of the reaches' boxes: -1 (and an infinite distance) when no
    // reach is within it.
    int LocalizarTrechoProximoGrade(const TGISPosicao& posicao, double distanciaMaxima, double& distancia);

    // The index of the reach layer is rebuilt when the layer's objects change;
    // call this after changing the codes of objects in place.
    void InvalidarIndice();

    // --- state read by the program ----------------------------------------
    TGISObjeto* Trecho = nullptr;  // the clicked reach (not owned)
    int IndiceSegmento = 0;
    TGISRet Limites{};
    TGISCamada* Camada = nullptr;  // the reach layer (not owned)
    TColor CorMarcador = 0;
    TColor CorDestaque = 0x0000FF;
    double AreaDrenagem = 0.0;       // km²
    double CompRio = 0.0;            // main-stem length, in the unit of NUCOMPTREC (m)
    double DensidadeDrenagem = 0.0;  // km / km²
    // Share of the clicked reach upstream of the clicked point (0..1).
    double Parcela = 1.0;
    std::vector<TGISObjeto*> Trechos;  // upstream reaches, the clicked one first (not owned)
    std::vector<TGISObjeto*> Bacias;   // upstream sub-basins (not owned)
    QPointer<TVisualizadorInformacoes> Visualizador;
    // Stores the reach given to a station (the data module's AtribuirTrechoRio);
    // nothing is stored when empty.
    std::function<void(TGISObjeto*)> GravarTrechoRio;

    TGISPonto* Marcador() const { return m_marcador.get(); }

    // Number text of an attribute: blanks trimmed, a comma or a point as
    // decimal mark. Throws EConvertError.
    static double ConverterNumero(const QString& texto);
    // Distance in nautical miles from a position to the first part of a
    // line: infinite without a part or position, the distance to the only
    // position of a one-position part.
    static double DistanciaPontoLinha(const TGISObjeto* trecho, const TGISPosicao& posicao);
    // Main-stem test of a reach against the clicked reach.
    bool BaciaEstaAMontante(const TGISObjeto* objeto) const;

private:
    void SelecionarTrechosMontante(TGISObjeto* trecho, TGISCamada* camada);
    void SelecionarBaciasMontante(TGISObjeto* trecho, TGISCamada* camada);
    void PosicionarMarcador(const TGISPosicao& posicao);
    void ColorirTrechos(TColor cor);
    void CalcularAreaDrenagem();
    double CalcularParcela() const;
    std::pair<double, double> MenoresDistancias(const TGISPosicao& a, const TGISPosicao& b) const;
    void MostrarInformacoes(const TGISObjeto* clicado, const TGISPosicao& posicao);
    void AtualizarIndice(TGISCamada* camada);
    bool IndiceEmDia(const TGISCamada* camada) const;
    void ConstruirGrade();

    std::unique_ptr<TGISPonto> m_marcador;
    bool m_marcadorNaCamada = false;
    TDestaque m_destaque;
    // Upstream objects that took no highlight, with the colour each had.
    std::vector<std::pair<TGISObjeto*, TColor>> m_coresOriginais;
    std::vector<bool> m_cursoPrincipal;  // beside Trechos: on the clicked code's main stem
    QString m_codigoClicado;

    TIndiceOtto m_indice;
    const TGISCamada* m_camadaIndexada = nullptr;
    uint64_t m_versaoIndexada = 0;

    // Grid of the upstream reaches' boxes (built on demand after a trace).
    struct TGrade {
        bool Valida = false;
        TGISRet Caixa{};
        int Linhas = 0, Colunas = 0;
        double AlturaCelula = 1, LarguraCelula = 1;
        std::vector<std::vector<int>> Celulas;
        std::vector<TGISRet> Caixas;
    } m_grade;
};
