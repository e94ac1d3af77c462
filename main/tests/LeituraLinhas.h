#pragma once
// Every reading of the rows of a statement by TLeitorLinhas, as text, so
// that the two ways of reading the same rows (straight from SQLite, through
// a QSqlQuery) can be compared whole: the row reader's tests and the fuzz
// target of database files.
#include "torvelin/BancoDeDados.h"

#include "merrowin/Excecoes.h"

#include <QVariant>

#include <cstdio>
#include <functional>
#include <string>

namespace leitura_linhas {

inline std::string Hex(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

// What a call gave: its value as text, or the kind and text of what it threw.
inline std::string Resultado(const std::function<std::string()>& f)
{
    try {
        return f();
    } catch (const EConvertError& e) {
        return "EConvertError: " + std::string(e.what());
    } catch (const EDatabaseError& e) {
        return "EDatabaseError: " + std::string(e.what());
    } catch (const Exception& e) {
        return "Exception: " + std::string(e.what());
    }
}

inline std::string Descrever(const QVariant& v)
{
    if (!v.isValid())
        return "invalid";
    std::string s = std::string(v.typeName()) + (v.isNull() ? " null " : " ") + v.toString().toStdString();
    if (v.typeId() == QMetaType::Double)
        s += " " + Hex(v.toDouble());
    if (v.typeId() == QMetaType::QByteArray)
        s += " " + v.toByteArray().toHex().toStdString();
    return s;
}

// Every reading of the current row, one line each.
inline std::string LerLinha(const TLeitorLinhas& l, int colunas)
{
    static const QVariantList kSondas = {QVariant(qlonglong(30)), QVariant(30.0), QVariant(QStringLiteral("30")),
                                         QVariant(QString()), QVariant(QMetaType::fromType<QString>()),
                                         QVariant(QStringLiteral("")), QVariant()};
    std::string s;
    for (int c = 0; c < colunas; ++c) {
        s += "[" + std::to_string(c) + "] ";
        s += Resultado([&] { return Descrever(l.Valor(c)); }) + " | ";
        s += Resultado([&] { return std::string(l.NuloOuVazio(c) ? "blank" : "filled"); }) + " | ";
        s += Resultado([&] { return Hex(l.Real(c)); }) + " | ";
        s += Resultado([&] { return std::to_string(l.Inteiro(c)); }) + " | ";
        s += Resultado([&] { return l.Data(c).toString(Qt::ISODate).toStdString(); }) + " | ";
        s += Resultado([&] { return Hex(l.DataSerial(c)); }) + " | ";
        s += Resultado([&] { return l.Texto(c).toStdString(); }) + " | ";
        for (const QVariant& sonda : kSondas)
            s += l.Igual(c, sonda) ? "=" : "!";
        s += "\n";
    }
    return s;
}

// All the rows of a statement read by the reader of `banco`, or its error.
inline std::string LerTudo(TBancoDeDados& banco, bool generica, const QString& sql, const QVariantList& valores,
                           int colunas, bool* direto = nullptr)
{
    banco.AtribuirLeituraGenerica(generica);
    return Resultado([&] {
        TLeitorLinhas l(banco, sql, valores);
        if (direto)
            *direto = l.Direto();
        std::string s;
        while (l.Proxima())
            s += LerLinha(l, colunas);
        // Past the end the reader stays at the end.
        if (l.Proxima())
            s += "row after the end\n";
        return s;
    });
}

}  // namespace leitura_linhas
