#pragma once
// The data module of the program: the only way from any window to a
// database. It owns four connections (main database, water-user register,
// flood-routing simulator, flow-regulation simulator) and runs every
// statement of the program through them, always with bound values.
//
// Errors of the database layer (a connection that cannot be opened, a
// missing table, a statement the engine rejects, a row that cannot be read
// or a value the row reader refuses) pass to the caller as EDatabaseError;
// nothing here shows a message. A list, a set of points or a map layer
// gets the rows of a load only once every one of them was read.
#include "torvelin/BancoDeDados.h"
#include "torvelin/Sequencia.h"

#include "merrowin/GISUtils.h"
#include "telvarn/GISBase.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>

// Twelve monthly values, January first; -1 stands for "no value".
using TValoresMensais = std::array<double, 12>;

class TdtmDAO {
public:
    TdtmDAO();
    ~TdtmDAO();
    TdtmDAO(const TdtmDAO&) = delete;
    TdtmDAO& operator=(const TdtmDAO&) = delete;

    // --- connections ----------------------------------------------------
    // Keep the path, close the connection and open it again on that path (a
    // missing SQLite file is created with the database's tables). A
    // connection that cannot be opened throws EDatabaseError and stays closed.
    void AtribuirCaminhoBanco(const QString& caminho,
                              const QString& driver = TBancoDeDados::DriverPadrao());
    void AtribuirCaminhoBancoVimbrel(const QString& caminho,
                                     const QString& driver = TBancoDeDados::DriverPadrao());
    void AtribuirCaminhoBancoKestwin(const QString& caminho,
                                     const QString& driver = TBancoDeDados::DriverPadrao());
    void AtribuirCaminhoBancoDolmir(const QString& caminho,
                                    const QString& driver = TBancoDeDados::DriverPadrao());

    // The last path given to each connection (defaults "./db/quelvo.mdb" for
    // the main one, "./db/torvelin.mdb" for the others).
    QString CaminhoBanco() const { return m_caminhoBanco; }
    QString CaminhoBancoVimbrel() const { return m_caminhoVimbrel; }
    QString CaminhoBancoKestwin() const { return m_caminhoKestwin; }
    QString CaminhoBancoDolmir() const { return m_caminhoDolmir; }

    TBancoDeDados& Conexao() { return m_principal; }
    TBancoDeDados& ConexaoVimbrel() { return m_vimbrel; }
    TBancoDeDados& ConexaoKestwin() { return m_kestwin; }
    TBancoDeDados& ConexaoDolmir() { return m_dolmir; }

    // max(RegistroID) + 1 of a station or flow table of the main database
    // (1 for an empty table). `tabela` must be one of TabelasComRegistroID();
    // another name throws Exception.
    int ObterProximoRegistroID(const QString& tabela);

    // --- lists (each clears the list, then adds the first column of every
    // row as text) --------------------------------------------------------
    void CarregarListaDaConexao(TBancoDeDados& conexao, QStringList& lista, const QString& sql,
                                const QVariantList& valores = {});
    void CarregarLista(QStringList& lista, const QString& sql, const QVariantList& valores = {});
    void ListarAnosVazoes(QStringList& lista);
    // Stations of tb_estacao with an altitude and an id above 100.
    void ListarEstacoesClimatologicas(QStringList& lista);
    // Stations of tb_estacao without altitude.
    void ListarEstacoesPluviometricas(QStringList& lista);
    // Parameter names in id order; `ids`, when given, gets their ids.
    void ListarParametrosQualidadeAgua(QStringList& lista, QList<qint64>* ids = nullptr);
    // Values of a sampling point in date and parameter order; `datas` and
    // `parametros`, when given, get each value's date and parameter id from
    // the same rows (a row without a date then throws EDatabaseError). A
    // read that throws leaves every list it was given empty.
    void ListarQualidadeAgua(QStringList& lista, int idEstacao, QList<QDate>* datas = nullptr,
                             QList<qint64>* parametros = nullptr);
    // Dam flows of the flood-routing database in date order; `datas`, when
    // given, gets each flow's date (as above).
    void ListarVazoesBarragem(QStringList& lista, int idBarragem, QList<QDate>* datas = nullptr);

    // --- series ---------------------------------------------------------
    // Runs a statement whose rows have five columns (0 station key, 1 month,
    // 2 value, 3 year, 4 date), ordered by station, and turns it into one
    // series of `meses` cells per station, cell k standing for month k + 1
    // counted from January of `primeiroAno` and dated its first day. A row
    // gives its cell its value and its own date; cells without a row are
    // ocAusente, -1.0. Every series ends selected.
    void CarregarSequencias(TSeqList& lista, TBancoDeDados& conexao, const QString& sql,
                            const QVariantList& valores, int meses, int primeiroAno);
    // Climate variable `tipo` of every live station of tb_estacao in year
    // `ano` (12 months), series named by the station name.
    void CarregarClimaEstacoes(TSeqList& lista, int ano, int tipo);
    // The same for one station, series named by its id.
    void CarregarClimaEstacao(TSeqList& lista, int ano, int tipo, int idEstacao);
    // Live flows of every station from January of `anoInicio` to December
    // of `anoTermino`, series named by station code.
    void CarregarVazoesPeriodo(TSeqList& lista, int anoInicio, int anoTermino);
    // The flows of the listed stations aligned on their common period within
    // the years given. No row at all gives an empty list. Every cell is
    // dated (a missing month its first day) and the series' dates are the
    // first and last month; values stored as estimated or typed come back
    // ocEstimado or ocDigitado, the others ocObservado.
    void CarregarVazoesEstacoes(const QStringList& codigos, int anoInicio, int anoTermino,
                                TSeqList& lista);
    // Fills the series already in the list (found by name = station code)
    // with the stored positive flows inside each series' period.
    void CarregarVazoes(TSeqList& lista, TDateTime dataInicial, TDateTime dataFinal);

    // Stores one cell in Vazoes for station `estacao`: typed, estimated and
    // imported cells only (false for any other origin, nothing written).
    // The value is kept with two decimals. A row coded 4 (protected) is never
    // changed by GravarCelula, and no second row is added beside it: the
    // result is then false.
    bool GravarCelula(const QString& estacao, const TCelula& celula);
    // The same, but imported values overwrite protected rows too.
    bool GravarCelulaImportada(const QString& estacao, const TCelula& celula);
    // GravarCelula for every typed or estimated cell, in one transaction,
    // with the series' name as station code. True when every such cell was
    // stored; false when a protected row kept one of them out.
    bool GravarSequencia(const TSequencia& sequencia);

    // --- points ---------------------------------------------------------
    // Clears the list, then the six kinds in order 1..6.
    void CarregarPontos(TEstacaoDrenagemList& lista);
    // Appends the points of one kind in the order of its table.
    void CarregarPontosTipo(TTipoPonto tipo, TEstacaoDrenagemList& lista);
    // A gauging station of the main database's `Estacao`; when `ponto` is
    // given its id, name, area, coordinates and altitude are filled.
    bool LocalizarEstacao(int id, TEstacaoDrenagem* ponto = nullptr);
    // The same over tb_estacao (climatological and rain-gauge stations).
    bool LocalizarEstacaoClimatologica(int id, TEstacaoDrenagem* ponto = nullptr);
    // Drainage area of a gauging station; -1.0 when it does not exist.
    double ObterAreaDrenagem(int id);
    // Updates a gauging station (kind 1, table `estacao` of the main
    // database) or a reservoir (kind 2, table `reservatorios` of the
    // flood-routing database). False when the row does not exist in the
    // table written or nothing changed. Another kind throws Exception.
    bool AlterarPonto(const TEstacaoDrenagem& ponto);
    // Inserts a station or reservoir into the same tables; false when the id
    // already exists there.
    bool InserirPonto(const TEstacaoDrenagem& ponto);

    // --- regional equations ---------------------------------------------
    // Appends four texts per equation (nome, a, b, r2), numbers with the
    // process's decimal separator; the list is not cleared.
    void ListarVazaoCaracteristica(QStringList& lista);
    // Sets a, b and r2 of the equation `nome`; the numbers are typed texts
    // (a comma or a point as decimal mark). False when no equation has that
    // name. A text that is not a number throws EConvertError.
    bool AlterarVazaoCaracteristica(const QString& nome, const QString& a, const QString& b,
                                    const QString& r2);


    // --- spreadsheet imports -------------------------------------------
    // Each reads the first sheet of an .xls, .xlsx or .ods file (row 1 is a
    // header) and writes one database row per data row. `total` counts the
    // data rows seen, `importadas` the rows written, and `substituidas`
    // (when given) those of them that replaced a value already stored.
    // Every value is bound, so quotes and semicolons in a cell are stored as
    // they stand. A file that cannot be read throws EInOutError before
    // anything is written. One import is one transaction: an error at any
    // row throws the error, of its own kind, followed by "Nada foi importado
    // do arquivo" and the file, and stores nothing (`importadas` and
    // `substituidas` 0, `total` the rows seen up to the failing one).
    //
    // The dam-flow and climate imports keep one value a month for each
    // series: the sheet's row replaces every stored row of its series dated
    // in the same calendar month (whatever their day), and a sheet holding
    // two rows of one series and month is refused naming both rows.
    //
    // Dam flows into vazoes_barragens of the flood-routing database: column
    // A the dam id (integer), B the date (a date cell, a date serial or a
    // date text in the process's short date format), C the flow (a number,
    // or a number text with a point or a comma; a row without one is
    // skipped). A bad id or date ends the import.
    void ImportarVazoesBarragem(const QString& arquivo, int& total, int& importadas,
                                int* substituidas = nullptr);
    // Water quality into qualidade_agua of the main database: A station id,
    // B parameter id, C date (a date cell or serial); a row where one of
    // these cannot be read is skipped (counted in `total` only). D the value:
    // for parameter 1 a time of day kept as "hh:mm", for the others the
    // cell's text. An existing row (same station, parameter and date) gets
    // the new value (counted as imported and replaced); a row the database
    // refuses is passed over.
    void ImportarQualidadeAgua(const QString& arquivo, int& total, int& importadas,
                               int* substituidas = nullptr);
    // Climate values into tb_climaestacao of the main database: A station id,
    // B variable code, C the date (a date cell, or a text in the process's
    // short date format), D the value (a number, or a text whose first comma
    // is read as the decimal point). Any error ends the import.
    void ImportarClima(const QString& arquivo, int& total, int& importadas, int* substituidas = nullptr);

    // --- precipitation interpolation (main database) --------------------
    void ApagarPrecipitacaoEstacao();
    // Squared distance in degrees² between (lat, lon) and a station of
    // tb_estacao; -1 when the station does not exist, has no coordinates or
    // the id is not an integer.
    double CalcularDistanciaQuadrada(const QString& idEstacao, double lat, double lon);
    // Climate variable `tipo` of year `ano`, interpolated at (lat, lon) over
    // the stations present in precipitacaoestacao.
    void ConsultarClimaEstacoesPrecipitacao(int ano, int tipo, TValoresMensais& valores, double lat,
                                            double lon);
    // The stored monthly results of method `metodo` in year `ano`,
    // interpolated at (lat, lon).
    void ConsultarPrecipitacaoMetodo(int ano, int metodo, TValoresMensais& valores, double lat, double lon);
    // Inverse-distance interpolation of the rows of `sql` (columns station
    // id, value, date; `parametros` bound in order). Rows go to the slot of
    // their date's calendar month; each month is sum(v/d²) / sum(1/d²) over
    // its stations; a station exactly at the point (d² = 0) gives its own
    // value (the mean of such stations when there are several); a station
    // not found is left out; a month without a usable row stays -1.
    void InterpolarMeses(const QString& sql, const QVariantList& parametros, TValoresMensais& valores,
                         double lat, double lon);
    // Twelve rows of one station, year and method, dated yyyy-MM-01, in one
    // transaction. A station id that is not an integer throws EConvertError.
    void GravarPrecipitacaoEstacao(const QString& idEstacao, int ano, int metodo,
                                   const TValoresMensais& valores);

    // --- map layers -----------------------------------------------------
    // Point and line layers made from database rows. Rows carry the columns
    // Nome, Latitude, Longitude (decimal degrees), id and "Trecho Rio"; a
    // position is the row's degrees x 3600 rounded to whole arc-seconds, and
    // only positions inside `limites` (edges included) are kept. Objects get
    // the layer's colour and one attribute per column (alias and value as
    // text, in column order) followed by "Tabela", the table read.
    //
    // One TGISPonto per row inside `limites`: shape `forma`, 3 x 3 to 8 x 8
    // pixels. `sql` is run on `conexao` with `parametros` bound in order; the
    // table is the name after "from " up to "where", "order" or the end.
    void AdicionarPontosCamada(const QString& sql, const QVariantList& parametros, TGISCamada& camada,
                               TBancoDeDados& conexao, TForma forma, const TGISRet& limites);
    // One TGISLinha (pen 3 pixels, one part) through the rows of `sql` on the
    // main database, when there is at least one row: each row inside
    // `limites` goes to the front of the part (the line runs in reverse row
    // order); attributes of the last row. A line whose rows all lie outside
    // is still added, without positions.
    void AdicionarLinhaCamada(const QString& sql, const QVariantList& parametros, TGISCamada& camada,
                              const TGISRet& limites);
    // The layers of the map, each from its table (main database unless said).
    void CarregarCamadaClimatologicas(TGISCamada& camada, const TGISRet& limites, TForma forma);
    void CarregarCamadaPluviometricas(TGISCamada& camada, const TGISRet& limites, TForma forma);
    void CarregarCamadaFluviometricas(TGISCamada& camada, const TGISRet& limites, TForma forma);
    void CarregarCamadaAmostraAgua(TGISCamada& camada, const TGISRet& limites, TForma forma);
    void CarregarCamadaColetaSolo(TGISCamada& camada, const TGISRet& limites, TForma forma);
    // Flood-routing database; `previsto` 1 for planned reservoirs, 0 for built ones.
    void CarregarCamadaReservatorios(TGISCamada& camada, const TGISRet& limites, TForma forma, int previsto);
    // Register database.
    void CarregarCamadaCaptacoes(TGISCamada& camada, const TGISRet& limites, TForma forma);
    void CarregarCamadaPocos(TGISCamada& camada, const TGISRet& limites, TForma forma);
    void CarregarCamadaOutrosUsos(TGISCamada& camada, const TGISRet& limites, TForma forma);
    // One line per distinct live cod_gasoduto, in code order, its points in
    // id_estacao order.
    void CarregarCamadaGasoduto(TGISCamada& camada, const TGISRet& limites);
    void CarregarCamadaCanal(TGISCamada& camada, const TGISRet& limites);
    // Stores the object's "Trecho Rio" as cod_trechorio of the row "Id" of
    // its "Tabela" (attribute names without regard to case), on the
    // connection that table is read from: tb_estacao, estacao and tb_pontos
    // in the main database, reservatorios in the flood-routing one. Any other
    // table, an empty reach or an empty or non-integer id writes nothing.
    // True when a row was changed.
    bool AtribuirTrechoRio(const TGISObjeto& objeto);

private:
    bool GravarCelulaComum(const QString& estacao, const TCelula& celula, bool protegerCodigo4);
    TBancoDeDados& ConexaoDoTipo(TTipoPonto tipo, QString& tabela);
    bool LocalizarEm(TBancoDeDados& conexao, const QString& tabela, int id, TEstacaoDrenagem* ponto);
    int ProximoRegistroID(TBancoDeDados& conexao, const QString& tabela);
    void CarregarLinhas(TGISCamada& camada, const TGISRet& limites, const QString& tabela);

    TBancoDeDados m_principal;
    TBancoDeDados m_vimbrel;
    TBancoDeDados m_kestwin;
    TBancoDeDados m_dolmir;
    QString m_caminhoBanco;
    QString m_caminhoVimbrel;
    QString m_caminhoKestwin;
    QString m_caminhoDolmir;
};

// The summary a window shows after a spreadsheet import: "Arquivo
// importado", the rows seen and written, and, when some replaced values
// already stored, how many did.
QString MensagemImportacaoPlanilha(int total, int importadas, int substituidas);

// The program's data module, created once at start-up by the program entry.
extern TdtmDAO* dtmDAO;
