/*
 * Reads and writes a hydrological database through four connections, each opened by its
 * AtribuirCaminho method with its own schema. It serves lists for choosers, monthly climate and
 * flow series loaded into TSeqList cells, station and point records, estimated or typed flow
 * cells, spreadsheet imports and inverse-squared-distance interpolation of monthly precipitation.
 * Readers gather every row into local containers and hand them over only at the end, so a failing
 * read leaves the caller's list empty rather than short. Writes run inside a TTransacao that is
 * confirmed as the last step. New rows take their RegistroID from ProximoRegistroID, which returns
 * the stored maximum plus one.
 */
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/DataHora.h"
#include "merrowin/Numeros.h"
#include "merrowin/Planilha.h"

#include <QHash>
#include <cmath>

#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// Global instance pointer; it starts null and nothing in this file assigns it.
TdtmDAO* dtmDAO = nullptr;

namespace {

// Placeholders for an IN list of `n` values: "?,?,?".
QString Marcas(int n)
{
    QString s;
    // Each mark adds one '?' and, after the first, one comma, so 2n characters always suffice; for
    // n = 3 the result "?,?,?" has 5 characters.
    s.reserve(n * 2);
    for (int i = 0; i < n; ++i) {
        // For n <= 0 the loop never runs and an empty string is returned; both callers in this
        // file check for an empty list before building their IN clause.
        if (i)
            s += QLatin1Char(',');
        s += QLatin1Char('?');
    }
    return s;
}

// The origin of a stored flow from its code: what this program estimated
// (1) or a user typed (3) comes back as such, so it is shown in its colour
// and never taken for an observation by the gap filling; everything else
// (no code, imported, protected) was observed.
TOrigemCelula OrigemLida(const QVariant& codigo)
{
    // A null or empty code counts as observed without being parsed.
    if (NuloOuVazio(codigo))
        return ocObservado;
    bool ok = false;
    // The code is read as trimmed text, so a padded number still matches; a non-numeric text
    // leaves ok false and falls through to observed.
    const int c = codigo.toString().trimmed().toInt(&ok);
    if (ok && c == CodigoGravadoDaOrigem(ocEstimado))
        return ocEstimado;
    if (ok && c == CodigoGravadoDaOrigem(ocDigitado))
        return ocDigitado;
    return ocObservado;
}

// Start of a year and start of the year after another, as bound dates: a
// filter "Data >= first AND Data < second" takes the whole years between
// them on any engine without date functions on the column.
QVariantList AnosComoIntervalo(const TBancoDeDados& banco, int anoInicio, int anoTermino)
{
    // Example: 2001 to 2003 gives 1 Jan 2001 and 1 Jan 2004, so the half-open range covers every
    // day of 2003, 31 Dec included, whatever time the column holds.
    return {banco.ParametroData(QDate(anoInicio, 1, 1)),
            banco.ParametroData(QDate(anoTermino + 1, 1, 1))};
}

// A value kept with two decimals, as the flow table has always held them.
double DuasCasas(double valor)
{
    // The rounding is done by formatting the value as fixed text with 2 decimals and parsing that
    // text back.
    return static_cast<double>(StrToFloatPonto(FloatToStrFPonto(valor, TFloatFormat::ffFixed, 10, 2)));
}

// A date of the station tables: 0 means "not stored".
QVariant DataDeEstacao(const TBancoDeDados& banco, TDateTime serial)
{
    // Serial 0 is passed on as an invalid QDate rather than as the day that serial 0 would denote.
    if (serial == 0.0)
        return banco.ParametroData(QDate());
    return banco.ParametroData(serial);
}

// Reads by position in the order of kColunasDeEstacao: 0 id, 1 name, 2 drainage area, 3 latitude,
// 4 longitude, 5 altitude. The point queries alias their columns into the same order.
void PreencherPonto(const TLeitorLinhas& q, TEstacaoDrenagem& p)
{
    p.Id = static_cast<int>(q.Inteiro(0));
    p.Nome = q.Texto(1);
    p.AreaDrenagem = q.Real(2);
    p.Latitude = q.Real(3);
    p.Longitude = q.Real(4);
    p.Altitude = q.Real(5);
}

// PreencherPonto depends on this column order; any query built from it may add columns only after
// index 5.
const QString kColunasDeEstacao = QStringLiteral(
    "id_Estacao, Nom_Nome, Num_AreaDrenagem, ptf_Latitude, ptf_Longitude, ptf_Altitude");

} // namespace

// Only default paths are recorded here, and the last three name the same file. The connections are
// opened by the AtribuirCaminho methods below.
TdtmDAO::TdtmDAO()
    : m_caminhoBanco(QStringLiteral("./db/quelvo.mdb")),
      m_caminhoVimbrel(QStringLiteral("./db/torvelin.mdb")),
      m_caminhoKestwin(QStringLiteral("./db/torvelin.mdb")),
      m_caminhoDolmir(QStringLiteral("./db/torvelin.mdb"))
{
}

TdtmDAO::~TdtmDAO() = default;

// ---------------------------------------------------------------------------
// Connections

void TdtmDAO::AtribuirCaminhoBanco(const QString& caminho, const QString& driver)
{
    // The path is stored before Abrir runs, so it stays recorded even if opening fails.
    m_caminhoBanco = caminho;
    m_principal.Abrir(caminho, TEsquemaBanco::Principal, driver);
}

void TdtmDAO::AtribuirCaminhoBancoVimbrel(const QString& caminho, const QString& driver)
{
    m_caminhoVimbrel = caminho;
    // m_vimbrel is the connection that CarregarPontosTipo reads the Poco and Captacao points from.
    m_vimbrel.Abrir(caminho, TEsquemaBanco::Cadastro, driver);
}

void TdtmDAO::AtribuirCaminhoBancoKestwin(const QString& caminho, const QString& driver)
{
    m_caminhoKestwin = caminho;
    // m_kestwin serves the reservatorios points, the dam flow list and the dam flow import.
    m_kestwin.Abrir(caminho, TEsquemaBanco::Amortecimento, driver);
}

void TdtmDAO::AtribuirCaminhoBancoDolmir(const QString& caminho, const QString& driver)
{
    m_caminhoDolmir = caminho;
    m_dolmir.Abrir(caminho, TEsquemaBanco::Regularizacao, driver);
}

int TdtmDAO::ProximoRegistroID(TBancoDeDados& conexao, const QString& tabela)
{
    QString nome;
    // The name is matched case-insensitively against a fixed list, and the list's own spelling
    // goes into the SQL. No caller text is formatted into the query, and an unknown name throws
    // before any query runs.
    for (const QString& t : TabelasComRegistroID())
        if (t.compare(tabela, Qt::CaseInsensitive) == 0)
            nome = t;
    if (nome.isEmpty())
        throw Exception(QStringLiteral("Tabela desconhecida: \"%1\".").arg(tabela));
    const QVariant maximo = conexao.ValorUnico(
        QStringLiteral("SELECT max(RegistroID) FROM %1").arg(conexao.Identificador(nome)));
    // An empty table, whose max is NULL, starts numbering at 1.
    if (NuloOuVazio(maximo))
        return 1;
    // The next key must be an integer of the program too: a stored maximum at
    // the edge would wrap around into a negative or repeated key.
    const qint64 ultimo = LerInteiro(maximo);
    // Example: a stored maximum of 2147483646 passes and yields 2147483647; a stored 2147483647,
    // or any value outside int, throws instead.
    if (ultimo < std::numeric_limits<int>::min() || ultimo >= std::numeric_limits<int>::max())
        throw EDatabaseError(QStringLiteral("O maior RegistroID da tabela \"%1\" (%2) não deixa "
                                            "lugar para um novo registro.")
                                 .arg(nome)
                                 .arg(ultimo));
    return static_cast<int>(ultimo + 1);
}

int TdtmDAO::ObterProximoRegistroID(const QString& tabela)
{
    return ProximoRegistroID(m_principal, tabela);
}

// ---------------------------------------------------------------------------
// Lists

void TdtmDAO::CarregarListaDaConexao(TBancoDeDados& conexao, QStringList& lista, const QString& sql,
                                     const QVariantList& valores)
{
    lista.clear();
    // The list gets its rows only once every row was read: a read that
    // fails part way leaves it empty, never short.
    QStringList lidas;
    // Only column 0 of each row is read, as text.
    TLeitorLinhas q(conexao, sql, valores);
    while (q.Proxima())
        lidas << q.Texto(0);
    lista = std::move(lidas);
}

void TdtmDAO::CarregarLista(QStringList& lista, const QString& sql, const QVariantList& valores)
{
    CarregarListaDaConexao(m_principal, lista, sql, valores);
}

void TdtmDAO::ListarAnosVazoes(QStringList& lista)
{
    // ExpressaoAno supplies the engine's year expression for Data; DISTINCT with ORDER BY 1 yields
    // each year once, in ascending order.
    CarregarLista(lista, QStringLiteral("SELECT DISTINCT %1 AS Ano FROM Vazoes ORDER BY 1")
                             .arg(m_principal.ExpressaoAno(QStringLiteral("Data"))));
}

void TdtmDAO::ListarEstacoesClimatologicas(QStringList& lista)
{
    // The two station lists split tb_estacao on ptf_Altitude: rows with an altitude and id_estacao
    // above 100 go here, rows without one go in the next method, and removed rows are left out of
    // both.
    CarregarLista(lista, QStringLiteral("SELECT id_estacao FROM tb_estacao"
                                        " WHERE ptf_Altitude IS NOT NULL AND id_estacao > 100"
                                        " AND removido = 0 ORDER BY id_estacao"));
}

void TdtmDAO::ListarEstacoesPluviometricas(QStringList& lista)
{
    CarregarLista(lista, QStringLiteral("SELECT id_estacao FROM tb_estacao"
                                        " WHERE ptf_Altitude IS NULL AND removido = 0"
                                        " ORDER BY id_estacao"));
}

namespace {

// The rows of a detail list: column 0 the text and, when asked for, column
// 1 the date (a row without one is refused naming its table) and the integer
// of column `colunaInteiro`. The lists get their rows only once every row
// was read: a read that fails part way leaves them empty, never short.
void CarregarListaDatada(TBancoDeDados& conexao, const QString& sql, const QVariantList& valores,
                         const QString& tabela, QStringList& lista, QList<QDate>* datas,
                         QList<qint64>* inteiros, int colunaInteiro)
{
    // All outputs are cleared before the query runs. The date and integer pointers may be null to
    // skip those columns.
    lista.clear();
    if (datas)
        datas->clear();
    if (inteiros)
        inteiros->clear();
    QStringList textos;
    QList<QDate> lidas;
    QList<qint64> numeros;
    TLeitorLinhas q(conexao, sql, valores);
    while (q.Proxima()) {
        textos << q.Texto(0);
        if (datas) {
            const QDate d = q.Data(1);
            if (!d.isValid())
                throw EDatabaseError(
                    QStringLiteral("Erro no banco de dados: tabela \"%1\", coluna \"data\": um valor sem data.")
                        .arg(tabela));
            lidas << d;
        }
        if (inteiros)
            numeros << q.Inteiro(colunaInteiro);
    }
    lista = std::move(textos);
    if (datas)
        *datas = std::move(lidas);
    if (inteiros)
        *inteiros = std::move(numeros);
}

} // namespace

void TdtmDAO::ListarParametrosQualidadeAgua(QStringList& lista, QList<qint64>* ids)
{
    // No dates are asked for, so column 1 is free to carry id_parametro.
    CarregarListaDatada(m_principal,
                        QStringLiteral("SELECT nome, id_parametro FROM parametros_qualidade_agua"
                                       " ORDER BY id_parametro"),
                        {}, QStringLiteral("parametros_qualidade_agua"), lista, nullptr, ids, 1);
}

void TdtmDAO::ListarQualidadeAgua(QStringList& lista, int idEstacao, QList<QDate>* datas,
                                  QList<qint64>* parametros)
{
    // Each row adds one entry to each list, so value, date and parameter stay aligned by index.
    CarregarListaDatada(m_principal,
                        QStringLiteral("SELECT valor, data, id_parametro FROM qualidade_agua WHERE id_estacao = ?"
                                       " ORDER BY data, id_parametro"),
                        {idEstacao}, QStringLiteral("qualidade_agua"), lista, datas, parametros, 2);
}

void TdtmDAO::ListarVazoesBarragem(QStringList& lista, int idBarragem, QList<QDate>* datas)
{
    CarregarListaDatada(m_kestwin,
                        QStringLiteral("SELECT valor, data FROM vazoes_barragens WHERE idBarragem = ?"
                                       " ORDER BY data"),
                        {idBarragem}, QStringLiteral("vazoes_barragens"), lista, datas, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Series

void TdtmDAO::CarregarSequencias(TSeqList& lista, TBancoDeDados& conexao, const QString& sql,
                                 const QVariantList& valores, int meses, int primeiroAno)
{
    TLeitorLinhas q(conexao, sql, valores);
    lista.Limpar();
    // A negative count gives series with no cells. The rows are still consumed and still set
    // DataInicial and DataFinal.
    if (meses < 0)
        meses = 0;
    const QDate janeiro(primeiroAno, 1, 1);

    try {
        bool temLinha = q.Proxima();
        // Expects the columns key, month, value, year and date, with rows grouped by key. The
        // inner loop takes rows while column 0 equals the key, so a key that reappears later
        // starts a second series of the same name.
        while (temLinha) {
            const QVariant chave = q.Valor(0);
            auto sequencia = std::make_unique<TSequencia>(LerTexto(chave), meses);
            // Every cell is dated by its month, a month without a row too, so
            // the months are found by their dates; a row's date replaces it.
            for (int k = 0; k < meses; ++k) {
                TCelula* celula = sequencia->ObterCelula(k);
                celula->Atribuir(ocAusente, -1.0);
                // QDate rejects year 0, so with such a first year the cells keep no month dates.
                if (janeiro.isValid())
                    celula->Data = DateToSerial(janeiro.addMonths(k));
            }

            bool primeira = true;
            do {
                const TDateTime data = q.DataSerial(4);
                const qint64 ano = q.Inteiro(3);
                // Example: primeiroAno 2000 and a row of year 2001, month 3 give (1)*12 + 3 - 1 =
                // 14, the fifteenth cell. Rows outside 0..meses-1 fill no cell but still move the
                // series' dates.
                const qint64 indice = (ano - primeiroAno) * 12 + q.Inteiro(1) - 1;
                if (indice >= 0 && indice < meses) {
                    TCelula* celula = sequencia->ObterCelula(static_cast<int>(indice));
                    // A NULL value leaves the cell absent, yet the cell still takes the row's
                    // date.
                    if (q.NuloOuVazio(2))
                        celula->Atribuir(ocAusente, -1.0);
                    else
                        celula->Atribuir(ocObservado, q.Real(2));
                    celula->Data = data;
                }
                // DataInicial is the first row's date and DataFinal the last row's, in query
                // order, independent of the cell range.
                if (primeira) {
                    sequencia->DataInicial = data;
                    primeira = false;
                }
                sequencia->DataFinal = data;
                temLinha = q.Proxima();
            } while (temLinha && q.Igual(0, chave));
            // Ownership passes to the list here; until this point the unique_ptr frees a series
            // whose rows failed to read.
            lista.Adicionar(sequencia.release());
        }
    } catch (...) {
        // A load that fails part way leaves no series behind that could be
        // taken for complete.
        lista.Limpar();
        throw;
    }

    // Every series is marked selected, and only after the whole load succeeded.
    for (int i = 0; i < lista.Count(); ++i)
        lista.ObterItem(i)->Selecionada = 1;
}

void TdtmDAO::CarregarClimaEstacoes(TSeqList& lista, int ano, int tipo)
{
    // Yields the five columns CarregarSequencias expects, keyed by station name and ordered by
    // name and then date. One year gives 12 cells, starting in January.
    const QString sql =
        QStringLiteral("SELECT e.nom_nome, %1 AS Mes, c.val_valor, %2 AS ano, c.dat_data"
                       " FROM tb_climaestacao c, tb_estacao e"
                       " WHERE c.dat_data >= ? AND c.dat_data < ?"
                       " AND e.removido = 0"
                       " AND c.num_tipo = ?"
                       " AND c.id_estacao = e.id_estacao"
                       " ORDER BY e.nom_nome, c.dat_data")
            .arg(m_principal.ExpressaoMes(QStringLiteral("c.dat_data")),
                 m_principal.ExpressaoAno(QStringLiteral("c.dat_data")));
    QVariantList valores = AnosComoIntervalo(m_principal, ano, ano);
    valores << tipo;
    CarregarSequencias(lista, m_principal, sql, valores, 12, ano);
}

void TdtmDAO::CarregarClimaEstacao(TSeqList& lista, int ano, int tipo, int idEstacao)
{
    const QString sql =
        QStringLiteral("SELECT c.id_estacao, %1 AS Mes, c.val_valor, %2 AS ano, c.dat_data"
                       " FROM tb_climaestacao c"
                       " WHERE c.dat_data >= ? AND c.dat_data < ?"
                       " AND c.num_tipo = ?"
                       " AND c.id_estacao = ?"
                       " ORDER BY c.dat_data")
            .arg(m_principal.ExpressaoMes(QStringLiteral("c.dat_data")),
                 m_principal.ExpressaoAno(QStringLiteral("c.dat_data")));
    QVariantList valores = AnosComoIntervalo(m_principal, ano, ano);
    // Bound values follow the placeholders: the year bounds, the type, then the station id. The
    // key column is id_estacao, so the series is named by the id.
    valores << tipo << idEstacao;
    CarregarSequencias(lista, m_principal, sql, valores, 12, ano);
}

void TdtmDAO::CarregarVazoesPeriodo(TSeqList& lista, int anoInicio, int anoTermino)
{
    const QString sql =
        QStringLiteral("SELECT EstacaoCodigo, %1 AS Mes, Media, %2 AS ano, Data"
                       " FROM Vazoes"
                       " WHERE Removido = 0 AND Data >= ? AND Data < ?"
                       " ORDER BY EstacaoCodigo, Data")
            .arg(m_principal.ExpressaoMes(QStringLiteral("Data")),
                 m_principal.ExpressaoAno(QStringLiteral("Data")));
    // The cell count spans whole years: 2001 to 2003 gives 36 cells, with cell 0 in January 2001.
    CarregarSequencias(lista, m_principal, sql, AnosComoIntervalo(m_principal, anoInicio, anoTermino),
                       (anoTermino - anoInicio + 1) * 12, anoInicio);
}

void TdtmDAO::CarregarVazoesEstacoes(const QStringList& codigos, int anoInicio, int anoTermino,
                                     TSeqList& lista)
{
    // The list is cleared before the empty check, so an empty code list returns an empty list.
    lista.Limpar();
    if (codigos.isEmpty())
        return;

    QVariantList valores = AnosComoIntervalo(m_principal, anoInicio, anoTermino);
    for (const QString& c : codigos)
        valores << ParametroCodigo(c);
    // This query bounds the months actually stored for all the stations asked for. Every series
    // then has the same length, from the earliest to the latest month, so cell i is the same month
    // in each series.
    QSqlQuery limites = m_principal.Executar(
        QStringLiteral("SELECT min(Data), max(Data) FROM Vazoes"
                       " WHERE Removido = 0 AND Data >= ? AND Data < ?"
                       " AND EstacaoCodigo IN (%1)")
            .arg(Marcas(static_cast<int>(codigos.size()))),
        valores);
    if (!limites.next() || NuloOuVazio(limites.value(0)) || NuloOuVazio(limites.value(1)))
        return;  // no flow of these stations in the years asked
    const QDate primeira = LerData(limites.value(0));
    const QDate ultima = LerData(limites.value(1));
    // finish releases the bounds query before the per-station readers run on the same connection.
    limites.finish();
    const int y1 = primeira.year(), m1 = primeira.month();
    const int y2 = ultima.year(), m2 = ultima.month();
    // Example: first 15 Nov 2019 and last 3 Feb 2020 give (2020 - 2019)*12 + 2 - 11 + 1 = 4
    // months, November to February.
    const int meses = (y2 - y1) * 12 + m2 - m1 + 1;

    const QString sql = QStringLiteral("SELECT Data, Media, RegistroID, OrigemInformacao FROM Vazoes"
                                       " WHERE Removido = 0 AND Data >= ? AND Data < ?"
                                       " AND EstacaoCodigo = ?"
                                       " ORDER BY Data");
    try {
        for (const QString& codigo : codigos) {
            auto* sequencia = new TSequencia(codigo, meses);
            // The series joins the list at once, so the catch below clears it together with the
            // others.
            lista.Adicionar(sequencia);
            // Every month is dated, a missing one too: a value estimated or
            // typed into it is stored under its own month.
            sequencia->DataInicial = DateToSerial(QDate(y1, m1, 1));
            sequencia->DataFinal = DateToSerial(QDate(y2, m2, 1));

            // Whole years y1 to y2 are fetched. Rows before month m1 are skipped by the catch-up
            // loop, and rows after the last cell are never read.
            QVariantList parametros = AnosComoIntervalo(m_principal, y1, y2);
            parametros << ParametroCodigo(codigo);
            TLeitorLinhas q(m_principal, sql, parametros);
            bool temLinha = q.Proxima();
            QDate dataLinha = temLinha ? q.Data(0) : QDate();
            int ano = y1, mes = m1;
            for (int i = 0; i < meses; ++i) {
                // Months are compared as year*100+month, so Feb 2020 is 202002 and numeric order
                // matches date order.
                const int chaveMes = ano * 100 + mes;
                TCelula* celula = sequencia->ObterCelula(i);
                celula->Atribuir(ocAusente, -1.0);
                celula->Data = DateToSerial(QDate(ano, mes, 1));
                // Rows earlier than this cell's month are skipped, which also drops any further
                // row within a month already filled.
                while (temLinha && dataLinha.year() * 100 + dataLinha.month() < chaveMes) {
                    temLinha = q.Proxima();
                    if (temLinha)
                        dataLinha = q.Data(0);
                }
                // Only the first row within a month is used, and its own day replaces the
                // first-of-month date set above.
                if (temLinha && dataLinha.year() * 100 + dataLinha.month() == chaveMes) {
                    // A NULL value leaves the cell absent, though its day still replaces the
                    // cell's date.
                    if (!q.NuloOuVazio(1)) {
                        const double valor = q.Real(1);
                        // The stored origin code decides the cell's origin, so months once
                        // estimated or typed are not read back as observed.
                        celula->Atribuir(OrigemLida(q.Valor(3)), valor);
                    }
                    if (dataLinha.isValid())
                        celula->Data = DateToSerial(dataLinha);
                    temLinha = q.Proxima();
                    if (temLinha)
                        dataLinha = q.Data(0);
                }
                if (++mes > 12) {
                    mes = 1;
                    ++ano;
                }
            }
        }
    } catch (...) {
        // No series of a load that failed part way is left to be taken for
        // complete.
        lista.Limpar();
        throw;
    }
}

// Each value is handed to its series by date through AtribuirValorNaData. Rows whose code has no
// series in the list are skipped.
void TdtmDAO::CarregarVazoes(TSeqList& lista, TDateTime /*dataInicial*/, TDateTime /*dataFinal*/)
{
    // The series' own periods bound the cells; the dates are not needed here.
    if (lista.Count() == 0)
        return;
    QVariantList codigos;
    for (int i = 0; i < lista.Count(); ++i)
        codigos << ParametroCodigo(lista.ObterItem(i)->Nome);
    TLeitorLinhas q(
        m_principal,
        QStringLiteral("SELECT EstacaoCodigo AS Codigo, Data, Media, RegistroID, OrigemInformacao"
                       " FROM Vazoes WHERE EstacaoCodigo IN (%1) ORDER BY EstacaoCodigo, Data")
            .arg(Marcas(static_cast<int>(codigos.size()))),
        codigos);
    TSequencia* sequencia = nullptr;
    QVariant codigoAtual;
    while (q.Proxima()) {
        // The name lookup runs only when the code changes, since rows arrive grouped by code.
        if (!sequencia || !q.Igual(0, codigoAtual)) {
            codigoAtual = q.Valor(0);
            sequencia = lista.LocalizarPorNome(LerTexto(codigoAtual));
        }
        if (!sequencia)
            continue;
        if (q.NuloOuVazio(2))
            continue;
        // Real flows below half a unit are kept: only zero and negative
        // values leave the cell as it was.
        const double valor = q.Real(2);
        if (valor > 0.0)
            sequencia->AtribuirValorNaData(q.DataSerial(1), ocObservado, valor);
    }
}

bool TdtmDAO::GravarCelulaComum(const QString& estacao, const TCelula& celula, bool protegerCodigo4)
{
    // Only typed, estimated and imported cells are written; any other origin returns false without
    // touching the database.
    if (celula.Origem != ocDigitado && celula.Origem != ocEstimado && celula.Origem != ocImportado)
        return false;
    const int codigo = CodigoGravadoDaOrigem(celula.Origem);
    // The value is rounded once, so the UPDATE and the INSERT store the same number.
    const double valor = DuasCasas(celula.Valor);
    const QVariant chave = ParametroCodigo(estacao);
    const QVariant data = m_principal.ParametroData(celula.Data);

    TTransacao transacao(m_principal);
    QString update = QStringLiteral("UPDATE Vazoes SET Media = ?, OrigemInformacao = ?"
                                    " WHERE EstacaoCodigo = ? AND Data = ?");
    // With protection on, a row whose OrigemInformacao is 4 is left out. NULL must be named
    // explicitly, because NULL <> 4 is not true in SQL.
    if (protegerCodigo4)
        update += QStringLiteral(" AND (OrigemInformacao IS NULL OR OrigemInformacao <> 4)");
    // The count of changed rows decides the path: any change commits and returns, and only when no
    // row matched does the code go on to a possible insert.
    if (m_principal.ExecutarComando(update, {valor, codigo, chave, data}) > 0) {
        transacao.Confirmar();
        return true;
    }
    // No row was changed: either there is none, or the one there is
    // protected. A protected row keeps its place; no second row goes beside it.
    if (protegerCodigo4
        && m_principal.Existe(QStringLiteral("SELECT 1 FROM Vazoes WHERE EstacaoCodigo = ? AND Data = ?"),
                              {chave, data}))
        return false;
    // The new RegistroID is read inside the same transaction as the insert.
    const int registro = ProximoRegistroID(m_principal, QStringLiteral("Vazoes"));
    m_principal.ExecutarComando(
        QStringLiteral("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Media, Data, OrigemInformacao, Removido)"
                       " VALUES (?, ?, ?, ?, ?, 0)"),
        {registro, chave, valor, data, codigo});
    transacao.Confirmar();
    return true;
}

bool TdtmDAO::GravarCelula(const QString& estacao, const TCelula& celula)
{
    // Rows with code 4 are protected from this write.
    return GravarCelulaComum(estacao, celula, true);
}

bool TdtmDAO::GravarCelulaImportada(const QString& estacao, const TCelula& celula)
{
    // Writes over rows of every code, code 4 included.
    return GravarCelulaComum(estacao, celula, false);
}

bool TdtmDAO::GravarSequencia(const TSequencia& sequencia)
{
    bool todas = true;
    // Each GravarCelula call opens its own TTransacao inside this one.
    TTransacao transacao(m_principal);
    for (int i = 0; i < sequencia.Quantidade(); ++i) {
        const TCelula* celula = sequencia.ObterCelula(i);
        // Imported cells of the series are not written here, only typed and estimated ones.
        if (celula->Origem == ocDigitado || celula->Origem == ocEstimado)
            if (!GravarCelula(sequencia.Nome, *celula))
                todas = false;
    }
    transacao.Confirmar();
    return todas;
}

// ---------------------------------------------------------------------------
// Points

void TdtmDAO::CarregarPontos(TEstacaoDrenagemList& lista)
{
    lista.Limpar();
    try {
        // Types load in this fixed order, so points of one type stay together. A failure in any
        // type clears the whole list, types already loaded included.
        for (TTipoPonto tipo : {tpPosto, tpBarragem, tpPoco, tpCaptacao, tpColetaSolo, tpAmostraAgua})
            CarregarPontosTipo(tipo, lista);
    } catch (...) {
        lista.Limpar();
        throw;
    }
}

void TdtmDAO::CarregarPontosTipo(TTipoPonto tipo, TEstacaoDrenagemList& lista)
{
    const QString colunas = kColunasDeEstacao;
    // All three query shapes end in the same eight columns: the six of kColunasDeEstacao in order,
    // then the two scale-period dates. uso fills missing columns with 0 and NULL, and amostra
    // filters tb_pontos by a bound tipo.
    const QString uso = QStringLiteral(
        "SELECT Codigo AS id_Estacao, Identificacao AS Nom_Nome, 0 AS Num_AreaDrenagem,"
        " Latitude AS ptf_Latitude, Longitude AS ptf_Longitude, 0 AS ptf_Altitude,"
        " NULL AS periodoescalainicio, NULL AS periodoescalafim FROM %1 ORDER BY Codigo");
    const QString amostra = QStringLiteral(
        "SELECT %1, NULL AS periodoescalainicio, NULL AS periodoescalafim"
        " FROM tb_pontos WHERE Removido = 0 AND tipo = ? ORDER BY id_Estacao").arg(colunas);
    const QString estacao = QStringLiteral(
        "SELECT %1, PeriodoEscalaInicio, PeriodoEscalaFim FROM %2 WHERE Removido = 0"
        " ORDER BY id_Estacao");

    TBancoDeDados* conexao = nullptr;
    QString sql;
    QVariantList valores;
    switch (tipo) {
    case tpPosto:
        conexao = &m_principal;
        sql = estacao.arg(colunas, QStringLiteral("Estacao"));
        break;
    case tpBarragem:
        conexao = &m_kestwin;
        sql = estacao.arg(colunas, QStringLiteral("reservatorios"));
        break;
    case tpPoco:
        conexao = &m_vimbrel;
        sql = uso.arg(QStringLiteral("Poco"));
        break;
    case tpCaptacao:
        conexao = &m_vimbrel;
        sql = uso.arg(QStringLiteral("Captacao"));
        break;
    case tpColetaSolo:
        conexao = &m_principal;
        sql = amostra;
        // The tipo value is bound as a parameter rather than formatted into the SQL.
        valores << 2;
        break;
    case tpAmostraAgua:
        conexao = &m_principal;
        sql = amostra;
        valores << 1;
        break;
    }
    // A value outside the six cases leaves conexao null and throws instead of running an empty
    // query.
    if (!conexao)
        throw Exception(QStringLiteral("Tipo de ponto desconhecido: %1.").arg(int(tipo)));

    // The points go into the list only once every row was read.
    std::vector<std::unique_ptr<TEstacaoDrenagem>> lidos;
    TLeitorLinhas q(*conexao, sql, valores);
    while (q.Proxima()) {
        auto ponto = std::make_unique<TEstacaoDrenagem>();
        PreencherPonto(q, *ponto);
        // Columns 6 and 7 are the scale-period dates, which come after the six shared columns.
        ponto->PeriodoEscalaInicio = q.DataSerial(6);
        ponto->PeriodoEscalaFim = q.DataSerial(7);
        ponto->Tipo = tipo;
        lidos.push_back(std::move(ponto));
    }
    // Points move to the list only after every row has been read; on a read failure the vector
    // frees them.
    for (auto& ponto : lidos)
        lista.Adicionar(ponto.release());
}

bool TdtmDAO::LocalizarEm(TBancoDeDados& conexao, const QString& tabela, int id, TEstacaoDrenagem* ponto)
{
    // tabela is formatted into the SQL. Callers in this file pass only fixed names, either
    // literals or names from ConexaoDoTipo.
    TLeitorLinhas q(conexao, QStringLiteral("SELECT %1 FROM %2 WHERE id_Estacao = ?").arg(kColunasDeEstacao, tabela),
                    {id});
    // Only the first matching row is used; a null ponto makes the call a pure existence check.
    if (!q.Proxima())
        return false;
    if (ponto)
        PreencherPonto(q, *ponto);
    return true;
}

bool TdtmDAO::LocalizarEstacao(int id, TEstacaoDrenagem* ponto)
{
    return LocalizarEm(m_principal, QStringLiteral("Estacao"), id, ponto);
}

bool TdtmDAO::LocalizarEstacaoClimatologica(int id, TEstacaoDrenagem* ponto)
{
    return LocalizarEm(m_principal, QStringLiteral("tb_estacao"), id, ponto);
}

double TdtmDAO::ObterAreaDrenagem(int id)
{
    TEstacaoDrenagem ponto;
    // Returns -1.0 when no row of Estacao has the id.
    if (!LocalizarEstacao(id, &ponto))
        return -1.0;
    return ponto.AreaDrenagem;
}

TBancoDeDados& TdtmDAO::ConexaoDoTipo(TTipoPonto tipo, QString& tabela)
{
    // Only posts and dams have a writable table here. The connection and table returned are the
    // ones CarregarPontosTipo reads that type from.
    switch (tipo) {
    case tpPosto:
        tabela = QStringLiteral("Estacao");
        return m_principal;
    case tpBarragem:
        tabela = QStringLiteral("reservatorios");
        return m_kestwin;
    default:
        break;
    }
    throw Exception(QStringLiteral("Só postos e barragens podem ser gravados (tipo de ponto %1).")
                        .arg(int(tipo)));
}

bool TdtmDAO::AlterarPonto(const TEstacaoDrenagem& ponto)
{
    QString tabela;
    TBancoDeDados& conexao = ConexaoDoTipo(ponto.Tipo, tabela);
    TTransacao transacao(conexao);
    // The existence check runs inside the transaction; a missing point returns false before any
    // UPDATE.
    if (!LocalizarEm(conexao, tabela, ponto.Id, nullptr))
        return false;
    const int alteradas = conexao.ExecutarComando(
        QStringLiteral("UPDATE %1 SET Num_AreaDrenagem = ?, Nom_Nome = ?, ptf_Latitude = ?,"
                       " ptf_Longitude = ?, ptf_Altitude = ?, PeriodoEscalaInicio = ?,"
                       " PeriodoEscalaFim = ? WHERE id_Estacao = ?")
            .arg(tabela),
        {DuasCasas(ponto.AreaDrenagem), ponto.Nome, ponto.Latitude, ponto.Longitude,
         DuasCasas(ponto.Altitude), DataDeEstacao(conexao, ponto.PeriodoEscalaInicio),
         DataDeEstacao(conexao, ponto.PeriodoEscalaFim), ponto.Id});
    transacao.Confirmar();
    return alteradas > 0;
}

bool TdtmDAO::InserirPonto(const TEstacaoDrenagem& ponto)
{
    QString tabela;
    TBancoDeDados& conexao = ConexaoDoTipo(ponto.Tipo, tabela);
    TTransacao transacao(conexao);
    // An id already present refuses the insert with false, which keeps id_Estacao unique as far as
    // this method is concerned.
    if (LocalizarEm(conexao, tabela, ponto.Id, nullptr))
        return false;
    // ProximoRegistroID throws if this table is not among TabelasComRegistroID.
    const int registro = ProximoRegistroID(conexao, tabela);
    conexao.ExecutarComando(
        QStringLiteral("INSERT INTO %1 (RegistroID, Removido, id_Estacao, Num_AreaDrenagem, Nom_Nome,"
                       " ptf_Latitude, ptf_Longitude, ptf_Altitude, Previsto, PeriodoEscalaInicio,"
                       " PeriodoEscalaFim) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(tabela),
        {registro, ponto.Id, DuasCasas(ponto.AreaDrenagem), ponto.Nome, ponto.Latitude,
         ponto.Longitude, DuasCasas(ponto.Altitude), ponto.Previsto,
         DataDeEstacao(conexao, ponto.PeriodoEscalaInicio),
         DataDeEstacao(conexao, ponto.PeriodoEscalaFim)});
    transacao.Confirmar();
    return true;
}

// ---------------------------------------------------------------------------
// Regional equations

void TdtmDAO::ListarVazaoCaracteristica(QStringList& lista)
{
    // Appended only once every row was read.
    QStringList lidas;
    // Each row adds four consecutive entries, name, a, b and r2, so entry 4k is the name of row k.
    TLeitorLinhas q(m_principal, QStringLiteral("SELECT nome, a, b, r2 FROM VazaoCaracteristica"));
    while (q.Proxima())
        for (int i = 0; i < 4; ++i)
            lidas << q.Texto(i);
    // The rows are appended to whatever the caller's list already holds.
    lista << lidas;
}

bool TdtmDAO::AlterarVazaoCaracteristica(const QString& nome, const QString& a, const QString& b,
                                         const QString& r2)
{
    const double va = static_cast<double>(StrToFloatLivre(a));
    const double vb = static_cast<double>(StrToFloatLivre(b));
    const double vr2 = static_cast<double>(StrToFloatLivre(r2));
    // Returns true when at least one row with that name changed.
    return m_principal.ExecutarComando(
               QStringLiteral("UPDATE VazaoCaracteristica SET a = ?, b = ?, r2 = ? WHERE nome = ?"),
               {va, vb, vr2, nome})
           > 0;
}

// ---------------------------------------------------------------------------
// Spreadsheet imports

namespace {

// A whole number from a cell: an integral number, or a text holding one.
bool InteiroDaCelula(const TCelulaPlanilha& c, int& valor)
{
    if (c.Tipo == TTipoCelulaPlanilha::Numero) {
        // A number cell must lie in int range and have no fraction: 3.0 gives 3, while 3.5 and
        // 3e10 are refused. The negated range test also refuses NaN, since every comparison with
        // NaN is false.
        if (!(c.Valor >= std::numeric_limits<int>::min() && c.Valor <= std::numeric_limits<int>::max()) ||
            c.Valor != std::floor(c.Valor))
            return false;
        valor = int(c.Valor);
        return true;
    }
    if (c.Tipo == TTipoCelulaPlanilha::Texto)
        return TryStrToInt(c.Texto.trimmed(), valor);
    return false;
}

int InteiroObrigatorio(const TCelulaPlanilha& c, int linha, const QString& coluna)
{
    int v = 0;
    if (!InteiroDaCelula(c, v))
        throw EConvertError(QStringLiteral("Linha %1, coluna %2: \"%3\" não é um número inteiro válido.")
                                .arg(linha).arg(coluna, c.Texto));
    return v;
}

// A date from a date cell or a date serial (spreadsheets store dates as
// numbers); texts only when `aceitaTexto`, in the process's short date format.
// A time of day alone (a cell of kind Hora) holds no date.
bool DataDaCelula(const TCelulaPlanilha& c, bool aceitaTexto, QDate& data)
{
    if (c.Tipo == TTipoCelulaPlanilha::Data || c.Tipo == TTipoCelulaPlanilha::Numero) {
        if (!(c.Valor > -657435.0 && c.Valor < 2958466.0)) // years 100 to 9999
            return false;
        // A cell's serial is linear: the day of its date-time, as the cell's text shows it.
        data = SerialLinearParaDataHora(c.Valor).date();
        return data.isValid();
    }
    if (c.Tipo == TTipoCelulaPlanilha::Texto && aceitaTexto) {
        TDateTime serial = 0;
        // floor is used below because a cast would move a negative serial such as -0.75 to 0, one
        // day later.
        if (!TryStrToDateTime(c.Texto.trimmed(), serial))
            return false;
        // The whole day below the date-time, also before the origin
        // ("29/12/1899 06:00" reads as -0.75).
        data = SerialToDate(std::floor(serial));
        return data.isValid();
    }
    return false;
}

QDate DataObrigatoria(const TCelulaPlanilha& c, bool aceitaTexto, int linha, const QString& coluna)
{
    QDate d;
    if (!DataDaCelula(c, aceitaTexto, d))
        throw EConvertError(QStringLiteral("Linha %1, coluna %2: \"%3\" não é uma data válida.")
                                .arg(linha).arg(coluna, c.Texto));
    return d;
}

// What one data row did to its table.
enum class TGravacaoLinha { Pulada, Inserida, Substituida };

// The months of one sheet: a second row for the same series (dam, or
// station and variable) and calendar month refuses the sheet naming both
// rows, since the windows show one value a month.
class TMesesDaPlanilha {
public:
    void Registrar(int linha, int serie, int tipo, const QDate& data, const QString& descricao)
    {
        // The key is series, variable and a month number year*12+month-1; March 2020 is 24242.
        // try_emplace keeps the first row number so the error can name both rows.
        const auto [it, nova] = m_linhas.try_emplace({serie, tipo, data.year() * 12 + data.month() - 1}, linha);
        if (!nova)
            throw EConvertError(QStringLiteral("Linhas %1 e %2: %3 tem dois valores para %4.")
                                    .arg(it->second)
                                    .arg(linha)
                                    .arg(descricao, data.toString(QStringLiteral("MM/yyyy"))));
    }

private:
    std::map<std::tuple<int, int, int>, int> m_linhas;
};

// Stores one monthly value: the rows of the series (`chaves` = `valoresChave`)
// dated in the calendar month of `data`, whatever their day, give way to
// one row with `data` and `valor`.
TGravacaoLinha GravarMes(const TBancoDeDados& banco, const QString& tabela, const QStringList& chaves,
                         const QVariantList& valoresChave, const QString& colunaData, const QDate& data,
                         const QString& colunaValor, const QVariant& valor)
{
    // Key columns are formatted into the SQL as names, while their values are bound. Callers pass
    // fixed column names.
    QStringList condicoes;
    for (const QString& c : chaves)
        condicoes << c + QStringLiteral(" = ?");
    // The delete is bounded by the first of the month and the first of the next: for 17 Mar 2020,
    // from 1 Mar to 1 Apr.
    const QDate inicio(data.year(), data.month(), 1);
    const int apagadas = banco.ExecutarComando(
        QStringLiteral("DELETE FROM %1 WHERE %2 AND %3 >= ? AND %3 < ?")
            .arg(tabela, condicoes.join(QStringLiteral(" AND ")), colunaData),
        valoresChave + QVariantList{banco.ParametroData(inicio), banco.ParametroData(inicio.addMonths(1))});
    // One "?, " is added per key column before the date and value marks, so two keys give VALUES
    // (?, ?, ?, ?).
    const int inseridas = banco.ExecutarComando(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (%5?, ?)")
            .arg(tabela, chaves.join(QStringLiteral(", ")), colunaData, colunaValor,
                 QStringLiteral("?, ").repeated(chaves.size())),
        valoresChave + QVariantList{banco.ParametroData(data), valor});
    // Only an insert of exactly one row counts. A replacement is told apart from a fresh insert by
    // whether the delete removed anything.
    if (inseridas != 1)
        return TGravacaoLinha::Pulada;
    return apagadas > 0 ? TGravacaoLinha::Substituida : TGravacaoLinha::Inserida;
}

// The error that ended an import, of the same kind, saying that the file
// stored nothing.
[[noreturn]] void RelancarSemGravar(const QString& arquivo)
{
    const QString nada = QStringLiteral(" Nada foi importado do arquivo \"%1\".").arg(arquivo);
    try {
        // throw; rethrows the exception being handled, so this must run only inside a catch block.
        // Each listed type is rethrown as the same type with the note appended; an exception of
        // any other type leaves the function unchanged.
        throw;
    } catch (const EConvertError& e) {
        throw EConvertError(e.Mensagem() + nada);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(e.Mensagem() + nada);
    } catch (const EInOutError& e) {
        throw EInOutError(e.Mensagem() + nada);
    } catch (const Exception& e) {
        throw Exception(e.Mensagem() + nada);
    }
}

// Runs `corpo` for every data row of the first sheet in one transaction: a
// sheet that fails at any row stores nothing (`importadas` and
// `substituidas` are then 0, `total` counts the rows seen up to the failing
// one).
template <typename F>
void PercorrerPlanilha(TBancoDeDados& banco, const QString& arquivo, int& total, int& importadas,
                       int* substituidas, F corpo)
{
    int trocadas = 0;
    total = 0;
    importadas = 0;
    if (substituidas)
        *substituidas = 0;
    // The sheet is opened before the try, so an error opening the file propagates as it is,
    // without the note.
    const TPlanilha planilha(arquivo);
    try {
        TTransacao transacao(banco);
        // Row 1 is passed over and data starts at row 2. total counts every row reached, skipped
        // or not.
        for (int linha = 2; linha <= planilha.Linhas(); ++linha) {
            ++total;
            // corpo reports what the row did, or throws to refuse the whole sheet.
            const TGravacaoLinha g = corpo(planilha, linha);
            if (g != TGravacaoLinha::Pulada)
                ++importadas;
            if (g == TGravacaoLinha::Substituida)
                ++trocadas;
        }
        transacao.Confirmar();
    } catch (const Exception&) {
        // The rows counted so far were never confirmed, so the count is reset. substituidas stays
        // 0 because it is written only after success.
        importadas = 0;
        RelancarSemGravar(arquivo);
    } catch (...) {
        importadas = 0;
        throw;
    }
    if (substituidas)
        *substituidas = trocadas;
}

} // namespace

QString MensagemImportacaoPlanilha(int total, int importadas, int substituidas)
{
    // Example: 10 rows, 8 imported and 3 replaced add a third line; with 0 replaced that line is
    // left out.
    QString texto = QStringLiteral("Arquivo importado\r\nTotal de Linhas: %1\r\nLinhas Importadas: %2")
                        .arg(total)
                        .arg(importadas);
    if (substituidas > 0)
        texto += QStringLiteral("\r\nValores já gravados substituídos: %1").arg(substituidas);
    return texto;
}

void TdtmDAO::ImportarVazoesBarragem(const QString& arquivo, int& total, int& importadas, int* substituidas)
{
    TMesesDaPlanilha meses;
    PercorrerPlanilha(m_kestwin, arquivo, total, importadas, substituidas, [&](const TPlanilha& p, int linha) {
        // Columns A to C hold the dam id, the date (text accepted) and the flow. An id or date
        // error refuses the sheet, whereas an unreadable flow only skips the row.
        const int id = InteiroObrigatorio(p.Celula(linha, 1), linha, QStringLiteral("A"));
        const QDate data = DataObrigatoria(p.Celula(linha, 2), true, linha, QStringLiteral("B"));
        const TCelulaPlanilha& c = p.Celula(linha, 3);
        double valor = 0;
        if (c.Tipo == TTipoCelulaPlanilha::Numero)
            valor = c.Valor;
        else if (!(c.Tipo == TTipoCelulaPlanilha::Texto && TryStrToFloatLivre(c.Texto.trimmed(), valor)))
            return TGravacaoLinha::Pulada; // no flow in this row
        // The month is registered only for rows that carry a flow, so a skipped row does not block
        // a later row of the same month.
        meses.Registrar(linha, id, 0, data, QStringLiteral("a barragem %1").arg(id));
        return GravarMes(m_kestwin, QStringLiteral("vazoes_barragens"), {QStringLiteral("idBarragem")}, {id},
                         QStringLiteral("data"), data, QStringLiteral("valor"), valor);
    });
}

void TdtmDAO::ImportarQualidadeAgua(const QString& arquivo, int& total, int& importadas, int* substituidas)
{
    PercorrerPlanilha(m_principal, arquivo, total, importadas, substituidas, [&](const TPlanilha& p, int linha) {
        int estacao = 0, parametro = 0;
        QDate data;
        // A bad station, parameter or date skips the row instead of refusing the sheet. Dates here
        // must be date or number cells, since text is not accepted.
        if (!InteiroDaCelula(p.Celula(linha, 1), estacao) || !InteiroDaCelula(p.Celula(linha, 2), parametro) ||
            !DataDaCelula(p.Celula(linha, 3), false, data))
            return TGravacaoLinha::Pulada;
        const TCelulaPlanilha& c = p.Celula(linha, 4);
        // The value is stored as text, the cell's own text by default.
        QString valor = c.Texto;
        if (parametro == 1 && (c.Tipo == TTipoCelulaPlanilha::Hora || c.Tipo == TTipoCelulaPlanilha::Data ||
                               c.Tipo == TTipoCelulaPlanilha::Numero)) {
            // A time of day: the fraction of the serial, to the minute.
            const double fracao = c.Valor - std::floor(c.Valor);
            // Example: a fraction of 0.5 gives 720 minutes, 12:00. A fraction of 0.99999 rounds to
            // 1440, and the modulo turns it into 00:00 instead of 24:00.
            const int minutos = int(std::llround(fracao * 1440.0)) % 1440;
            valor = QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10,
                                                                                          QLatin1Char('0'));
        }
        try {
            // The row is keyed by station, parameter and date. A true result counts as inserted
            // and false as replaced.
            return m_principal.InserirOuAtualizar(QStringLiteral("qualidade_agua"),
                                                  {QStringLiteral("id_estacao"), QStringLiteral("id_parametro"),
                                                   QStringLiteral("data")},
                                                  {estacao, parametro, m_principal.ParametroData(data)},
                                                  {QStringLiteral("valor")}, {valor})
                       ? TGravacaoLinha::Inserida
                       : TGravacaoLinha::Substituida;
        } catch (const EDatabaseError&) {
            return TGravacaoLinha::Pulada; // a row the database refuses is passed over
        }
    });
}

void TdtmDAO::ImportarClima(const QString& arquivo, int& total, int& importadas, int* substituidas)
{
    TMesesDaPlanilha meses;
    PercorrerPlanilha(m_principal, arquivo, total, importadas, substituidas, [&](const TPlanilha& p, int linha) {
        // Columns A to D hold station, variable, date and value. A bad integer, date or value
        // refuses the whole sheet.
        const int estacao = InteiroObrigatorio(p.Celula(linha, 1), linha, QStringLiteral("A"));
        const int tipo = InteiroObrigatorio(p.Celula(linha, 2), linha, QStringLiteral("B"));
        const QDate data = DataObrigatoria(p.Celula(linha, 3), true, linha, QStringLiteral("C"));
        const TCelulaPlanilha& c = p.Celula(linha, 4);
        double valor = 0;
        if (c.Tipo == TTipoCelulaPlanilha::Numero) {
            valor = c.Valor;
        } else {
            QString texto = c.Texto.trimmed();
            // Only the first comma becomes a point, so "1,5" is parsed as "1.5".
            const qsizetype virgula = texto.indexOf(QLatin1Char(','));
            if (virgula >= 0)
                texto[virgula] = QLatin1Char('.');
            if (!TryStrToFloatPonto(texto, valor))
                throw EConvertError(QStringLiteral("Linha %1, coluna D: \"%2\" não é um número válido.")
                                        .arg(linha)
                                        .arg(c.Texto));
        }
        // Registering before GravarMes makes a second row for the same station, variable and month
        // refuse the sheet before it replaces the first.
        meses.Registrar(linha, estacao, tipo, data,
                        QStringLiteral("a estação %1, variável %2,").arg(estacao).arg(tipo));
        return GravarMes(m_principal, QStringLiteral("tb_climaestacao"),
                         {QStringLiteral("id_estacao"), QStringLiteral("num_tipo")}, {estacao, tipo},
                         QStringLiteral("dat_data"), data, QStringLiteral("val_valor"), valor);
    });
}

// ---------------------------------------------------------------------------
// Precipitation interpolation

void TdtmDAO::ApagarPrecipitacaoEstacao()
{
    // Removes every row, regardless of station, year or method.
    m_principal.ExecutarComando(QStringLiteral("DELETE FROM precipitacaoestacao"));
}

double TdtmDAO::CalcularDistanciaQuadrada(const QString& idEstacao, double lat, double lon)
{
    int id = 0;
    // A non-integer id, or a station lacking a row or coordinates, gives -1, and InterpolarMeses
    // leaves -1 out of every sum.
    if (!TryStrToInt(idEstacao.trimmed(), id))
        return -1.0;
    TLeitorLinhas q(m_principal,
                    QStringLiteral("SELECT ptf_latitude, ptf_longitude FROM tb_estacao WHERE id_estacao = ?"), {id});
    if (!q.Proxima() || q.NuloOuVazio(0) || q.NuloOuVazio(1))
        return -1.0;
    const double dLat = lat - q.Real(0);
    const double dLon = lon - q.Real(1);
    // The result is a plain squared difference in degrees, with no earth curvature: (1, 1) against
    // (0, 0) gives 2.
    return dLat * dLat + dLon * dLon;
}

void TdtmDAO::InterpolarMeses(const QString& sql, const QVariantList& parametros, TValoresMensais& valores,
                              double lat, double lon)
{
    // -1 marks a month to which no station contributed.
    valores.fill(-1.0);
    struct Soma {
        double pesos = 0, ponderada = 0; // sum(1/d²), sum(v/d²)
        double noPonto = 0;
        int nNoPonto = 0; // stations exactly at the point
    };
    std::array<Soma, 12> meses{};
    // Each station's distance is computed once per call and cached, -1 results included.
    QHash<QString, double> distancias; // one look-up per station
    TLeitorLinhas q(m_principal, sql, parametros);
    while (q.Proxima()) {
        // Rows with a NULL value or no valid date are skipped before any distance lookup.
        if (q.NuloOuVazio(1))
            continue;
        const QDate data = q.Data(2);
        if (!data.isValid())
            continue;
        const QString estacao = q.Texto(0);
        auto it = distancias.constFind(estacao);
        if (it == distancias.constEnd())
            it = distancias.insert(estacao, CalcularDistanciaQuadrada(estacao, lat, lon));
        const double d2 = *it;
        const double v = q.Real(1);
        // Rows are summed by calendar month only; the query's date range decides which year they
        // come from.
        Soma& m = meses[data.month() - 1];
        // A station exactly at the point overrides the weighting. The month then takes the plain
        // mean of such stations, since 1/d² would divide by zero.
        if (d2 == 0.0) {
            m.noPonto += v;
            ++m.nNoPonto;
        } else if (d2 > 0.0) {
            m.pesos += 1.0 / d2;
            m.ponderada += v / d2;
        }
    }
    // Example: stations at d² 1 and 4 with values 10 and 20 give (10/1 + 20/4) / (1/1 + 1/4) = 15
    // / 1.25 = 12.
    for (int i = 0; i < 12; ++i) {
        if (meses[i].nNoPonto > 0)
            valores[i] = meses[i].noPonto / meses[i].nNoPonto;
        else if (meses[i].pesos > 0)
            valores[i] = meses[i].ponderada / meses[i].pesos;
    }
}

void TdtmDAO::ConsultarClimaEstacoesPrecipitacao(int ano, int tipo, TValoresMensais& valores, double lat,
                                                 double lon)
{
    QVariantList p = AnosComoIntervalo(m_principal, ano, ano);
    p << tipo;
    // Only climate rows of stations already present in precipitacaoestacao take part, through the
    // distinct subquery. The rows are limited to one year and one num_tipo.
    InterpolarMeses(QStringLiteral("SELECT ce.id_estacao, ce.val_valor, ce.dat_data"
                                   " FROM tb_climaestacao ce,"
                                   " (SELECT DISTINCT id_estacao FROM precipitacaoestacao) pe"
                                   " WHERE ce.dat_data >= ? AND ce.dat_data < ?"
                                   " AND ce.id_estacao = pe.id_estacao AND ce.num_tipo = ?"
                                   " ORDER BY ce.dat_data"),
                    p, valores, lat, lon);
}

void TdtmDAO::ConsultarPrecipitacaoMetodo(int ano, int metodo, TValoresMensais& valores, double lat, double lon)
{
    QVariantList p = AnosComoIntervalo(m_principal, ano, ano);
    p << metodo;
    // The rows come from the stored precipitation of one method and year.
    InterpolarMeses(QStringLiteral("SELECT id_estacao, val_valor, dat_data FROM precipitacaoestacao"
                                   " WHERE dat_data >= ? AND dat_data < ? AND num_metodo = ?"
                                   " ORDER BY dat_data"),
                    p, valores, lat, lon);
}

void TdtmDAO::GravarPrecipitacaoEstacao(const QString& idEstacao, int ano, int metodo,
                                        const TValoresMensais& valores)
{
    const int id = StrToInt(idEstacao.trimmed());
    TTransacao transacao(m_principal);
    // Inserts twelve rows, one per month dated on its first day, and confirms them together. The
    // values are stored unchanged, -1 included.
    for (int mes = 1; mes <= 12; ++mes)
        m_principal.ExecutarComando(QStringLiteral("INSERT INTO precipitacaoestacao"
                                                   " (id_estacao, dat_data, num_metodo, val_valor)"
                                                   " VALUES (?, ?, ?, ?)"),
                                    {id, m_principal.ParametroData(QDate(ano, mes, 1)), metodo,
                                     valores[mes - 1]});
    transacao.Confirmar();
}
