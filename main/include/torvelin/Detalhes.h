#pragma once
// Detail windows of a map object: the monthly flows of a dam axis and the
// water-quality values of a sampling point. Each shows its values in a grid,
// imports a spreadsheet into its table and exports the grid to a workbook.
//
// The grid layouts are plain functions so tests check them without a window.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;
class QTableWidget;
class TdtmDAO;

// Dam flows: "Ano" and "Jan".."Dez" in the header row, twelve values a row
// in the order given, row r (from 1) labelled 1931 + r. A last row with
// fewer than twelve values is shown with the months it has.
void PreencherGradeVazoesBarragem(QTableWidget* grade, const QStringList& valores);
// Water quality: "Mês/Ano" and one column per parameter (150 pixels wide),
// one row per date with as many values as there are parameters, rows
// labelled with consecutive months from 9/2008 ("9/2008", ..., "1/2009").
// A last row with fewer values is kept; without parameters only the header
// row is shown.
void PreencherGradeQualidadeAgua(QTableWidget* grade, const QStringList& parametros,
                                 const QStringList& valores);

class TFrmDetalhes : public QDialog {
    Q_OBJECT
public:
    // Without a data module the program's one (dtmDAO) is used.
    explicit TFrmDetalhes(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);

    // Imports the spreadsheet into the window's table. Errors throw.
    //
    // The import reads rows of (object id, date, value); the window's own
    // export writes its grid, which carries neither the dam's or station's id
    // nor the dates stored (its row labels are counted from 1932 or 9/2008
    // whatever the data). So an exported grid cannot come back: it is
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
