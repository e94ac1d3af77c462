#pragma once
// The tables of the register's database file, as the register creates them.
// The main program reads the same file (wells, intakes, other uses and the
// monitoring wells with their river reach `trecho`) and creates a missing file
// with these same statements, so the definition lives here alone. Header
// only: using it links nothing of the register.
#include <QString>
#include <QStringList>

inline QStringList EsquemaRegistro()
{
    const QString uso = QStringLiteral(
        "Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, Identificacao TEXT,"
        " Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER");
    const QString barragem = QStringLiteral(
        ", Altura REAL, Largura REAL, VolumeMaximo REAL, VolumeMinimo REAL, CotaCrista REAL");
    const QString tabela = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2%3)");
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS Responsavel (Codigo INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " Endereco TEXT, Nome TEXT, Matricula TEXT, Telefone TEXT, Email TEXT)"),
        tabela.arg(QStringLiteral("Poco"), uso,
                   QStringLiteral(", Profundidade REAL, VazaoBombeamento REAL, trecho TEXT")),
        tabela.arg(QStringLiteral("BarragemExistente"), uso, barragem),
        tabela.arg(QStringLiteral("BarragemProposta"), uso, barragem),
        tabela.arg(QStringLiteral("Captacao"), uso, QStringLiteral(", Vazao REAL, trecho TEXT")),
        tabela.arg(QStringLiteral("Outros"), uso, QStringLiteral(", trecho TEXT")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS foto (uso INTEGER NOT NULL, tipo INTEGER NOT NULL,"
                       " nome TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS foto_uso_tipo ON foto (uso, tipo)"),
        // Monitoring wells: read by the main program, kept by other tools.
        QStringLiteral("CREATE TABLE IF NOT EXISTS poco_monitoramento (Codigo INTEGER PRIMARY KEY"
                       " AUTOINCREMENT, Identificacao TEXT, Latitude REAL, Longitude REAL, trecho TEXT)"),
    };
}
