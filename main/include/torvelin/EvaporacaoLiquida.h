#pragma once
// Net evaporation of a reservoir: the evaporation of the water surface
// (Morton's CRLE, or a classical lake method) minus the actual
// evapotranspiration of the land around it (Morton's CRAE, or a soil water
// balance on a reference evapotranspiration), month by month, for a
// climatological station or for a point interpolated from the stations'
// stored results.
//
// TEvaporacaoLiquida is the engine: it reads the station series and stores
// the results through the data module and runs without a window.
// TForm3 is the window over it ("Variáveis Climatológicas").
#include "torvelin/Tipos.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TdtmDAO;

// Methods of the computation (the values are the items of the window's
// choices and the codes passed to CalcularVariaveis).
enum TMetodoEvaporacao { meMorton = 0, meClassico = 1 };
enum TMetodoETo { etoPenmanMonteith = 0, etoBlaneyCriddle = 1, etoHargreavesSamani = 2 };
enum TMetodoELa { elaKohler = 0, elaLinacre = 1, elaTanqueClasseA = 2 };

// The climate series of one station and year, January first. A month
// without a value is -1 and flagged in Ausente.
struct TSeriesClimaticas {
    using TMeses = std::array<long double, 12>;
    TMeses T{}, Tmax{}, Tmin{}, Vento{}, Tanque{}, P{}, Insolacao{}, UR{};
    // Per variable code: the list was empty or a month is missing.
    bool Incompleta[8] = {};
    // The codes in the order of the members above: 10, 11, 12, 40, 60, 70, 80, 90.
    static const int Codigos[8];
};

class TEvaporacaoLiquida {
public:
    using TMeses = std::array<long double, 12>;

    // Without a data module the program's one (dtmDAO) is used.
    explicit TEvaporacaoLiquida(TdtmDAO* dao = nullptr);

    // Reads the eight climate series of station `idEstacao` in year `ano`.
    void CarregarSeries(int idEstacao, int ano, TSeriesClimaticas& series);

    // Computes the year of one station (latitude in degrees, altitude in m)
    // into the twelve-month arrays. False, with the arrays unchanged, when a
    // series the computation needs has no row or a missing month
    // (temperatures, wind, precipitation, sunshine and humidity always, pan
    // evaporation for the Class A pan). Model errors throw EMathError, also
    // leaving the arrays unchanged.
    bool CalcularVariaveis(int idEstacao, int ano, long double altitude, long double latitude, int metodo,
                           int metodoETo, int metodoELa);
    // The same on series already read.
    bool CalcularSeries(const TSeriesClimaticas& series, int ano, long double altitude, long double latitude,
                        int metodo, int metodoETo, int metodoELa);

    // The year at a point, from the stations' stored results (Morton; ETo and
    // lake evaporation of the classical methods) and, for the classical ETR,
    // from the computation of every station in `estacoes` interpolated at
    // the point. A month without a value is -1, and so is its EL.
    void CalcularPonto(int ano, long double latitude, long double longitude, int metodo, int metodoETo,
                       int metodoELa, const QStringList& estacoes);

    // Month by month, the values of the records weighed by the inverse
    // squared distance of their stations to the point. A station at the
    // point gives its own value (the mean of such stations); a station not
    // found, or a value of -1, is left out; a month without any value is -1.
    TMeses InterpolarEstacoes(const std::vector<TEstacaoValorAnual>& registros, long double latitude,
                              long double longitude);

    // Recomputes and stores the results of every station and year in
    // precipitacaoestacao: Morton (codes 6 and 7), the three reference
    // evapotranspirations with their water balances (0 to 3, 9, 10) and
    // the Kohler and Linacre lake evaporations (4, 5). The table is
    // replaced in one transaction: an error leaves the old rows. A station
    // that is not found or lacks a series in a year stores nothing for it.
    // `progresso` (optional) is told each station-year done and the total.
    // The result says what was stored: the stations and years with at least
    // one result, and the station-years.
    struct TResumoIndexacao {
        int Estacoes = 0;
        int Anos = 0;
        int EstacoesAno = 0;
        int PrimeiroAno = 0, UltimoAno = 0;  // 0 when nothing was stored
    };
    TResumoIndexacao Indexar(const QStringList& estacoes, const QList<int>& anos,
                             const std::function<void(int feitos, int total)>& progresso = {});
    // The message that tells the user what an indexing stored.
    static QString TextoResumo(const TResumoIndexacao& resumo);

    // Classical inputs: the soil's available water capacity (mm) and the
    // pan coefficient.
    long double CAD = 100.0L;
    long double CoeficienteTanque = 0.0L;

    // Month arrays (January first); -1 is "no value".
    TMeses P{}, EwELa{}, ETR{}, EL{}, ETo{};
    // The water balance's accumulated loss, storage, excess and deficit.
    TMeses NAc{}, ARM{}, EXC{}, DEF{};

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
};

class TGrupoOpcoes;

// The window "Variáveis Climatológicas". Created once; Executar prepares it
// and shows it modally.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TForm3() override;

    // Resets the choices (Morton, Kohler, Penman-Monteith, water balance),
    // lists the climatological stations after "Nenhuma", clears the boxes and
    // the grid and shows the window modally.
    int Executar();

    bool CalcularVariaveis(int idEstacao, int ano, long double altitude, long double latitude, int metodo,
                           int metodoETo, int metodoELa);
    // The station of CBestacao with the choices and the numbers typed.
    bool CalcularEstacao(int ano);
    void CalcularPonto(int ano);
    TEvaporacaoLiquida::TMeses InterpolarEstacoes(const std::vector<TEstacaoValorAnual>& registros,
                                                   long double latitude, long double longitude);
    void PreencherAno(int bloco, int ano);
    void MostrarPosicaoEstacao();
    void Limpar();
    // Writes the grid to the report the user names. False, with a message
    // and nothing written, when the period starts after its end, when the
    // grid was not computed for the choices shown, or when it holds no
    // value at all (the window then stays open).
    bool Exportar();
    // The message for a period whose start year comes after its end year;
    // empty for any other period (a year list without a choice included).
    QString ErroPeriodo() const;
    // The method line of the report: the captions of the choices in force.
    QString LinhaMetodo() const;

    // Handlers, public so tests drive them as clicks.
    void BitBtn1Click();  // Visualizar
    void BitBtn3Click();  // Indexar
    void BitBtn4Click();  // Exportar
    void BitBtn2Click();  // Fechar
    void CBestacaoChange();
    void RGmetodoClick();
    void RGETLaClick();

    TEvaporacaoLiquida& Motor() { return m_motor; }

    // Replaceable so tests neither block nor show boxes: the modal run, a
    // confirmation (true for Yes), an information or error message, and
    // the save dialog (an empty name when cancelled).
    std::function<int()> Mostrar;
    std::function<bool(const QString&)> Confirmar;
    std::function<void(const QString&)> Informar;
    std::function<void(const QString&)> MostrarErro;
    std::function<QString()> EscolherArquivo;

    QComboBox* CBestacao = nullptr;
    QLineEdit* EDlat = nullptr;
    QLineEdit* EDlong = nullptr;
    QLineEdit* EDalt = nullptr;
    QComboBox* CBanoInicio = nullptr;
    QComboBox* CBAnoFim = nullptr;
    TGrupoOpcoes* RGmetodo = nullptr;
    TGrupoOpcoes* RGETo = nullptr;
    TGrupoOpcoes* RGETLa = nullptr;
    TGrupoOpcoes* RGETR = nullptr;
    QLineEdit* EdCAD = nullptr;
    QLabel* LabelCAD = nullptr;
    QLabel* LabelMm = nullptr;
    QLineEdit* EDcoef = nullptr;
    QLabel* LabelCoef = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;

    // The grid as the window opens: the month labels, no value.
    void EsvaziarGrade();
    // True when the grid holds the results computed by "Visualizar" for the
    // station, position, period and methods the window shows now.
    bool GradeDasEscolhas() const;
    // True when some value cell of the grid holds a text.
    bool GradeTemValores() const;

private:
    // What a grid was computed for.
    struct TEscolhas {
        QString Estacao, Latitude, Longitude, Altitude, Inicio, Fim, CAD, Coeficiente;
        int Metodo = -1, MetodoETo = -1, MetodoELa = -1;
        friend bool operator==(const TEscolhas&, const TEscolhas&) = default;
    };
    TEscolhas EscolhasMostradas() const;
    void MostrarInicioPosicao();
    void PrepararEntradasClassicas();
    QStringList Estacoes() const;
    void CelulaFixa(int linha, int coluna, const QString& texto);
    void Celula(int linha, int coluna, long double valor);

    TEvaporacaoLiquida m_motor;
    TdtmDAO* m_dao;
    // The choices the grid's values were computed for (none: no values).
    std::optional<TEscolhas> m_escolhasDaGrade;
};

// A choice among captions shown as radio buttons (hidden in this window;
// the code sets it).
class TGrupoOpcoes : public QWidget {
    Q_OBJECT
public:
    TGrupoOpcoes(const QString& titulo, const QStringList& itens, QWidget* parent = nullptr);
    int ItemIndex() const;
    void DefinirItemIndex(int i);
    QString ItemTexto() const;
    QStringList Itens() const { return m_itens; }
    QString Titulo() const { return m_titulo; }
signals:
    void Clicado();

private:
    QString m_titulo;
    QStringList m_itens;
    std::vector<QRadioButton*> m_botoes;
};

// The program's net-evaporation window, created at start-up.
extern TForm3* Form3;
