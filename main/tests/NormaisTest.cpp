// The climatological normals window on a real SQLite database: variable
// codes, the capital-names filter of precipitation, the grid of ticked
// stations and the climate import message.
#include "torvelin/Normais.h"
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Numeros.h"

#include <QComboBox>
#include <QDate>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "FiltrosDialogo.h"
#include "PlanilhaTeste.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class NormaisTest : public ::testing::Test {
protected:
    // The database lives in a temporary directory, so each test starts empty.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        form = std::make_unique<TNormais>(nullptr, &dao);
        // Mostrar returning 0 keeps the form from blocking, and the messages and errors are
        // collected for checking.
        form->Mostrar = [] { return 0; };
        form->Informar = [this](const QString& t) { mensagens << t; };
        form->MostrarErro = [this](const QString& t) { erros << t; };
    }

    void Estacao(int id, const QString& nome)
    {
        dao.Conexao().ExecutarComando("INSERT INTO tb_estacao (Removido, id_Estacao, Nom_Nome, ptf_Latitude,"
                                      " ptf_Longitude, ptf_Altitude) VALUES (0, ?, ?, -20, -44, 700)",
                                      {id, nome});
    }
    // Dates are stored in ISO form, and each value goes on day `dia` of its month, the 1st by
    // default.
    void Valor(int id, int tipo, int ano, int mes, double v, int dia = 1)
    {
        dao.Conexao().ExecutarComando("INSERT INTO tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor)"
                                      " VALUES (?, ?, ?, ?)",
                                      {id, tipo, QDate(ano, mes, dia).toString(Qt::ISODate), v});
    }
    // The twelve month texts of grid row `linha`.
    QStringList Linha(int linha) const
    {
        QStringList l;
        for (int c = 1; c <= 12; ++c) {
            const QTableWidgetItem* item = form->StringGrid1->item(linha, c);
            l << (item ? item->text() : QString());
        }
        return l;
    }
    QStringList Itens() const
    {
        QStringList l;
        for (int i = 0; i < form->CheckListBox1->count(); ++i)
            l << form->CheckListBox1->item(i)->text();
        return l;
    }

    // Declared first, so it is built before the form and, since members are destroyed in reverse
    // order, destroyed after it. Every number is then formatted with a comma.
    TSeparadorDecimalTemporario separador{QLatin1Char(',')};
    QTemporaryDir dir;
    TdtmDAO dao;
    std::unique_ptr<TNormais> form;
    QStringList mensagens, erros;
};

TEST_F(NormaisTest, VariableItemsMapToClimateCodes)
{
    // The codes are not in item order: the last item, "Precipitação", maps to 70.
    const int codigos[8] = {10, 11, 12, 40, 60, 80, 90, 70};
    ASSERT_EQ(form->ComboBox2->count(), 8);
    EXPECT_EQ(form->ComboBox2->itemText(7), "Precipitação");
    for (int i = 0; i < 8; ++i) {
        form->ComboBox2->setCurrentIndex(i);
        EXPECT_EQ(form->ObterTipoVariavel(), codigos[i]) << i;
    }
    // With no item chosen, the code falls back to 10, the first item's.
    form->ComboBox2->setCurrentIndex(-1);
    EXPECT_EQ(form->ObterTipoVariavel(), 10);
}

TEST_F(NormaisTest, OpeningShowsTheHeaderUntilStationsAreTicked)
{
    Estacao(101, "ALFA");
    Estacao(102, "Beta");
    for (int m = 3; m <= 12; ++m)  // ALFA starts in March
        Valor(101, 10, 2009, m, 20 + m);
    for (int m = 1; m <= 12; ++m)
        Valor(102, 10, 2009, m, 10 + m);
    // A value of another variable (code 11), which the type 10 grid must not show.
    Valor(102, 11, 2009, 1, 99);

    // An empty name ticks nothing, so only the header row of month names shows.
    form->Executar(1, QString());
    EXPECT_EQ(form->windowTitle(), "Normais Climatológicas");
    EXPECT_EQ(form->ComboBox1->currentText(), "2009");
    EXPECT_EQ(Itens(), (QStringList{"ALFA", "Beta"}));
    QTableWidget* g = form->StringGrid1;
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->columnCount(), 13);
    EXPECT_EQ(g->item(0, 1)->text(), "Jan");
    EXPECT_EQ(g->item(0, 12)->text(), "Dez");

    form->CheckListBox1->item(0)->setCheckState(Qt::Checked);  // a click on the check box
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(1, 0)->text(), "ALFA");
    EXPECT_TRUE(g->item(1, 1)->text().isEmpty());
    // ALFA has no January, so its first cell is empty. March shows 20 + 3 as "23,00" in its own
    // column.
    EXPECT_EQ(g->item(1, 3)->text(), "23,00");  // March stays under "Mar"
    EXPECT_EQ(g->item(1, 12)->text(), "32,00");
    EXPECT_TRUE(form->Sequencias().ObterItem(0)->Selecionada);
    EXPECT_FALSE(form->Sequencias().ObterItem(1)->Selecionada);

    // Opening with a station's name ticks it.
    form->Executar(1, "Beta");
    EXPECT_EQ(form->CheckListBox1->item(1)->checkState(), Qt::Checked);
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(1, 1)->text(), "11,00");
    EXPECT_TRUE(erros.isEmpty());
}

TEST_F(NormaisTest, EveryStoredMonthShowsInItsColumn)
{
    // Rows as (month, day); the value of month m is m - 0.5 (June 5,50). The grid must
    // show each stored month under its own column and leave the others empty.
    struct Caso {
        const char* nome;
        std::vector<std::pair<int, int>> linhas;
    };
    std::vector<std::pair<int, int>> doDia15, semFevereiro, diasVariados;
    for (int m = 1; m <= 12; ++m) {
        doDia15.push_back({m, 15});
        if (m != 2)
            semFevereiro.push_back({m, 1});
    }
    diasVariados = {{1, 31}, {2, 1}, {3, 28}, {5, 2}, {6, 30}};
    const Caso casos[] = {
        {"stored up to June", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        {"stored up to July", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
        {"February missing", semFevereiro},
        {"rows dated the 15th", doDia15},
        {"rows on any day, April missing", diasVariados},
        {"June alone", {{6, 1}}},
    };
    Estacao(101, "ALFA");
    for (const Caso& caso : casos) {
        // Each case starts from an empty table, so months from the previous case cannot leak into
        // it.
        dao.Conexao().ExecutarComando("DELETE FROM tb_climaestacao");
        // Twelve empty strings. Each stored month m fills its slot with "m-1,50", so June shows
        // "5,50".
        QStringList esperado(12);
        for (auto [mes, dia] : caso.linhas) {
            Valor(101, 10, 2009, mes, mes - 0.5, dia);
            esperado[mes - 1] = QString::number(mes - 1) + ",50";
        }
        form->Executar(1, "ALFA");
        ASSERT_EQ(form->StringGrid1->rowCount(), 2) << caso.nome;
        EXPECT_EQ(Linha(1), esperado) << caso.nome;
    }
    EXPECT_TRUE(erros.isEmpty());
}

TEST_F(NormaisTest, PrecipitationListsOnlyAllCapitalNames)
{
    Estacao(101, "ALFA");
    Estacao(102, "Beta");
    // The digit and the blank do not stop "GAMA 2" from counting as all capitals.
    Estacao(103, "GAMA 2");
    for (int id : {101, 102, 103})
        Valor(id, 70, 1990, 1, 100);
    Valor(102, 10, 1990, 1, 20);
    form->ComboBox2->setCurrentIndex(7);
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("1990"));
    EXPECT_EQ(Itens(), (QStringList{"ALFA", "GAMA 2"}));
    // With code 10, only stations holding values of that code in 1990 are listed, whatever the
    // case of their names.
    form->ComboBox2->setCurrentIndex(0);  // mean temperature keeps every name
    EXPECT_EQ(Itens(), QStringList{"Beta"});
}

TEST_F(NormaisTest, ImportReportsTheCountsAndLeavesTheGrid)
{
    const QString arquivo = dir.filePath("clima.xlsx");
    {
        lxw_workbook* wb = workbook_new(arquivo.toLocal8Bit().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        worksheet_write_string(ws, 0, 0, "id", nullptr);
        worksheet_write_string(ws, 0, 1, "tipo", nullptr);
        worksheet_write_string(ws, 0, 2, "data", nullptr);
        worksheet_write_string(ws, 0, 3, "valor", nullptr);
        for (int r = 1; r <= 3; ++r) {
            worksheet_write_number(ws, r, 0, 101, nullptr);
            worksheet_write_number(ws, r, 1, 10, nullptr);
            // Dates are written as text, "01/01/2009" to "01/03/2009", with r padded to two
            // digits. The values are written as "21,5" with a comma.
            worksheet_write_string(ws, r, 2, QStringLiteral("01/%1/2009").arg(r, 2, 10, QLatin1Char('0')).toLatin1().constData(), nullptr);
            worksheet_write_string(ws, r, 3, "21,5", nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    Estacao(101, "ALFA");
    form->Executar(1, QString());
    // The station has no values yet, so nothing is listed before the import.
    ASSERT_EQ(form->CheckListBox1->count(), 0);
    form->EscolherArquivo = [&] { return arquivo; };
    form->BitBtn2Click();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    EXPECT_EQ(mensagens, QStringList{"Arquivo importado\r\nTotal de Linhas: 3\r\nLinhas Importadas: 3"});
    EXPECT_EQ(form->CheckListBox1->count(), 0);  // not reloaded
    // Only changing the year reloads the list, and after the import it shows the station.
    form->ComboBox1Change();
    EXPECT_EQ(Itens(), QStringList{"ALFA"});

    // A file that cannot be read: an error message, nothing imported.
    form->EscolherArquivo = [&] { return dir.filePath("nao_existe.xls"); };
    form->BitBtn2Click();
    EXPECT_EQ(erros.size(), 1);
}

// Importing the sheet again replaces its months (no month shown twice) and
// says how many; a sheet refused at a month it repeats stores nothing.
TEST_F(NormaisTest, ImportAgainCountsTheReplacedMonthsAndARepeatedMonthStoresNothing)
{
    const QString arquivo = dir.filePath("clima.xlsx");
    // Three months of 2009 written on the 10th; `repetida`: the third row
    // repeats January.
    auto gravar = [&](bool repetida) {
        // Dates go in as serial day numbers, each on the 10th, so they never fall on the day of
        // the value already stored.
        const auto dia = [](int mes) { return Data{DateToSerial(QDate(2009, mes, 10))}; };
        GravarXlsx(arquivo, {{"id"}, {101.0, 10.0, dia(1), 21.0}, {101.0, 10.0, dia(2), 22.0},
                             {101.0, 10.0, dia(repetida ? 1 : 3), 23.0}});
    };
    gravar(false);
    Estacao(101, "ALFA");
    // The February value stored on the 1st is replaced by the first import's February on the 10th:
    // the same month counts as already stored. The second import replaces all three months.
    Valor(101, 10, 2009, 2, 99);  // February stored on the 1st
    form->EscolherArquivo = [&] { return arquivo; };
    form->BitBtn2Click();
    form->BitBtn2Click();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    EXPECT_EQ(mensagens, (QStringList{"Arquivo importado\r\nTotal de Linhas: 3\r\nLinhas Importadas: 3\r\n"
                                      "Valores já gravados substituídos: 1",
                                      "Arquivo importado\r\nTotal de Linhas: 3\r\nLinhas Importadas: 3\r\n"
                                      "Valores já gravados substituídos: 3"}));
    // Three rows after two imports: no month is stored twice.
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM tb_climaestacao")), 3);

    dao.Conexao().ExecutarComando("DELETE FROM tb_climaestacao");
    gravar(true);
    mensagens.clear();
    form->BitBtn2Click();
    EXPECT_TRUE(mensagens.isEmpty());
    ASSERT_EQ(erros.size(), 1);
    // Rows are counted with the header as row 1, so January appears in rows 2 and 4.
    EXPECT_TRUE(erros[0].startsWith("Linhas 2 e 4:")) << erros[0].toStdString();
    EXPECT_TRUE(erros[0].endsWith("Nada foi importado do arquivo \"" + arquivo + "\".")) << erros[0].toStdString();
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM tb_climaestacao")), 0);
}

TEST_F(NormaisTest, TheImportDialogListsTheWorkbookFormats)
{
    // While the file dialog is open, the helper reads its filters, and EscolherArquivo returns an
    // empty path.
    EXPECT_EQ(FiltrosDoDialogo([&] { EXPECT_EQ(form->EscolherArquivo(), QString()); }),
              (QStringList{"Planilhas (*.xls *.xlsx *.ods)", "Arquivos do Excel (*.xls)", "Todos os arquivos (*.*)"}));
}

}  // namespace
