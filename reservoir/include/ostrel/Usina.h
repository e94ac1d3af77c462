#pragma once
// One hydropower plant with its reservoir, the monthly simulation of its
// period and the search of the regularised flow. Plants form a cascade: every
// plant owns its tributaries and knows the array that holds it.
//
// Units: flows m3/s, volumes m3 (the level polynomial takes hm3, the area
// polynomial gives km2), levels and heads m, evaporation mm per month, energy
// MWh. Every series is indexed from month 0, the first month of the period.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CUsina;
class CDados1Page;
class CDados2Page;

// An array of plants that owns them (the sheet's root array, a plant's
// tributaries).
using CUsinaArray = std::vector<std::unique_ptr<CUsina>>;

// Every "," of the text becomes ".".
QString TrocarVirgulaPorPonto(const QString& texto);

// "Jan" ... "Dez" for the months 1 to 12.
QString NomeDoMes(int mes);
// The names of the wizard's fields that messages use: "Vazão de Mar/2001",
// "Evaporação de Mar", and "<curve> A<k>" for the coefficient k of a curve.
QString RotuloVazao(int mes, int ano);
QString RotuloEvaporacao(int mes);
QString RotuloCoeficiente(const QString& curva, int k);
extern const char* const CurvaVolumeNivel;  // "Volume X NA reservatório"
extern const char* const CurvaNivelArea;    // "NA reservatório X Área"

class CUsina {
public:
    // Seconds of a month in the volume balance and in the evaporation.
    static constexpr double SegundosMesBalanco = 2629800.0;
    static constexpr double SegundosMesEvaporacao = 2628000.0;
    static constexpr double Gravidade = 9.81;
    static constexpr double HorasMes = 730.5;
    // Steps the regularised-flow search may take before it gives up (the
    // first steps are of 1 m3/s, so the flow held must lie within about
    // that many m3/s of the start).
    static constexpr int MaximoPassosBusca = 100000;

    CDados1Page* Pagina1 = nullptr;
    CDados2Page* Pagina2 = nullptr;
    CUsinaArray* Pai = nullptr;  // not owned
    CUsinaArray Afluentes;       // owned

    QString Rio, NomeUsina, Lat, Longitude;
    double PotenciaInstalada = 0;
    double QuedaReferencia = 0;
    double VolumeTotal = 0, VolumeMorto = 0;
    double VolumeUtilInformado = 0;
    double PerdaHidraulica = 0;
    double Rendimento = 0;
    double VolumeUtilEngolimentoMaximo = 0;
    std::vector<double> CoefJusante, CoefVolumeNivel, CoefNivelArea;  // c0..c4
    std::vector<double> Evaporacao, Evaporacao2;                      // 12, January first
    int MesInicio = 0, AnoInicio = 0, MesFim = 0, AnoFim = 0;
    double VMO = 0;
    double FracaoUsos = 0;
    std::vector<double> VazoesNaturais;
    double VolumeUtil = 0;
    double VazaoRegularizada = 0;
    double VazaoMLT = 0;
    double NivelMinimo = 0, NivelMaximo = 0;
    std::vector<double> VazoesIncrementais;
    std::vector<double> VazoesDisponiveis;
    std::vector<double> VazoesAfluentes;
    std::vector<double> Balanco;
    std::vector<double> VolumeEvaporado;
    std::vector<double> Armazenamento;
    std::vector<double> PercentualUtil;
    std::vector<double> VolumeAcumulado;
    std::vector<double> NivelMontante;
    std::vector<double> VazaoTurbinada;
    std::vector<double> NivelJusante;
    std::vector<double> QuedaLiquida;
    std::vector<double> Energia;
    std::vector<double> VazaoDefluente;
    std::vector<double> VazaoVertida;
    std::vector<int> MesesDeficit;
    // Month-by-month simulations run on this plant so far: the measure of
    // what a search costs.
    long long Simulacoes = 0;

    CUsina() = default;
    CUsina(const CUsina&) = delete;
    CUsina& operator=(const CUsina&) = delete;

    // A plant with empty texts and arrays.
    static std::unique_ptr<CUsina> Criar(const QString& nome = QString());

    // Page 1's data; the efficiency comes in %, `vazaoInicial` is the start
    // of the regularised flow. Coefficient arrays need 5 entries, evaporation
    // arrays 12 (EListError otherwise).
    void DefinirDados(const QString& rio, const QString& nome, const QString& lat,
                      const QString& longitude, double potenciaInstalada, double quedaReferencia,
                      double volumeTotal, double volumeMorto, double volumeUtil,
                      double perdaHidraulica, double rendimentoPercentual,
                      double volumeUtilEngolimentoMaximo, double vmo, double nivelMinimo,
                      double nivelMaximo, double vazaoInicial,
                      const std::vector<double>& coefJusante,
                      const std::vector<double>& coefVolumeNivel,
                      const std::vector<double>& coefNivelArea,
                      const std::vector<double>& evaporacao,
                      const std::vector<double>& evaporacao2);

    // Takes the natural flows of the period, the VMO and the uses (% of the
    // VMO), then computes the available flows, simulates and searches the
    // regularised flow. Throws EMathError naming the fields responsible when
    // the data drive a month of the simulation to a value that is not
    // finite, and Exception naming them when the search cannot end (a flow
    // held too far from the start for its steps: an enormous useful volume,
    // inflow, evaporation or start). A run that throws leaves the plant's
    // flows, VMO, uses, useful volume, regularised flow and series as they
    // were, so the next run starts from where this one started.
    void Simular(const std::vector<double>& vazoesNaturais, double vmo, double usosPercentual);

    bool TemArmazenamento() const { return VolumeTotal != VolumeMorto; }
    CUsina* ProximaUsina() const;
    static int ContarUsinas(const CUsinaArray& usinas);
    // Walks the array from its last plant to its first, each plant's
    // tributaries before the plant, setting `Pai` and calling `visitar` for
    // every plant in that order.
    static void VisitarUsinas(CUsinaArray& usinas, const std::function<void(CUsina&)>& visitar);

    void CalcularVazoesIncrementais();
    void CalcularVazoesDisponiveis();
    void PrepararAfluencias();
    double NivelParaEvaporacao(int mes) const;
    void CalcularEvaporacao(int mes);
    // Simulates every month; EMathError (as Simular) at the first value
    // that is not finite.
    void SimularMeses();
    void CalcularVazaoRegularizada();
    // The smallest value of the series; EListError when it is empty.
    static double Minimo(const std::vector<double>& serie);
    // c0 + c1 x + ... + c4 x^4; EListError when fewer than 5 coefficients.
    static double Polinomio(const std::vector<double>& coef, double x);

    // Appends this plant's report section (HTML, see Relatorio.h).
    void EscreverRelatorio(QString& saida, int anoInicio, int mesInicio) const;

    int MesesDoPeriodo() const;

private:
    // EMathError naming the fields that drove month `i` (or the mean inflow)
    // to a value that is not finite; nothing when every value is finite.
    void ExigirMesFinito(size_t i) const;
    void ExigirMediaFinita() const;
    // Exception naming the fields that keep the search, started at
    // `inicio`, from converging.
    [[noreturn]] void ErroBuscaSemConvergencia(double inicio) const;
};
