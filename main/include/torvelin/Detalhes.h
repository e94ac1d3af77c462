#pragma once
// Detail windows of a map object: the monthly flows of a dam axis and the
// water-quality values of a sampling point. Each shows its values in a grid,
// imports a spreadsheet into its table and exports the grid to a workbook.
//
// The grid layouts are plain functions so tests check them without a window.
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;
class QTableWidget;
class TdtmDAO;

// A stored value as a detail window places it: its date, its text as the
// data module lists it and, for water quality, the id of its parameter.
struct TValorDatado {
    QDate Data;
    QString Texto;
    qint64 Parametro = 0;
};
// A water-quality parameter: its id and the name its column shows.
struct TParametroQualidade {
    qint64 Id = 0;
    QString Nome;
};

// Dam flows: "Ano" and "Jan".."Dez" in the header row, then one row per year
// from the year of the earliest value to that of the latest, each labelled
// with its year (a year without values too); every value sits in the row of
// its year and the column of its month, and a month without a value is an
// empty cell. Two values of one month: the later in the list is shown.
// Values without a valid date are passed over; without values only the
// header row is shown.
void PreencherGradeVazoesBarragem(QTableWidget* grade, const QList<TValorDatado>& valores);
// Water quality: "Mês/Ano" and one column per parameter in the order given
// (150 pixels wide, headed by its name), then one row per sampling date in
// date order. A row is labelled month/year ("3/2010", the month without a
// leading zero) when its date is the only one of its month, and
// day/month/year ("15/3/2010") when the month holds more than one date.
// Each value sits in the row of its date and the column of its parameter;
// a date without some parameter has an empty cell there. Values of a
// parameter that has no column, or without a valid date, are passed over;
// without parameters only the header row is shown.
void PreencherGradeQualidadeAgua(QTableWidget* grade, const QList<TParametroQualidade>& parametros,
                                 const QList<TValorDatado>& valores);

class TFrmDetalhes : public QDialog {
    Q_OBJECT
public:
    // Without a data module the program's one (dtmDAO) is used.
    explicit TFrmDetalhes(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);

    // Imports the spreadsheet into the window's table. Errors throw.
    //
    // The import reads rows of (object id, date, value); the window's own
    // export writes its grid, which carries neither the dam's or station's id
    // nor a date per value (a row is a year of twelve months, or a sampling
    // date of every parameter). So an exported grid cannot come back: it is
    // recognised by its title row and header cell and refused with an
    // EConvertError naming row 2, column A and the layout the import reads,
    // before anything is written.
    // `substituidas`, when given, receives how many rows replaced values
    // already stored.
    virtual void Importar(const QString& arquivo, int& total, int& importadas,
                          int* substituidas = nullptr) = 0;
    // Shows the window modally (descendants fill the grid first).
    virtual void Mostrar(const QString& nome, int id);

    // "Importar": asks for a file (the dialog lists the workbook formats the
    // import reads), imports it and tells the counts
    // (MensagemImportacaoPlanilha); an error is shown instead of the counts.
    // The grid is not refreshed.
    void BitBtn2Click();
    // "Exportar": asks for a file and writes the grid with the caption as
    // title; "Arquivo exportado" only when the workbook was written.
    void BitBtn3Click();

    // Hooks, replaceable so tests run without dialogs: the file to open and
    // the file to save (empty: cancelled), the message boxes (`erro` true for
    // an error box, else information) and the modal run.
    std::function<QString()> EscolherArquivoImportacao;
    std::function<QString()> EscolherArquivoExportacao;
    std::function<void(const QString& texto, bool erro)> Mensagem;
    std::function<int()> Exibir;

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Fechar"
    QPushButton* BitBtn2 = nullptr;  // "Importar"
    QPushButton* BitBtn3 = nullptr;  // "Exportar"

protected:
    TdtmDAO* DAO() const;

private:
    TdtmDAO* m_dao;
};

class TFrmVazoesMedias : public TFrmDetalhes {
    Q_OBJECT
public:
    using TFrmDetalhes::TFrmDetalhes;
    void Importar(const QString& arquivo, int& total, int& importadas, int* substituidas = nullptr) override;
    // Caption nome + " - Vazões Médias Mensais", grid from the dam's flows.
    void Mostrar(const QString& nome, int id) override;
};

class TFrmQualidadeAgua : public TFrmDetalhes {
    Q_OBJECT
public:
    using TFrmDetalhes::TFrmDetalhes;
    void Importar(const QString& arquivo, int& total, int& importadas, int* substituidas = nullptr) override;
    // Caption nome + " - Qualidade de Água", grid from the point's values.
    void Mostrar(const QString& nome, int id) override;
};
