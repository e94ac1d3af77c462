#pragma once
// Schemas of the four databases the program reaches. A database file that
// does not exist yet is created with the tables below, and an existing file
// gets the ones it lacks (see TBancoDeDados); every statement is
// "CREATE ... IF NOT EXISTS", so running them again on a complete file
// changes nothing. The schemas share no table name except `reservatorios`,
// defined alike in both, so one file may hold several of them.
//
// Conventions of every table:
//  * dates are ISO text yyyy-MM-dd;
//  * `Removido` = 0 marks a live row;
//  * the unique keys are the ones "insert, else update" relies on
//    (`Vazoes`: station and date; `qualidade_agua`: station, parameter and
//    date; station tables: `id_Estacao`; `VazaoCaracteristica`: `nome`).
#include <QString>
#include <QStringList>

enum class TEsquemaBanco {
    Nenhum,          // no tables (a file opened only to be kept open)
    Principal,       // main database: flows, stations, climate, quality, equations
    Cadastro,        // water-user register (wells, dams, intakes, other uses)
    Amortecimento,   // flood-routing simulator: reservoirs and dam flows
    Regularizacao    // flow-regulation simulator: no table is read or written
};

// The DDL statements of one schema, in the order they must run.
QStringList ComandosEsquema(TEsquemaBanco esquema);

// Station tables that share the columns of `Estacao` (the tables that
// `ObterProximoRegistroID` and the station writers may name).
QStringList TabelasComRegistroID();
