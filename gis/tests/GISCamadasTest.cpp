// The layer manager: list order, layout, moves, visibility, insertion with
// its proposed names and questions, removal, import, export and colour,
// with every dialog answered by the test.
#include "merrowin/Excecoes.h"
#include "telvarn/GIS.h"
#include "telvarn/GISConfigurarCamadas.h"
#include "telvarn/GISElementos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Answers every dialog from queues and records what was asked.
class TPainelTeste : public TGISConfigurarCamadas {
public:
    // Consumed front first, one entry per open-file dialog; once the queue runs dry every further
    // dialog behaves as cancelled.
    std::deque<QString> Abrir;                  // "" cancels
    // An empty queue also counts as a cancel; the filter in the pair is handed back to the panel
    // together with the file path.
    std::deque<std::pair<QString, QString>> Salvar;  // file ("" cancels), chosen filter
    // One entry per colour dialog, taken in order; an empty queue cancels as well.
    std::deque<std::optional<TColor>> Cores;    // nullopt cancels
    // Answers for Perguntar in the order the panel asks; when none is left the question is
    // answered with mrCancel.
    std::deque<int> Respostas;
    std::deque<std::optional<QString>> Textos;  // nullopt cancels
    // Every question text and every error text the panel produced, in order, so wording and counts
    // can be checked.
    QStringList Perguntas, Erros;
    // Parallel to Perguntas: the dialog type of each question, at the same index.
    std::vector<TMsgDlgType> Tipos;
    // Counts every name prompt, cancelled ones included.
    int PedidosDeTexto = 0;
    // One entry per colour dialog: whether the panel asked for the dialog to start from a given
    // colour.
    std::vector<bool> CorPreDefinida;
    // The starting colour handed to each colour dialog, at the same index as CorPreDefinida.
    std::vector<TColor> CorInicial;

    using TGISConfigurarCamadas::TGISConfigurarCamadas;

protected:
    // Pops only when something is queued, so an empty queue yields an empty path and a false
    // result without touching the deque.
    bool EscolherArquivoParaAbrir(const QString&, QString& arquivo) override
    {
        arquivo = Abrir.empty() ? QString() : Abrir.front();
        if (!Abrir.empty())
            Abrir.pop_front();
        return !arquivo.isEmpty();
    }
    // The proposed name is stored before the queue is checked, so NomeSugerido is set even when
    // the save dialog is cancelled.
    bool EscolherArquivoParaSalvar(const QString&, const QString& nome, QString& arquivo,
                                   QString& filtro) override
    {
        NomeSugerido = nome;
        if (Salvar.empty())
            return false;
        std::tie(arquivo, filtro) = Salvar.front();
        Salvar.pop_front();
        return !arquivo.isEmpty();
    }
    // The preset flag and colour are recorded before the answer is read, so cancelled dialogs are
    // still counted; a nullopt at the front is consumed so the next dialog gets the next entry.
    bool EscolherCor(bool temInicial, TColor inicial, TColor& cor) override
    {
        CorPreDefinida.push_back(temInicial);
        CorInicial.push_back(inicial);
        if (Cores.empty() || !Cores.front()) {
            if (!Cores.empty())
                Cores.pop_front();
            return false;
        }
        cor = *Cores.front();
        Cores.pop_front();
        return true;
    }
    // Records the question and its type first; with nothing queued the answer is mrCancel, which
    // the panel sees as a refusal.
    int Perguntar(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons) override
    {
        Perguntas << texto;
        Tipos.push_back(tipo);
        if (Respostas.empty())
            return mrCancel;
        const int r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
    // Counts the prompt, checks its fixed title and wording, then answers from Textos; a nullopt
    // or an empty queue returns false with texto untouched.
    bool PedirTexto(const QString& titulo, const QString& pergunta, QString& texto) override
    {
        ++PedidosDeTexto;
        EXPECT_EQ(titulo, QStringLiteral("Novo Nome"));
        EXPECT_EQ(pergunta, QStringLiteral("Entre com o novo nome da camada"));
        if (Textos.empty() || !Textos.front()) {
            if (!Textos.empty())
                Textos.pop_front();
            return false;
        }
        texto = *Textos.front();
        Textos.pop_front();
        return true;
    }
    // Errors are collected instead of shown, so a button click whose exception the panel catches
    // can be checked through Erros.
    void MostrarErro(const QString& texto) override { Erros << texto; }

public:
    // The last name the panel proposed to the save dialog; export expects the selected layer's
    // name here.
    QString NomeSugerido;
};

// A two-vertex line from (lat, lng) to (lat + 100, lng + 50), with its limits computed after the
// part is added and a "Nome" field holding the given name.
TGISLinha* Linha(int lat, int lng, const QString& nome)
{
    auto* linha = new TGISLinha;
    linha->Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{GISPosicao(lat, lng), GISPosicao(lat + 100, lng + 50)}));
    linha->CalcularLimites();
    linha->Informacoes.Adicionar(QStringLiteral("Nome"), nome);
    return linha;
}

// Item captions in row order; the panel shows each layer as a two-digit row number, " - " and the
// layer name.
QStringList Textos(const QListWidget* lista)
{
    QStringList r;
    for (int i = 0; i < lista->count(); ++i)
        r << lista->item(i)->text();
    return r;
}

// Layer names as the map reports them: index 0 is the bottom layer, so this is the reverse of the
// panel's list, which shows the top layer first.
QStringList Ordem(const TGis& mapa)
{
    QStringList r;
    mapa.ObterNomesCamadas(r);
    return r;
}

// A map, a panel attached to it and a temporary folder for files; members are destroyed in reverse
// order, so the panel goes before the map it was given.
struct TCenario {
    TGis Mapa;
    TPainelTeste Painel;
    QTemporaryDir Pasta;
    TCenario(std::initializer_list<const char*> camadas)
    {
        // Any error the map itself would show fails the running test at once.
        Mapa.MostrarErro = [](QWidget*, const QString& t) { ADD_FAILURE() << t.toStdString(); };
        Mapa.resize(200, 100);
        // Each named layer gets one line called name + "-1"; layers are appended in order, so the
        // first name ends at the bottom.
        for (const char* nome : camadas) {
            auto* c = new TGISCamada(QString::fromLatin1(nome));
            c->Objetos.Add(Linha(10, 10, QString::fromLatin1(nome) + QStringLiteral("-1")));
            Mapa.Camadas().Add(c);
        }
        // Attached after all layers exist, so the panel's first list already shows them.
        Painel.AtribuirGIS(&Mapa);
    }
    // A shapefile of n lines; its .shp path.
    QString Shapefile(const QString& nome, int n)
    {
        // Line i runs from (1000 i, 2000 i) and is named nome + i, so the file's objects come back
        // in a known order and with known names.
        TGISObjetoList lista;
        for (int i = 0; i < n; ++i)
            lista.Add(Linha(1000 * i, 2000 * i, nome + QString::number(i)));
        const QString arquivo = Pasta.filePath(nome + QStringLiteral(".shp"));
        EXPECT_TRUE(lista.Gravar(arquivo, QStringLiteral("ShapeFile")));
        return arquivo;
    }
    // Raw bytes written as given; the file is closed when f goes out of scope, before the path is
    // returned.
    QString Arquivo(const QString& nome, const QByteArray& conteudo)
    {
        const QString arquivo = Pasta.filePath(nome);
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return arquivo;
    }
};

}  // namespace

TEST(GISConfigurarCamadas, ListsTheTopLayerFirstAndMovesKeepTheSelectionOnTheLayer)
{
    TCenario c{"A", "B", "C"};
    QListWidget* lista = c.Painel.Lista();
    // Layers A, B, C were added bottom first, so row 0 shows C, the top layer.
    EXPECT_EQ(Textos(lista), QStringList({"01 - C", "02 - B", "03 - A"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lista->item(i)->checkState(), Qt::Checked);

    // Row 0 is C; sending it back one step turns A, B, C into A, C, B, and the selection follows C
    // to row 1.
    lista->setCurrentRow(0);
    c.Painel.EnviarParaTras();
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A", "C", "B"}));
    EXPECT_EQ(Textos(lista), QStringList({"01 - B", "02 - C", "03 - A"}));
    EXPECT_EQ(lista->currentRow(), 1);

    // The last row cannot go further back, nor the first further forward.
    lista->setCurrentRow(2);
    // Row 2 is A, already the bottom layer, and row 0 is B, already the top: both moves are
    // ignored.
    c.Painel.EnviarParaTras();
    lista->setCurrentRow(0);
    c.Painel.TrazerParaFrente();
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A", "C", "B"}));

    // Row 2 is A again; bringing it forward one step turns A, C, B into C, A, B, and A's new row 1
    // stays selected.
    lista->setCurrentRow(2);
    c.Painel.TrazerParaFrente();
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"C", "A", "B"}));
    EXPECT_EQ(lista->currentRow(), 1);
    EXPECT_EQ(lista->currentItem()->text(), QStringLiteral("02 - A"));

    // The check box is the layer's visibility.
    lista->item(0)->setCheckState(Qt::Unchecked);
    // Lets the check-state change be handled before the layer's visibility is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.Mapa.ObterCamada(QStringLiteral("B"))->Visivel);
    EXPECT_EQ(lista->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(lista->currentRow(), 0);

    // A rebuilt list keeps the row when it still exists, else takes the last.
    lista->setCurrentRow(2);
    // Deleting index 0 leaves two rows; the stored row 2 no longer exists, so the last row, 1, is
    // selected.
    c.Mapa.Camadas().Delete(0);
    c.Painel.Atualizar();
    EXPECT_EQ(lista->currentRow(), 1);
}

TEST(GISConfigurarCamadas, ButtonsStackFromTheBottomAndTheListTakesTheRest)
{
    TCenario c{"A"};
    const QStringList legendas{"Enviar Para Trás", "Trazer Para Frente", "Alterar Cor", "Inserir",
                               "Remover",         "Importar",           "Exportar"};
    // Seven buttons of 25 pixels are stacked from the bottom: button i sits at y = 300 - (7 - i) ×
    // 25, so button 0 at 125 and button 6 at 275, leaving 125 pixels of list above them.
    EXPECT_EQ(c.Painel.size(), QSize(250, 300));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c.Painel.Botao(i)->text(), legendas[i]);
        EXPECT_EQ(c.Painel.Botao(i)->geometry(), QRect(0, 300 - (7 - i) * 25, 250, 25)) << i;
        EXPECT_TRUE(c.Painel.ObterVisibilidade(i));
    }
    EXPECT_EQ(c.Painel.Botao(2)->toolTip(), QStringLiteral("Altera a cor da camada selecionada"));
    EXPECT_EQ(c.Painel.Lista()->height(), 125);

    // Hiding buttons 2 and 5 leaves five: the survivors close up from the bottom (6 at 275, 4 at
    // 250, 3 at 225, 0 at 175) and the list grows to 300 - 5 × 25 = 175.
    c.Painel.AtribuirBotaoAlterarCor(false);
    c.Painel.AtribuirBotaoImportar(false);
    EXPECT_FALSE(c.Painel.BotaoAlterarCor());
    EXPECT_EQ(c.Painel.Botao(6)->y(), 275);
    EXPECT_EQ(c.Painel.Botao(4)->y(), 250);
    EXPECT_EQ(c.Painel.Botao(3)->y(), 225);
    EXPECT_EQ(c.Painel.Botao(0)->y(), 175);
    EXPECT_EQ(c.Painel.Lista()->height(), 175);

    c.Painel.show();
    // Resizing to 400 high moves the bottom button to 375 and gives the list 400 - 125 = 275.
    c.Painel.resize(250, 400);
    EXPECT_EQ(c.Painel.Botao(6)->y(), 375);
    EXPECT_EQ(c.Painel.Lista()->height(), 275);
}

TEST(GISConfigurarCamadas, ProposedNamesCutAtTheFirstDotAndAvoidExistingLayers)
{
    TCenario c{"rios", "rios1", "A"};
    const struct {
        const char* Arquivo;
        const char* Nome;
    } casos[] = {
        {"/dados/rios.shp", "rios2"},
        {"/dados/Rios.SHP", "Rios2"},
        {"/dados/a.b.shp", "a2"},
        {"/dados/b.c.shp", "b"},
        {"/dados.x/novo.shp", "novo"},
        {"/dados/semponto", "semponto"},
    };
    // Names are compared without case: "a" is taken by "A", "a1" by this one.
    c.Mapa.Camadas().Add(new TGISCamada(QStringLiteral("a1")));
    // Taken names are rios, rios1, A and a1: "rios" becomes rios2, "Rios" keeps its case as Rios2,
    // "a" skips A and a1 to a2, while "b" and "novo" are free; only the file name, not the folder,
    // is cut at its first dot.
    for (const auto& caso : casos)
        EXPECT_EQ(c.Painel.NomeProposto(QString::fromLatin1(caso.Arquivo)), QString::fromLatin1(caso.Nome))
            << caso.Arquivo;
}

TEST(GISConfigurarCamadas, InsertReadsTheFileIntoANewBottomLayerUnderTheChosenName)
{
    TCenario c{"rios", "B"};
    const QString arquivo = c.Shapefile(QStringLiteral("rios"), 3);
    // Counts AfterInserirCamada emissions; exactly one is expected for a successful insert.
    QSignalSpy depois(&c.Painel, &TGISConfigurarCamadas::AfterInserirCamada);
    QStringList pediu;
    // The handler receives the name finally chosen and the file path, and leaves the permission
    // flag as it arrives.
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnInserirCamada,
                     [&](QObject*, const QString& nome, const QString& arq, bool&) { pediu << nome << arq; });
    c.Painel.Abrir = {arquivo};
    // Yes keeps the proposed name, so no name prompt follows.
    c.Painel.Respostas = {mrYes};
    c.Painel.Botao(TGISConfigurarCamadas::btInserir)->click();
    ASSERT_EQ(c.Painel.Perguntas.size(), 1);
    EXPECT_EQ(c.Painel.Perguntas[0],
              QStringLiteral("O nome padrão para a camada será rios1. Gostaria de manter este nome padrão?"));
    // "rios" is taken, so the proposed name is rios1; the new layer goes in at index 0, the
    // bottom, and shows as the last row, which becomes selected.
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"rios1", "rios", "B"}));
    TGISCamada* nova = c.Mapa.Camadas()[0];
    ASSERT_EQ(nova->Objetos.Count(), 3);
    // Read objects come in visible with their labels turned off.
    EXPECT_FALSE(nova->Objetos[2]->RotuloVisivel);
    EXPECT_TRUE(nova->Objetos[2]->Visivel);
    EXPECT_EQ(Textos(c.Painel.Lista()).last(), QStringLiteral("03 - rios1"));
    EXPECT_EQ(c.Painel.Lista()->currentRow(), 2);
    EXPECT_EQ(depois.count(), 1);
    EXPECT_EQ(pediu, QStringList({QStringLiteral("rios1"), arquivo}));
    EXPECT_TRUE(c.Painel.Erros.isEmpty());
    // The field "Nome" of the new layer's objects is added to the map's label fields.
    EXPECT_TRUE(c.Mapa.Rotulos.contains(QStringLiteral("Nome")));
}

TEST(GISConfigurarCamadas, AnsweringNoAsksForANameUntilItIsNewAndCancellingInsertsNothing)
{
    TCenario c{"A", "B"};
    const QString arquivo = c.Shapefile(QStringLiteral("rios"), 1);
    c.Painel.Abrir = {arquivo};
    c.Painel.Respostas = {mrNo};
    // "a" clashes with A regardless of case and "B" with B, so the prompt is repeated until "novo"
    // is given: three prompts.
    c.Painel.Textos = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("novo")};
    c.Painel.Inserir();
    EXPECT_EQ(c.Painel.PedidosDeTexto, 3);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"novo", "A", "B"}));

    c.Painel.PedidosDeTexto = 0;
    c.Painel.Abrir = {arquivo};
    c.Painel.Respostas = {mrNo};
    // "A" is refused as taken and the second prompt is cancelled: two prompts and no new layer.
    c.Painel.Textos = {QStringLiteral("A"), std::nullopt};
    c.Painel.Inserir();
    EXPECT_EQ(c.Painel.PedidosDeTexto, 2);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"novo", "A", "B"}));

    // A cancelled file dialog asks nothing.
    c.Painel.Perguntas.clear();
    // Abrir is empty, so the open dialog reports a cancel.
    c.Painel.Inserir();
    EXPECT_TRUE(c.Painel.Perguntas.isEmpty());
}

TEST(GISConfigurarCamadas, AMissingFileWarnsAndAnUnreadableOneLeavesNoLayer)
{
    TCenario c{"A"};
    // The path lies in the temporary folder but no file was written there.
    c.Painel.Abrir = {c.Pasta.filePath(QStringLiteral("nada.shp"))};
    c.Painel.Inserir();
    ASSERT_EQ(c.Painel.Perguntas.size(), 1);
    EXPECT_EQ(c.Painel.Perguntas[0], QStringLiteral("Arquivo não encontrado!"));
    EXPECT_EQ(c.Painel.Tipos[0], mtWarning);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A"}));

    // No handler for the extension: the empty layer goes again after the
    // notification.
    QSignalSpy depois(&c.Painel, &TGISConfigurarCamadas::AfterInserirCamada);
    // A file for which no reader is registered by its extension; once the layer is inserted and
    // announced it is taken out again, leaving the list as before.
    c.Painel.Abrir = {c.Arquivo(QStringLiteral("notas.txt"), "texto")};
    c.Painel.Respostas = {mrYes};
    c.Painel.Inserir();
    EXPECT_EQ(depois.count(), 1);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A"}));
    EXPECT_EQ(Textos(c.Painel.Lista()), QStringList({"01 - A"}));

    // A damaged file: the layer is taken out and the error reaches the
    // caller (or the message box, through the button).
    const QString ruim = c.Arquivo(QStringLiteral("ruim.shp"), QByteArray(60, '\x07'));
    c.Painel.Abrir = {ruim};
    c.Painel.Respostas = {mrYes};
    // Called directly, the read failure propagates as an Exception after the layer is removed.
    EXPECT_THROW(c.Painel.Inserir(), Exception);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A"}));
    EXPECT_EQ(Textos(c.Painel.Lista()), QStringList({"01 - A"}));
    c.Painel.Abrir = {ruim};
    c.Painel.Respostas = {mrYes};
    // Through the button the same failure is caught and shown through MostrarErro, and no further
    // AfterInserirCamada is emitted: the count stays at the 1 from the text file.
    c.Painel.Botao(TGISConfigurarCamadas::btInserir)->click();
    EXPECT_EQ(c.Painel.Erros.size(), 1);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A"}));
    EXPECT_EQ(depois.count(), 1);
}

TEST(GISConfigurarCamadas, ARefusedActionChangesNothing)
{
    TCenario c{"A", "B", "C"};
    const QString arquivo = c.Shapefile(QStringLiteral("x"), 2);
    // Every "On" handler refuses by setting its permission flag to false; the three-argument and
    // four-argument forms match the signals they are connected to.
    const auto recusar3 = [](QObject*, const QString&, bool& p) { p = false; };
    const auto recusar4 = [](QObject*, const QString&, const QString&, bool& p) { p = false; };
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnEnviarParaTras, recusar3);
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnTrazerParaFrente, recusar3);
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnRemoverCamada, recusar3);
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnInserirCamada, recusar4);
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnImportarCamada, recusar4);
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnExportar, recusar4);
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnAlterarCorCamada,
                     [](QObject*, const QString&, TColor, bool& p) { p = false; });
    QSignalSpy removeu(&c.Painel, &TGISConfigurarCamadas::AfterRemoverCamada);
    QSignalSpy inseriu(&c.Painel, &TGISConfigurarCamadas::AfterInserirCamada);
    // Row 1 is B, the layer each action would act on.
    c.Painel.Lista()->setCurrentRow(1);
    // Dialog answers are queued for insert (file and name question), import (file), colour and
    // export, so each action gets as far as its refusing handler.
    c.Painel.Abrir = {arquivo, arquivo};
    c.Painel.Respostas = {mrYes};
    c.Painel.Cores = {TColor(Cor::Vermelho)};
    c.Painel.Salvar = {{c.Pasta.filePath(QStringLiteral("saida.shp")), QString()}};
    // Clicks every button in order; after all of them the order, colour, objects and output file
    // must be unchanged and no After signal emitted.
    for (int i = 0; i < TGISConfigurarCamadas::TOTAL_BOTOES; ++i)
        c.Painel.Botao(i)->click();
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(c.Mapa.ObterCamada(QStringLiteral("B"))->TemCor());
    EXPECT_EQ(c.Mapa.ObterCamada(QStringLiteral("B"))->Objetos.Count(), 1);
    EXPECT_FALSE(QFile::exists(c.Pasta.filePath(QStringLiteral("saida.shp"))));
    EXPECT_EQ(removeu.count(), 0);
    EXPECT_EQ(inseriu.count(), 0);
    EXPECT_TRUE(c.Painel.Erros.isEmpty());
}

TEST(GISConfigurarCamadas, ImportAppendsTheFilesObjectsInOrderToTheSelectedLayer)
{
    TCenario c{"A", "B"};
    const QString arquivo = c.Shapefile(QStringLiteral("mais"), 2);
    // Rows are listed top first, so row 1 of B, A is A.
    c.Painel.Lista()->setCurrentRow(1);  // A
    c.Painel.Abrir = {arquivo};
    // Import appends the file's two objects after A's own line, in file order, without adding a
    // layer.
    c.Painel.Botao(TGISConfigurarCamadas::btImportar)->click();
    TGISCamada* a = c.Mapa.ObterCamada(QStringLiteral("A"));
    ASSERT_EQ(a->Objetos.Count(), 3);
    EXPECT_EQ(a->Objetos[1]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("mais0"));
    EXPECT_EQ(a->Objetos[2]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("mais1"));
    EXPECT_FALSE(a->Objetos[0]->RotuloVisivel);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A", "B"}));

    // Without a selection nothing is asked.
    c.Painel.Lista()->setCurrentRow(-1);
    c.Painel.Abrir = {arquivo};
    c.Painel.Botao(TGISConfigurarCamadas::btImportar)->click();
    // The queued path is still there: the open dialog was never shown.
    EXPECT_EQ(c.Painel.Abrir.size(), 1u);
    EXPECT_EQ(a->Objetos.Count(), 3);
}

TEST(GISConfigurarCamadas, ColourDialogIsPresetOnlyWhenTheLayerHasAColour)
{
    TCenario c{"A"};
    c.Painel.Lista()->setCurrentRow(0);
    c.Painel.Cores = {TColor(Cor::Vermelho), std::nullopt};
    // The layer has no colour yet, so the dialog starts unset; choosing red colours the layer and
    // its object.
    c.Painel.AlterarCor();
    TGISCamada* a = c.Mapa.ObterCamada(QStringLiteral("A"));
    EXPECT_TRUE(a->TemCor());
    EXPECT_EQ(a->Cor(), Cor::Vermelho);
    EXPECT_EQ(a->Objetos[0]->ObterCor(), Cor::Vermelho);
    // The second dialog starts from the layer's red; cancelling leaves the colour as it was.
    c.Painel.AlterarCor();  // cancelled
    EXPECT_EQ(a->Cor(), Cor::Vermelho);
    ASSERT_EQ(c.Painel.CorPreDefinida.size(), 2u);
    EXPECT_FALSE(c.Painel.CorPreDefinida[0]);
    EXPECT_TRUE(c.Painel.CorPreDefinida[1]);
    EXPECT_EQ(c.Painel.CorInicial[1], Cor::Vermelho);
}

// Removing a layer whose object is selected, while a handler refuses every
// deselection: the map forgets the object before the layer is freed.
TEST(GISConfigurarCamadas, RemovingTheSelectedObjectsLayerClearsTheSelectionEvenWhenRefused)
{
    TCenario c{"A", "B"};
    TGISObjeto* objeto = c.Mapa.ObterCamada(QStringLiteral("B"))->Objetos[0];
    // The handler allows only a change to a non-null object, so any deselection the map asks
    // permission for is refused.
    c.Mapa.OnMudaObjetoSelecionado = [](QObject*, TGISObjeto* novo, bool& pode) { pode = novo != nullptr; };
    c.Mapa.SelecionarObjeto(objeto);
    ASSERT_EQ(c.Mapa.ObjetoSelecionado(), objeto);
    QSignalSpy removeu(&c.Painel, &TGISConfigurarCamadas::AfterRemoverCamada);
    QStringList pediu;
    QObject::connect(&c.Painel, &TGISConfigurarCamadas::OnRemoverCamada,
                     [&](QObject*, const QString& nome, bool&) { pediu << nome; });
    // Row 0 is B, the top layer, which owns the selected object.
    c.Painel.Lista()->setCurrentRow(0);  // B
    c.Painel.Botao(TGISConfigurarCamadas::btRemover)->click();
    EXPECT_EQ(c.Mapa.ObjetoSelecionado(), nullptr);
    EXPECT_EQ(Ordem(c.Mapa), QStringList({"A"}));
    EXPECT_EQ(Textos(c.Painel.Lista()), QStringList({"01 - A"}));
    EXPECT_EQ(removeu.count(), 1);
    EXPECT_EQ(pediu, QStringList({QStringLiteral("B")}));
    // Drawing after the layer is gone must not reach the freed object.
    c.Mapa.Desenhar();  // nothing left that points at the freed object
    EXPECT_EQ(c.Mapa.ObjetoSelecionado(), nullptr);
}

namespace {
// A type that reads "*.sol" files and cannot write.
class TTratadorSoLeitura : public TGISTratadorDeArquivo {
public:
    using TGISTratadorDeArquivo::TGISTratadorDeArquivo;
    // Reading adds one line named "lido" to the target list.
    void Ler(const QString&) override { Lista->Add(Linha(0, 0, QStringLiteral("lido"))); }
    // Counts writes; export must never call it.
    void Gravar(const QString&) override { ++Gravacoes; }
    // Always answers false when asked whether it recognises a device's contents.
    bool Reconhece(QIODevice&) override { return false; }
    // One counter shared by all instances, since the handler is created by the registry and not by
    // the test.
    static inline int Gravacoes = 0;
};
}  // namespace

// Export looks for a type among the writing filters; none is an error.
TEST(GISConfigurarCamadas, ExportWritesThroughAWritingTypeAndFailsLoudlyWithoutOne)
{
    // The filter text registers the .sol extension for reading; the third argument is an empty
    // string.
    TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorSoLeitura>(QStringLiteral("SoLeituraTeste"),
                                                                   QStringLiteral("So Leitura (*.sol)|*.sol"),
                                                                   QString());
    // Undoes the registration when the test leaves the scope, including early exits from failed
    // ASSERTs, so other tests do not see the handler.
    struct TLimpar {
        ~TLimpar() { TGISObjetoList::RemoverRegistroTratadorDeArquivo<TTratadorSoLeitura>(); }
    } limpar;
    TCenario c{"A", "B"};
    // B now holds two lines, so a correct export writes exactly two objects.
    c.Mapa.ObterCamada(QStringLiteral("B"))->Objetos.Add(Linha(500, 500, QStringLiteral("B-2")));
    c.Painel.Lista()->setCurrentRow(0);  // B
    const QString saida = c.Pasta.filePath(QStringLiteral("saida.shp"));
    c.Painel.Salvar = {{saida, QString()}};
    c.Painel.Exportar();
    EXPECT_EQ(c.Painel.NomeSugerido, QStringLiteral("B"));
    TGISObjetoList lida;
    // The written file is read back through the "ShapeFile" handler to count what was exported.
    ASSERT_TRUE(lida.Ler(saida, QStringLiteral("ShapeFile")));
    EXPECT_EQ(lida.Count(), 2);

    const QString so = c.Pasta.filePath(QStringLiteral("saida.sol"));
    c.Painel.Salvar = {{so, QString()}};
    // .sol matches only a reading handler, so export throws instead of calling Gravar.
    EXPECT_THROW(c.Painel.Exportar(), EInOutError);
    EXPECT_EQ(TTratadorSoLeitura::Gravacoes, 0);
    c.Painel.Salvar = {{c.Pasta.filePath(QStringLiteral("saida.xyz")), QString()}};
    // An extension with no handler at all; through the button the error is caught and its message
    // names the target file.
    c.Painel.Botao(TGISConfigurarCamadas::btExportar)->click();
    ASSERT_EQ(c.Painel.Erros.size(), 1);
    EXPECT_TRUE(c.Painel.Erros[0].contains(QStringLiteral("saida.xyz"))) << c.Painel.Erros[0].toStdString();
    EXPECT_EQ(TTratadorSoLeitura::Gravacoes, 0);
    EXPECT_FALSE(QFile::exists(so));

    // The filter the user chose wins over the extension.
    const QString escolhido = c.Pasta.filePath(QStringLiteral("escolhido.shp"));
    // The filter the dialog reports is passed back along with the path.
    c.Painel.Salvar = {{escolhido, QStringLiteral("ShapeFile (*.shp)|*.shp")}};
    c.Painel.Exportar();
    EXPECT_TRUE(QFile::exists(escolhido));
}
