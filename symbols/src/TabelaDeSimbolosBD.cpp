/*
 * Loads a symbol table from the rows of an open SQL select. Each row becomes a font symbol built
 * from its character, proportion and font family. Rows are then grouped by their IDTIPOBJ value.
 * ImportarBD first checks that the required columns exist and reads every row into memory. Only
 * then does it clear the table and add each symbol, either alone or inside a composite when
 * neighbouring rows share a group value.
 */
#include "sondrik/TabelaDeSimbolosBD.h"
#include "merrowin/Excecoes.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <memory>

namespace {

// Columns that ImportarBD checks on the header record before reading rows; a missing one throws
// EDatabaseError.
const char* const kCampos[] = {"CARACTER", "PROPORCAO", "FONTE", "IDTIPOBJ"};

QVariant Campo(const QSqlRecord& registro, const char* nome)
{
    const int i = registro.indexOf(QLatin1String(nome));
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(QLatin1String(nome)));
    return registro.value(i);
}

}  // namespace

TTabelaDeSimbolosBD::TTabelaDeSimbolosBD(QObject* dono) : TTabelaDeSimbolos(dono) {}

ISimbolo* TTabelaDeSimbolosBD::LerSimboloBD(const QSqlRecord& registro)
{
    auto s = std::make_unique<TSimboloFonte>();
    // Only the low byte is kept; for example a stored 321 becomes 321 & 0xFF = 65.
    s->Caractere = static_cast<unsigned char>(Campo(registro, "CARACTER").toInt() & 0xFF);
    s->CharSet = 1;
    s->Proporcao = Campo(registro, "PROPORCAO").toDouble();
    s->Fonte.setFamily(Campo(registro, "FONTE").toString());
    // Ownership passes to the caller, which in ImportarBD wraps the pointer at once.
    return s.release();
}

void TTabelaDeSimbolosBD::ImportarBD(QSqlQuery& consulta)
{
    if (!consulta.isActive() || !consulta.isSelect())
        throw EDatabaseError(QStringLiteral("A consulta de símbolos não está aberta"));

    // The rows are read first, so that a group can look at the next row even
    // on a forward-only query.
    struct Linha {
        std::unique_ptr<ISimbolo> simbolo;
        QVariant grupo;
    };
    std::vector<Linha> linhas;
    const QSqlRecord campos = consulta.record();
    // Checking the header first means a missing column fails before any row is read or the table
    // is touched.
    for (const char* nome : kCampos)
        Campo(campos, nome);
    // From the first row; a forward-only query starts where it stands.
    bool ha = consulta.isForwardOnly() ? (consulta.isValid() || consulta.next()) : consulta.first();
    while (ha) {
        const QSqlRecord r = consulta.record();
        linhas.push_back(Linha{std::unique_ptr<ISimbolo>(LerSimboloBD(r)), Campo(r, "IDTIPOBJ")});
        ha = consulta.next();
    }

    // The table is cleared only after every row has been read, so a throw while reading leaves the
    // old symbols in place.
    Simbolos().Clear();
    TSimboloComposto* composto = nullptr;
    const size_t n = linhas.size();
    for (size_t k = 0; k < n; ++k) {
        const QVariant& grupo = linhas[k].grupo;
        // Grouping is by runs of equal neighbouring values only: groups A,A,B,A give a composite
        // of the first two, then B alone, then the last A alone.
        const bool proximoIgual = k + 1 < n && linhas[k + 1].grupo == grupo;
        if (!composto && proximoIgual) {
            composto = new TSimboloComposto;
            Simbolos().Add(composto);
        }
        if (composto)
            composto->Simbolos.Add(linhas[k].simbolo.release());
        else
            Simbolos().Add(linhas[k].simbolo.release());
        // Resetting at the last row of a run keeps the next run from joining this composite.
        if (!proximoIgual)
            composto = nullptr;
    }
}
