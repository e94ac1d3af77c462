#pragma once
// Monthly series of the stations: a monthly value with its origin code
// (TCelula), the series of one station (TSequencia) and the lists that own
// them, the statistics used to fill gaps (TEstatistica for one base series,
// TEstatisticaAreaDrenagem for several), and the point records read from the
// databases (TEstacaoDrenagem).
//
// Nothing here touches a database. Dates are day serials counted from
// 1899-12-30 (merrowin/Texto.h); every month computation uses the calendar
// year and month of such a serial.
#include "merrowin/Texto.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QTableWidget;

// A colour as the old platform stored it: low byte red ($0000FF is red).
using TColor = int32_t;

// Where a monthly value came from.
enum TOrigemCelula : uint8_t {
    ocObservado = 0,  // read from the database (observed or consolidated)
    ocDigitado = 1,   // typed by the user in a grid
    ocEstimado = 2,   // filled or extended by the gap-filling form
    ocImportado = 3,  // imported from the web service
    ocAusente = 4,    // missing; value -1.0
};

constexpr int QuantidadeOrigens = 5;

// Grid font colour of each origin, indexed by the code: black, red, green,
// grey, blue.
extern const TColor CoresOrigem[QuantidadeOrigens];
// The colour of an origin; a code outside the table gives black.
TColor CorDaOrigem(TOrigemCelula origem);

// The code under which a value of this origin is stored in
// Vazoes.OrigemInformacao: typed 3, estimated 1, imported 2. Observed and
// missing values are never stored: -1.
int CodigoGravadoDaOrigem(TOrigemCelula origem);

// One monthly value.
class TCelula {
public:
    TCelula() = default;
    // Sets origin and value together; the date is left as it is.
    void Atribuir(TOrigemCelula origem, double valor);

    double Valor = 0.0;                  // -1.0 when missing
    TOrigemCelula Origem = ocObservado;  // origin code
    TDateTime Data = 0.0;                // the month the cell stands for
};

// The cells of one series, owned. An index outside 0..Count()-1 throws
// EListError.
class TCelulaList {
public:
    TCelulaList() = default;
    TCelulaList(const TCelulaList&) = delete;
    TCelulaList& operator=(const TCelulaList&) = delete;

    int Count() const { return static_cast<int>(m_itens.size()); }
    TCelula* ObterItem(int i) const;
    // Takes ownership of the cell.
    void Adicionar(TCelula* celula);
    // Frees every cell.
    void Limpar();

private:
    std::vector<std::unique_ptr<TCelula>> m_itens;
};

// The number of calendar months from the month of `inicio` to the month of
// `fim`, both counted; days are ignored. An end month before the start month
// gives 0.
int ContarMeses(TDateTime inicio, TDateTime fim);

// The role under which column 0 of a grid row keeps its series
// (the pointer as a quintptr); see TSequencia::PreencherLinhaGrade.
constexpr int PapelSequenciaGrade = 0x0100;  // Qt::UserRole

// The monthly series of one station.
class TSequencia {
public:
    // A series of `quantidade` bare cells (value 0.0, origin ocObservado,
    // date 0); not selected, dates 0. The loaders then set every cell.
    TSequencia(const QString& nome, int quantidade);
    // A series of ContarMeses(dataInicial, dataFinal) cells: cell k is dated
    // the first day of the k-th month from the month of `dataInicial`, with
    // origin ocAusente and value -1.0. The two dates are kept as given.
    TSequencia(const QString& nome, TDateTime dataInicial, TDateTime dataFinal);
    TSequencia(const TSequencia&) = delete;
    TSequencia& operator=(const TSequencia&) = delete;

    // Frees every cell and creates `n` bare cells.
    void DefinirQuantidade(int n);
    int Quantidade() const { return Celulas.Count(); }

    // Cell i (from 0); an index outside the series throws EListError.
    TCelula* ObterCelula(int i) const { return Celulas.ObterItem(i); }
    double ObterValor(int i) const { return Celulas.ObterItem(i)->Valor; }
    TOrigemCelula ObterOrigem(int i) const { return Celulas.ObterItem(i)->Origem; }
    void AtribuirCelula(int i, TOrigemCelula origem, double valor);

    // The cell of the calendar month that holds `data`, whatever the day of
    // the month `data` and the cells carry: nullptr when that month lies
    // before the month of DataInicial or after the month of DataFinal, or
    // when no cell is dated in it.
    TCelula* LocalizarCelulaPorData(TDateTime data) const;
    // Finds the cell as above; when found, its date becomes `data` and it
    // takes origin and value. Returns the cell or nullptr.
    TCelula* AtribuirValorNaData(TDateTime data, TOrigemCelula origem, double valor);

    // Writes the series into row `linha` of a grid: column 0 gets the name
    // and the series (role PapelSequenciaGrade); columns 1.. get one calendar
    // month each from the month of `dataInicial` to the month of `dataFinal`,
    // the value with two decimals and the process's decimal separator, or an
    // empty text for a missing month or one outside the series. The grid is
    // widened (never narrowed) to the months plus one column, and gets rows
    // up to `linha` when it has fewer.
    void PreencherLinhaGrade(QTableWidget* grade, int linha, TDateTime dataInicial,
                             TDateTime dataFinal);

    QString Nome;            // station code or name; the key of the series
    TCelulaList Celulas;     // one cell per month, in month order
    uint8_t Selecionada = 0; // 1 when the series takes part in grids, estimation, storing
    TDateTime DataInicial = 0.0;
    TDateTime DataFinal = 0.0;
};

// The series kept in column 0 of a grid row by PreencherLinhaGrade, or nullptr.
TSequencia* SequenciaDaLinha(const QTableWidget* grade, int linha);

// A list of series; it owns them unless created as a borrowing list.
class TSeqList {
public:
    explicit TSeqList(bool proprietaria = true) : m_proprietaria(proprietaria) {}
    ~TSeqList();
    TSeqList(const TSeqList&) = delete;
    TSeqList& operator=(const TSeqList&) = delete;

    bool Proprietaria() const { return m_proprietaria; }
    int Count() const { return static_cast<int>(m_itens.size()); }
    // Series i; an index outside the list throws EListError.
    TSequencia* ObterItem(int i) const;
    void Adicionar(TSequencia* s);
    // Takes the series out of the list and frees it when the list owns it.
    void Remover(TSequencia* s);
    // Empties the list, freeing the series when the list owns them.
    void Limpar();
    // The first series whose name equals `nome` exactly (case-sensitive).
    TSequencia* LocalizarPorNome(const QString& nome) const;

private:
    bool m_proprietaria;
    std::vector<TSequencia*> m_itens;
};

// Statistics of one base series X against the series to fill Y. The callers
// put in only the months valid in both series.
//
// No routine here returns NaN or infinity: an empty array, too few pairs or
// a zero variance throws EMathError.
class TEstatistica {
public:
    void DefinirTamanho(int n);
    void AtribuirX(int i, double v);
    void AtribuirY(int i, double v);

    static double Somatorio(const std::vector<double>& a);
    // Throws EMathError for an empty array.
    static double CalcularMedia(const std::vector<double>& a);
    // Population variance: sum of (mean - a_i)^2 / count. Throws EMathError
    // for an empty array.
    static double CalcularVariancia(const std::vector<double>& a);

    // Least squares line Y = a*X + b over the N pairs. Throws EMathError for
    // fewer than two pairs or when every X is equal.
    void CalcularRegressaoLinear(double& a, double& b) const;
    // Pearson's r. Throws EMathError for fewer than two pairs or when X or Y
    // has zero variance.
    double CalcularCorrelacao() const;

    std::vector<double> X;  // independent values (base series)
    std::vector<double> Y;  // dependent values (series to fill)
    int N = 0;              // number of pairs
};

// A linear combination of several base series estimating a target series,
// month by month over the same month positions.
class TEstatisticaAreaDrenagem {
public:
    void DefinirQuantidade(int n);
    void AtribuirCoeficiente(int j, double c);
    void AtribuirSequencia(int j, TSequencia* s);
    // 0 and nullptr when j is outside 0..Quantidade-1.
    double ObterCoeficiente(int j) const;
    TSequencia* ObterSequencia(int j) const;

    // Sum over the bases of coefficient * base value at month i, without
    // looking at origins. A missing base or a base without month i throws.
    double Estimar(int i) const;
    // Over the target's months flagged in MesesValidos: syy = sum of y^2,
    // c = (sum of y)^2 / m. Throws EMathError when no month is valid.
    void CalcularSomas(double& syy, double& c) const;
    // The multiple correlation coefficient R of the target on the bases with
    // the current coefficients; 0 without target or bases. Throws
    // EMathError when no month is usable in the target and in every base,
    // or when the target does not vary over those months; throws Exception
    // when a base is missing or shorter than the target.
    double CalcularCorrelacaoMultipla();

    std::vector<double> Coeficientes;   // one per base series
    TSequencia* Alvo = nullptr;         // series to fill, not owned
    std::vector<TSequencia*> Bases;     // base series, not owned
    int Quantidade = 0;                 // number of base series
    std::vector<bool> MesesValidos;     // per month of the target
};

// Kind of a point read from a database.
enum TTipoPonto : uint8_t {
    tpPosto = 1,        // gauging station (estacao, main database)
    tpBarragem = 2,     // dam or reservoir (reservatorios, flood-routing database)
    tpPoco = 3,         // well (poco, register database)
    tpCaptacao = 4,     // intake (captacao, register database)
    tpColetaSolo = 5,   // soil-sampling point (tb_pontos, tipo 2)
    tpAmostraAgua = 6,  // water-sampling point (tb_pontos, tipo 1)
};

// "Posto", "Barragem", "Poço", "Captação", "Coleta de Solo",
// "Amostra de Água"; an empty text for another code.
QString RotuloTipoPonto(TTipoPonto tipo);

// A point read from one of the databases.
class TEstacaoDrenagem {
public:
    int Id = 0;
    double AreaDrenagem = 0.0;  // km²; 0 for wells and intakes
    QString Nome;
    double Latitude = 0.0;      // decimal degrees as stored
    double Longitude = 0.0;
    double Altitude = 0.0;      // metres as stored; 0 for wells and intakes
    TTipoPonto Tipo = tpPosto;
    TDateTime PeriodoEscalaInicio = 0.0;  // 0 when not stored
    TDateTime PeriodoEscalaFim = 0.0;
    int Previsto = 0;           // planned-reservoir flag of the reservoir table
};

// Points, owned. An index outside the list throws EListError.
class TEstacaoDrenagemList {
public:
    TEstacaoDrenagemList() = default;
    TEstacaoDrenagemList(const TEstacaoDrenagemList&) = delete;
    TEstacaoDrenagemList& operator=(const TEstacaoDrenagemList&) = delete;

    int Count() const { return static_cast<int>(m_itens.size()); }
    TEstacaoDrenagem* ObterItem(int i) const;
    void Adicionar(TEstacaoDrenagem* p);
    void Limpar();

private:
    std::vector<std::unique_ptr<TEstacaoDrenagem>> m_itens;
};
