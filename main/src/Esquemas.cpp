/*
 * Supplies the SQL that creates each database schema as a list of CREATE statements, chosen by
 * ComandosEsquema from a TEsquemaBanco value. Station-like tables are built from one shared column
 * list plus table-specific extras, so they all share the same columns. Every statement uses IF NOT
 * EXISTS, so a list can be run again on an existing database without error. TabelasComRegistroID
 * names the tables of the main schema that have a RegistroID key.
 */
#include "torvelin/Esquemas.h"
#include "vimbrel/EsquemaRegistro.h"

namespace {

// Columns shared by every station-like table (gauging stations, climate and
// rain-gauge stations, sampling points, reservoirs).
QString ColunasDeEstacao()
{
    // The list ends without a trailing comma, so any extras appended by TabelaDeEstacao must begin
    // with ", ".
    return QStringLiteral(
        "RegistroID INTEGER PRIMARY KEY,"
        " Removido INTEGER NOT NULL DEFAULT 0,"
        " id_Estacao INTEGER NOT NULL,"
        " Nom_Nome TEXT,"
        " Num_AreaDrenagem REAL,"
        " ptf_Latitude REAL,"
        " ptf_Longitude REAL,"
        " ptf_Altitude REAL,"
        " Previsto INTEGER NOT NULL DEFAULT 0,"
        " PeriodoEscalaInicio TEXT,"
        " PeriodoEscalaFim TEXT,"
        " cod_trechorio TEXT");
}

// The name fills %1, the shared columns %2, and the extras %3. With extras ", tipo INTEGER", the
// statement ends "cod_trechorio TEXT, tipo INTEGER)". With no extras it closes right after the
// shared columns.
QString TabelaDeEstacao(const QString& nome, const QString& extras = QString())
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2%3)")
        .arg(nome, ColunasDeEstacao(), extras);
}

QStringList EsquemaPrincipal()
{
    // The statements are returned in this order, so the index on tb_climaestacao follows the table
    // it needs.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS Vazoes ("
                       "RegistroID INTEGER PRIMARY KEY,"
                       " EstacaoCodigo INTEGER NOT NULL,"
                       " Data TEXT NOT NULL,"
                       " Media REAL,"
                       " OrigemInformacao INTEGER,"
                       " Removido INTEGER NOT NULL DEFAULT 0,"
                       " UNIQUE (EstacaoCodigo, Data))"),
        TabelaDeEstacao(QStringLiteral("Estacao"), QStringLiteral(", UNIQUE (id_Estacao)")),
        TabelaDeEstacao(QStringLiteral("tb_estacao"), QStringLiteral(", UNIQUE (id_Estacao)")),
        TabelaDeEstacao(QStringLiteral("tb_pontos"), QStringLiteral(", tipo INTEGER")),
        TabelaDeEstacao(QStringLiteral("reservatorios"), QStringLiteral(", UNIQUE (id_Estacao)")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tb_climaestacao ("
                       "id_estacao INTEGER NOT NULL,"
                       " num_tipo INTEGER NOT NULL,"
                       " dat_data TEXT NOT NULL,"
                       " val_valor REAL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_tb_climaestacao"
                       " ON tb_climaestacao (num_tipo, dat_data, id_estacao)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS VazaoCaracteristica ("
                       "nome TEXT PRIMARY KEY,"
                       " a REAL,"
                       " b REAL,"
                       " r2 REAL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS parametros_qualidade_agua ("
                       "id_parametro INTEGER PRIMARY KEY,"
                       " nome TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS qualidade_agua ("
                       "id_estacao INTEGER NOT NULL,"
                       " id_parametro INTEGER NOT NULL,"
                       " data TEXT NOT NULL,"
                       " valor TEXT,"
                       " UNIQUE (id_estacao, id_parametro, data))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS precipitacaoestacao ("
                       "id_estacao INTEGER NOT NULL,"
                       " dat_data TEXT NOT NULL,"
                       " num_metodo INTEGER NOT NULL,"
                       " val_valor REAL)"),
        TabelaDeEstacao(QStringLiteral("travessia_gasoduto"), QStringLiteral(", cod_gasoduto INTEGER")),
        TabelaDeEstacao(QStringLiteral("canal"), QStringLiteral(", cod_gasoduto INTEGER")),
    };
}

QStringList EsquemaAmortecimento()
{
    // Repeats the reservatorios definition of the main schema word for word, so running both
    // schemas on one database creates the table once with the same columns.
    return {
        TabelaDeEstacao(QStringLiteral("reservatorios"), QStringLiteral(", UNIQUE (id_Estacao)")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS vazoes_barragens ("
                       "idBarragem INTEGER NOT NULL,"
                       " data TEXT NOT NULL,"
                       " valor REAL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_vazoes_barragens"
                       " ON vazoes_barragens (idBarragem, data)"),
    };
}

} // namespace

QStringList ComandosEsquema(TEsquemaBanco esquema)
{
    // The switch has no default, so each enum value is named. Regularizacao and Nenhum break out
    // to the empty list, which means no statements are run.
    switch (esquema) {
    case TEsquemaBanco::Principal: return EsquemaPrincipal();
    // Cadastro takes its statements from EsquemaRegistro.
    case TEsquemaBanco::Cadastro: return EsquemaRegistro();
    case TEsquemaBanco::Amortecimento: return EsquemaAmortecimento();
    case TEsquemaBanco::Regularizacao:
    case TEsquemaBanco::Nenhum: break;
    }
    return {};
}

QStringList TabelasComRegistroID()
{
    // These seven are Vazoes and the six tables made by TabelaDeEstacao in EsquemaPrincipal; each
    // has a RegistroID INTEGER PRIMARY KEY. A new station-like table needs to be added here as
    // well.
    return {QStringLiteral("Vazoes"),        QStringLiteral("Estacao"),
            QStringLiteral("tb_estacao"),    QStringLiteral("tb_pontos"),
            QStringLiteral("reservatorios"), QStringLiteral("travessia_gasoduto"),
            QStringLiteral("canal")};
}
