// Detail windows of dams and water-sampling points: grid layouts, import and
// export through their buttons, offscreen.
#include "torvelin/Detalhes.h"
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Numeros.h"
#include "merrowin/Planilha.h"

#include "FiltrosDialogo.h"
#include "PlanilhaTeste.h"

#include <QFile>
#include <functional>
#include <memory>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

QString Texto(const QTableWidget& g, int l, int c)
{
    const QTableWidgetItem* i = g.item(l, c);
    return i ? i->text() : QString();
}

QStringList Coluna0(const QTableWidget& g)
{
    QStringList r;
    for (int l = 0; l < g.rowCount(); ++l)
        r << Texto(g, l, 0);
    return r;
}

QStringList Numeros(int n)
{
    QStringList r;
    for (int i = 1; i <= n; ++i)
        r << QString::number(i);
    return r;
}

TEST(GradeVazoesBarragem, TwelveValuesARowAndAPartialLastRow)
{
    struct Caso {
        int valores;
        QStringList rotulos;
    };
    const Caso casos[] = {
        {0, {"Ano"}},
        {24, {"Ano", "1932", "1933"}},
        {30, {"Ano", "1932", "1933", "1934"}},
        {1, {"Ano", "1932"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valores);
        QTableWidget g;
        PreencherGradeVazoesBarragem(&g, Numeros(c.valores));
        EXPECT_EQ(g.columnCount(), 13);
        EXPECT_EQ(Coluna0(g), c.rotulos);
        EXPECT_EQ(Texto(g, 0, 1), "Jan");
        EXPECT_EQ(Texto(g, 0, 12), "Dez");
    }
    QTableWidget g;
    PreencherGradeVazoesBarragem(&g, Numeros(30));
    EXPECT_EQ(Texto(g, 2, 12), "24");
    EXPECT_EQ(Texto(g, 3, 6), "30"); // the partial row is shown
    EXPECT_EQ(Texto(g, 3, 7), "");
}

TEST(GradeQualidadeAgua, OneRowPerDateFromSeptember2008)
{
    QTableWidget g;
    PreencherGradeQualidadeAgua(&g, {"pH", "OD", "Hora"}, Numeros(14));
    EXPECT_EQ(g.columnCount(), 4);
    EXPECT_EQ(Texto(g, 0, 0), "Mês/Ano");
    EXPECT_EQ(Texto(g, 0, 3), "Hora");
    EXPECT_EQ(g.columnWidth(1), 150);
    EXPECT_EQ(Coluna0(g), QStringList({"Mês/Ano", "9/2008", "10/2008", "11/2008", "12/2008", "1/2009"}));
    EXPECT_EQ(Texto(g, 5, 2), "14");
    EXPECT_EQ(Texto(g, 5, 3), "");

    // No parameters: the header alone, whatever values there are.
    PreencherGradeQualidadeAgua(&g, {}, Numeros(5));
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.columnCount(), 1);
    EXPECT_EQ(Texto(g, 0, 0), "Mês/Ano");
}

class DetalhesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        dao.AtribuirCaminhoBancoKestwin(dir.filePath("kestwin.mdb"));
    }
    template <class F>
    void Preparar(F& f)
    {
        f.Mensagem = [this](const QString& t, bool erro) { mensagens << (erro ? "erro: " : "") + t; };
        f.Exibir = [this] {
            ++exibicoes;
            return 0;
        };
    }
    QTemporaryDir dir;
    TdtmDAO dao;
    QStringList mensagens;
    int exibicoes = 0;
};

TEST_F(DetalhesTest, DamWindowImportsShowsAndExports)
{
    const QString planilha = dir.filePath("vazoes.xlsx");
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(planilha).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        worksheet_write_string(ws, 0, 0, "Barragem", nullptr);
        for (int k = 1; k <= 24; ++k) {
            worksheet_write_number(ws, k, 0, 4, nullptr);
            worksheet_write_number(ws, k, 1, DateToSerial(QDate(2000 + (k - 1) / 12, (k - 1) % 12 + 1, 1)), nullptr);
            worksheet_write_number(ws, k, 2, k, nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    TFrmVazoesMedias f(nullptr, &dao);
    Preparar(f);
    f.EscolherArquivoImportacao = [&] { return planilha; };
    f.BitBtn2->click();
    EXPECT_EQ(mensagens, QStringList({"Arquivo importado\r\nTotal de Linhas: 24\r\nLinhas Importadas: 24"}));

    f.Mostrar("Barragem Velha", 4);
    EXPECT_EQ(exibicoes, 1);
    EXPECT_EQ(f.windowTitle(), "Barragem Velha - Vazões Médias Mensais");
    EXPECT_EQ(Coluna0(*f.StringGrid1), QStringList({"Ano", "1932", "1933"}));
    EXPECT_EQ(Texto(*f.StringGrid1, 2, 12), "24");

    mensagens.clear();
    const QString saida = dir.filePath("grade.xlsx");
    f.EscolherArquivoExportacao = [&] { return saida; };
    f.BitBtn3->click();
    EXPECT_EQ(mensagens, QStringList({"Arquivo exportado"}));
    EXPECT_TRUE(QFile::exists(saida));

    // A folder that does not exist: the error, no confirmation.
    mensagens.clear();
    f.EscolherArquivoExportacao = [&] { return dir.filePath("falta/grade.xlsx"); };
    f.BitBtn3->click();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith("erro: "));

    // A cancelled dialog does nothing.
    mensagens.clear();
    f.EscolherArquivoImportacao = [] { return QString(); };
    f.BitBtn2->click();
    EXPECT_TRUE(mensagens.isEmpty());
}

// A second import of the same sheet replaces its months and says how many;
// a sheet that fails at its third row stores nothing and the error names the
// file.
TEST_F(DetalhesTest, DamWindowCountsTheReplacedMonthsAndABadSheetStoresNothing)
{
    const QString planilha = dir.filePath("vazoes.xlsx");
    auto gravar = [&](bool ruim) {
        const auto dia = [](int mes) { return Data{DateToSerial(QDate(2000, mes, 1))}; };
        GravarXlsx(planilha, {{"Barragem"},
                              {4.0, dia(4), 10.0},
                              {4.0, dia(5), 20.0},
                              {ruim ? Valor("quatro") : Valor(4.0), dia(6), 30.0}});
    };
    gravar(false);
    TFrmVazoesMedias f(nullptr, &dao);
    Preparar(f);
    f.EscolherArquivoImportacao = [&] { return planilha; };
    f.BitBtn2->click();
    f.BitBtn2->click();
    EXPECT_EQ(mensagens, QStringList({"Arquivo importado\r\nTotal de Linhas: 3\r\nLinhas Importadas: 3",
                                      "Arquivo importado\r\nTotal de Linhas: 3\r\nLinhas Importadas: 3\r\n"
                                      "Valores já gravados substituídos: 3"}));
    EXPECT_EQ(LerInteiro(dao.ConexaoKestwin().ValorUnico("SELECT COUNT(*) FROM vazoes_barragens")), 3);

    dao.ConexaoKestwin().ExecutarComando("DELETE FROM vazoes_barragens");
    gravar(true);
    mensagens.clear();
    f.BitBtn2->click();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith("erro: Linha 4, coluna A:")) << mensagens[0].toStdString();
    EXPECT_TRUE(mensagens[0].endsWith("Nada foi importado do arquivo \"" + planilha + "\".")) << mensagens[0].toStdString();
    EXPECT_EQ(LerInteiro(dao.ConexaoKestwin().ValorUnico("SELECT COUNT(*) FROM vazoes_barragens")), 0);
}

// The open dialog of both windows lists the three workbook formats the
// import reads in one entry, then the entries it always had.
TEST_F(DetalhesTest, TheImportDialogListsTheWorkbookFormats)
{
    const QStringList esperados{"Planilhas (*.xls *.xlsx *.ods)", "Arquivos do Excel (*.xls)",
                                "Todos os arquivos (*.*)"};
    TFrmVazoesMedias vazoes(nullptr, &dao);
    EXPECT_EQ(FiltrosDoDialogo([&] { EXPECT_EQ(vazoes.EscolherArquivoImportacao(), QString()); }), esperados);
    TFrmQualidadeAgua qualidade(nullptr, &dao);
    EXPECT_EQ(FiltrosDoDialogo([&] { EXPECT_EQ(qualidade.EscolherArquivoImportacao(), QString()); }), esperados);
}

TEST_F(DetalhesTest, QualityWindowShowsTheErrorOfABadFile)
{
    dao.Conexao().ExecutarComando("INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (1, 'Hora'), (2, 'pH')");
    dao.Conexao().ExecutarComando("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES"
                                  " (5, 1, '2008-09-01', '10:00'), (5, 2, '2008-09-01', '7,1'),"
                                  " (5, 1, '2008-10-01', '11:00')");
    TFrmQualidadeAgua f(nullptr, &dao);
    Preparar(f);
    const QString ruim = dir.filePath("ruim.xls");
    QFile arquivo(ruim);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("not a workbook");
    arquivo.close();
    f.EscolherArquivoImportacao = [&] { return ruim; };
    f.BitBtn2->click();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith("erro: "));
    EXPECT_TRUE(mensagens[0].contains("ruim.xls"));

    f.Mostrar("Ponto 5", 5);
    EXPECT_EQ(f.windowTitle(), "Ponto 5 - Qualidade de Água");
    EXPECT_EQ(Coluna0(*f.StringGrid1), QStringList({"Mês/Ano", "9/2008", "10/2008"}));
    EXPECT_EQ(Texto(*f.StringGrid1, 1, 2), "7,1");
    EXPECT_EQ(Texto(*f.StringGrid1, 2, 1), "11:00");
}

TEST_F(DetalhesTest, AnExportedGridHoldsNumbersAndDatesAndIsRefusedByTheImportNamingWhere)
{
    dao.Conexao().ExecutarComando("INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (1, 'Hora'), (2, 'pH')");
    dao.Conexao().ExecutarComando("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES"
                                  " (5, 1, '2008-09-01', '10:00'), (5, 2, '2008-09-01', '7,1')");
    for (int k = 0; k < 12; ++k)
        dao.ConexaoKestwin().ExecutarComando("INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (4, ?, ?)",
                                             {QString("2021-%1-01").arg(k + 1, 2, 10, QChar('0')), 56.65 + k});
    struct Caso {
        std::function<std::unique_ptr<TFrmDetalhes>()> criar;
        int id;
        int linha, coluna;      // a value of the grid in the sheet
        TTipoCelulaPlanilha tipo;
        double valor;
        const char* leitura;    // the import's layout, named in the refusal
    };
    const Caso casos[] = {
        {[this] { return std::unique_ptr<TFrmDetalhes>(new TFrmVazoesMedias(nullptr, &dao)); }, 4, 3, 2,
         TTipoCelulaPlanilha::Numero, 56.65, "na coluna A o código da barragem"},
        {[this] { return std::unique_ptr<TFrmDetalhes>(new TFrmQualidadeAgua(nullptr, &dao)); }, 5, 3, 1,
         TTipoCelulaPlanilha::Data, 39692 /* 2008-09-01 */, "na coluna A o código da estação"},
    };
    for (const Caso& c : casos) {
        std::unique_ptr<TFrmDetalhes> f = c.criar();
        SCOPED_TRACE(f->metaObject()->className());
        Preparar(*f);
        f->Mostrar("Objeto", c.id);
        const QString saida = dir.filePath(QString("grade%1.xlsx").arg(c.id));
        f->EscolherArquivoExportacao = [&] { return saida; };
        mensagens.clear();
        f->BitBtn3->click();
        ASSERT_EQ(mensagens, QStringList({"Arquivo exportado"}));
        const TPlanilha p(saida);
        EXPECT_EQ(p.Celula(c.linha, c.coluna).Tipo, c.tipo);
        EXPECT_DOUBLE_EQ(p.Celula(c.linha, c.coluna).Valor, c.valor);

        mensagens.clear();
        f->EscolherArquivoImportacao = [&] { return saida; };
        f->BitBtn2->click();
        ASSERT_EQ(mensagens.size(), 1);
        EXPECT_TRUE(mensagens[0].startsWith("erro: Linha 2, coluna A: ")) << mensagens[0].toStdString();
        EXPECT_TRUE(mensagens[0].contains(c.leitura)) << mensagens[0].toStdString();
    }
    // Nothing was written by the refused imports.
    QStringList valores;
    dao.ListarVazoesBarragem(valores, 4);
    EXPECT_EQ(valores.size(), 12);
    dao.ListarQualidadeAgua(valores, 5);
    EXPECT_EQ(valores.size(), 2);
}

} // namespace
