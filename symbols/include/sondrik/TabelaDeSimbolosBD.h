#pragma once
// A symbol table filled from the rows of a query: every row is one font
// symbol, and consecutive rows with the same "IDTIPOBJ" form one composite.
#include "sondrik/TabelaDeSimbolos.h"

class QSqlQuery;
class QSqlRecord;

class TTabelaDeSimbolosBD : public TTabelaDeSimbolos {
    Q_OBJECT
public:
    explicit TTabelaDeSimbolosBD(QObject* dono = nullptr);

    // Clears the symbols (labels are left alone) and fills them from the rows
    // of an executed query, which needs the fields "CARACTER", "PROPORCAO",
    // "FONTE" and "IDTIPOBJ" and must bring the rows of one group together.
    // A group of one row gives a font symbol, a group of several a composite.
    // Observers are not notified. Throws EDatabaseError when the query is not
    // active or lacks a field.
    void ImportarBD(QSqlQuery& consulta);
    // The font symbol of one row: Caractere from "CARACTER", character set 1,
    // Proporcao from "PROPORCAO", face name from "FONTE". The caller owns it.
    static ISimbolo* LerSimboloBD(const QSqlRecord& registro);
};
