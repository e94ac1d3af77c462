#pragma once
// The plant database: a SQLite file with the plants' data (`Dados_Usinas`)
// and their natural monthly flows (`Vazoes_Naturais`). Values always go in
// as bound parameters; a missing file (and its folder) is created with the
// tables.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// The file the wizard uses, relative to the current folder.
inline constexpr const char* ArquivoBancoUsinas = "./bd/dados_usinas2000.mdb";

// Columns of a plant's row that the data page saves, in this order after
// `Usina`; the texts first, then the numbers.
const QStringList& ColunasTextoUsina();
const QStringList& ColunasNumericasUsina();

class TBancoUsinas {
public:
    // Opens (creating when missing) the database file. Throws EDatabaseError.
    explicit TBancoUsinas(const QString& arquivo);
    ~TBancoUsinas();
    TBancoUsinas(const TBancoUsinas&) = delete;
    TBancoUsinas& operator=(const TBancoUsinas&) = delete;

    // The row of the plant as texts by column name (NULL gives an empty text,
    // numbers are written with a point); false when the plant is not there.
    bool LerUsina(const QString& nome, QHash<QString, QString>& colunas);

    // Inserts the plant or updates its row, in one statement. `valores` holds
    // the columns of ColunasTextoUsina (texts) and ColunasNumericasUsina
    // (doubles, or a null QVariant for NULL).
    void SalvarUsina(const QString& nome, const QHash<QString, QVariant>& valores);

    // The flows of the plant dated in the years y0..y1, by date.
    std::vector<std::pair<QDate, double>> LerVazoes(const QString& nome, int anoInicio, int anoFim);

    // Stores one monthly flow (seeding and tests).
    void GravarVazao(const QString& nome, const QDate& data, double vazao);

private:
    QString m_conexao;
};
