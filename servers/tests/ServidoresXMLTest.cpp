// The registry of kinds, the owning list, event forwarding and the two
// panels; and the worker's handling of an error thrown by an exchange.
#include "halvium/DialogoSelecao.h"
#include "pexlor/ServidoresXML.h"
#include "PortaRecusada.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Puts the registry back as the library starts it.
struct TRegistroRestaurado {
    // Clears the registry and registers "Socket" and then "Arquivo", the order the first test
    // expects. As a local object it runs even when an ASSERT leaves the test early.
    ~TRegistroRestaurado()
    {
        RemoverTodosOsRegistros();
        RegistrarConfigurador<TServidorTCP, TFrmServidorTCP>(QStringLiteral("Socket"));
        RegistrarConfigurador<TServidorArquivo, TFrmServidorArquivo>(QStringLiteral("Arquivo"));
    }
};

// A file-kind server with the given name. Whoever adds it to a list takes it over.
TServidor* Novo(const QString& nome)
{
    auto* s = new TServidorArquivo();
    s->AtribuirNome(nome);
    return s;
}

TEST(RegistroDeTipos, StartsWithSocketAndArquivoAndRefusesADuplicate)
{
    TRegistroRestaurado restaurar;
    // Filled beforehand to show that the call replaces the list's contents instead of appending to
    // them.
    QStringList nomes{QStringLiteral("lixo")};
    ObterNomeServidoresRegistrados(nomes);
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("Socket"), QStringLiteral("Arquivo")}));
    TRefServidorConfiguracao ref;
    // Lookup by name ignores case.
    ASSERT_TRUE(ObterConfigurador(QStringLiteral("ARQUIVO"), ref));
    EXPECT_EQ(ref.ClasseServidor, &TServidorArquivo::staticMetaObject);
    ASSERT_TRUE(ObterConfigurador(&TServidorTCP::staticMetaObject, ref));
    EXPECT_EQ(ref.Nome, QStringLiteral("Socket"));
    // The base class was never registered, so no configurer is found for it.
    EXPECT_FALSE(ObterConfigurador(&TServidor::staticMetaObject, ref));
    try {
        // "socket" clashes with "Socket", so registration also compares names without case.
        RegistrarConfigurador<TServidorTCP, TFrmServidorTCP>(QStringLiteral("socket"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O configurador socket já foi registrado!"));
    }
    // Removal finds "Socket" from "socket" as well.
    RemoverRegistroConfigurador(QStringLiteral("socket"));
    ObterNomeServidoresRegistrados(nomes);
    EXPECT_EQ(nomes, QStringList{QStringLiteral("Arquivo")});
}

TEST(ListaServidor, OwnsItsServersAndReportsChanges)
{
    QList<int> acoes;
    TListaServidor lista;
    lista.AoMudarLista = [&](TListaServidor*, TServidor*, TAcaoLista a) { acoes.append(a); };
    // QPointer becomes null when its server is deleted, which shows below which calls destroy
    // servers.
    QPointer<TServidor> a = Novo("a"), b = Novo("B"), c = Novo("b");
    lista.Add(a);
    lista.Add(b);
    // The list is now c("b"), a("a"), b("B").
    lista.Insert(0, c);
    EXPECT_EQ(lista.First(), c.data());
    EXPECT_EQ(lista.Last(), b.data());
    // The name search ignores case and returns the first match: "b" finds c at index 0 before "B"
    // at index 2.
    EXPECT_EQ(lista.ObterIndiceServidor(QStringLiteral("b")), 0);
    EXPECT_EQ(lista.ObterIndiceServidor(QStringLiteral("A")), 1);
    EXPECT_EQ(lista.ObterIndiceServidor(QStringLiteral("z")), -1);
    // Extract hands the server back without deleting it.
    EXPECT_EQ(lista.Extract(a), a.data());
    EXPECT_FALSE(a.isNull());
    // Remove deletes the server and returns the index it had.
    EXPECT_EQ(lista.Remove(c), 0);
    EXPECT_TRUE(c.isNull());
    EXPECT_THROW(lista.ObterServidor(5), EListError);
    // One action code per change, in the order the changes were made.
    EXPECT_EQ(acoes, (QList<int>{lnAdded, lnAdded, lnAdded, lnExtracted, lnDeleted}));
    // The extracted server is no longer owned by the list, so it is deleted here.
    delete a.data();
}

// The list is "a", "A", "b".
TEST(ServidoresXML, ChosenNamesAreMatchedInListOrderWithCase)
{
    TServidoresXML xml;
    xml.IncluirServidor(Novo("a"));
    xml.IncluirServidor(Novo("A"));
    xml.IncluirServidor(Novo("b"));
    const TListaServidor& l = *xml.ListaServidores();
    const struct {
        QStringList escolhidos;
        QList<int> indices;
    } casos[] = {{{"A"}, {1}},
                 {{"a"}, {0}},
                 {{"a", "A"}, {0, 1}},
                 {{"A", "b"}, {1, 2}},
                 {{}, {}},
                 {{"c"}, {}}};
    for (const auto& c : casos) {
        QList<TServidor*> esperado;
        for (int i : c.indices)
            esperado.append(l.ObterServidor(i));
        // Chosen names match exactly, case included, and come back in list order. Empty or unknown
        // names give an empty list.
        EXPECT_EQ(TServidoresXML::ServidoresEscolhidos(l, c.escolhidos), esperado) << c.escolhidos.join(',').toStdString();
    }
    // The lookup by name ignores case and returns the first match, "a" at index 0, unlike the
    // chosen-names match.
    EXPECT_EQ(xml.ObterServidorPeloNome(QStringLiteral("A")), l.ObterServidor(0));
    EXPECT_EQ(xml.ObterServidorPeloNome(QStringLiteral("x")), nullptr);
}

// A server whose exchange answers or fails as told, without any peer.
class TServidorFalso : public TServidor {
public:
    // Responde succeeds, Falha fails after still filling the reply, and Lanca throws.
    enum Modo { Responde, Falha, Lanca };
    explicit TServidorFalso(Modo m) : FModo(m) {}
    ~TServidorFalso() override { Terminar(); }
    // There is no blocking exchange to cut, so cancelling does nothing.
    void Cancelar() override {}

protected:
    // Every exchange goes through EnviarMensagem with an empty message.
    bool ExecutarComunicacao(QString& r) override { return EnviarMensagem(QString(), r); }
    bool EnviarMensagem(const QString&, QString& r) override
    {
        if (FModo == Lanca)
            throw std::runtime_error("falha inesperada");
        // "nada" is no date. The forwarding test uses it to show that such a reply leaves the last
        // date alone.
        r = QStringLiteral("<?xml?><R DataHora=\"nada\"/>");
        return FModo == Responde;
    }

private:
    Modo FModo;
};

TEST(ServidoresXML, ForwardsTheEventsOfItsServers)
{
    TServidoresXML xml;
    auto* s = new TServidorFalso(TServidorFalso::Responde);
    s->AtualizarDataUltimaAtualizacaoServidor(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    xml.IncluirServidor(s);
    QStringList vistos;
    xml.AoReceberResposta = [&](QObject* quem, TServidor* srv) {
        EXPECT_EQ(quem, &xml);
        EXPECT_EQ(srv, s);
        vistos << "resposta";
    };
    xml.AoTrocarEstadoConexao = [&](QObject*, TServidor*) { vistos << "estado"; };
    // The state event comes before the reply event, and both are forwarded with the container as
    // sender and the server as the second argument.
    EXPECT_TRUE(s->Comunicar());
    EXPECT_EQ(vistos, (QStringList{"estado", "resposta"}));
    // a DataHora that is no date leaves the date unchanged
    EXPECT_EQ(s->DataUltimaAtualizacao(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
}

TEST(ServidoresXML, ImmediateRequestAsksTheChosenServersAndReportsEachFailure)
{
    TServidoresXML xml;
    auto* a = new TServidorFalso(TServidorFalso::Responde);
    auto* A = new TServidorFalso(TServidorFalso::Falha);
    auto* b = new TServidorFalso(TServidorFalso::Responde);
    a->AtribuirNome(QStringLiteral("a"));
    A->AtribuirNome(QStringLiteral("A"));
    b->AtribuirNome(QStringLiteral("b"));
    for (TServidor* s : {static_cast<TServidor*>(a), static_cast<TServidor*>(A), static_cast<TServidor*>(b)})
        xml.IncluirServidor(s);
    QString titulo;
    QStringList mensagens;
    int passos = 0;
    // The timer plays the user. It fires inside the event loops of the modal dialogs that
    // SolicitarDados opens.
    QTimer usuario;
    QObject::connect(&usuario, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // After 500 ticks of 20 ms, about 10 s, it only closes whatever modal widget is open, so
        // the test cannot hang.
        if (++passos > 500) {  // bounded
            if (w)
                w->close();
        } else if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
            mensagens << caixa->text();
            caixa->close();
        } else if (auto* f = qobject_cast<TfrmSelecionar*>(w)) {
            titulo = f->windowTitle();
            // the user picks "A" and "b"
            for (int i = 0; i < f->clbItems->count(); ++i)
                f->clbItems->item(i)->setCheckState(i == 0 ? Qt::Unchecked : Qt::Checked);
            f->btnOK->click();
        }
    });
    usuario.start(20);
    xml.SolicitarDados();
    usuario.stop();
    EXPECT_EQ(titulo, QStringLiteral("Servidores"));
    // Only "A" fails, and it gets one message carrying its name.
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("Não foi possível realizar a comunição com o servidor: A")});
    // "a" was not chosen, so it was never asked and its reply stays empty.
    EXPECT_EQ(a->Resposta(), QString());
    EXPECT_FALSE(b->Resposta().isEmpty());
}

TEST(Servidor, AnErrorThrownInTheWorkerIsAFailedExchange)
{
    TServidorFalso s(TServidorFalso::Lanca);
    int erros = 0;
    s.AoDarErroConexao = [&](TServidor*) { ++erros; };
    s.AtribuirAtivo(true);
    s.Inicializar();
    // The exception thrown in the worker must come out as exactly one error event and the state
    // ecSemConexao.
    ASSERT_TRUE(QTest::qWaitFor([&] { return erros == 1; }, 60000));
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
    s.AtribuirAtivo(false);
    EXPECT_EQ(s.EstadoConexao(), ecDesativado);
}

TEST(FrmServidor, ShowsAndAppliesTheSettingsConvertingEveryFieldFirst)
{
    TServidorTCP s;
    s.AtribuirNome(QStringLiteral("estação"));
    s.AtribuirNomeServidor(QStringLiteral("127.0.0.1"));
    s.AtribuirPorta(QStringLiteral("4321"));
    TFrmServidorTCP f;
    f.AtribuirServidor(&s);
    f.AtualizarTela();
    EXPECT_EQ(f.edtNome->text(), QStringLiteral("estação"));
    // These are the server's default rate and time-out.
    EXPECT_EQ(f.edtTaxa->text(), QStringLiteral("3000"));
    EXPECT_EQ(f.edtTimeout->text(), QStringLiteral("100"));
    EXPECT_FALSE(f.chkAtivo->isChecked());
    EXPECT_EQ(f.edtServidor->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(f.edtPorta->text(), QStringLiteral("4321"));
    EXPECT_EQ(f.edtIP->text(), QStringLiteral("127.000.000.001"));

    int alteracoes = 0;
    f.AoAlterar = [&](TFrmServidor*) { ++alteracoes; };
    const struct {
        const char* taxa;
        const char* timeout;
        const char* porta;
    } ruins[] = {{"abc", "5", "1"}, {"5", "", "1"}, {"5", "5", "porta"}, {"5", "5", "70000"}};
    for (const auto& r : ruins) {
        f.edtNome->setText(QStringLiteral("novo"));
        f.edtTaxa->setText(QString::fromLatin1(r.taxa));
        f.edtTimeout->setText(QString::fromLatin1(r.timeout));
        f.edtPorta->setText(QString::fromLatin1(r.porta));
        EXPECT_THROW(f.AtualizarServidor(), EConvertError);
        // The name field is valid, yet the name is not applied either. Every field is converted
        // before any of them is applied.
        EXPECT_EQ(s.Nome(), QStringLiteral("estação"));
        EXPECT_EQ(s.TaxaAtualizacao(), 3000);
        EXPECT_EQ(s.ObterPorta(), QStringLiteral("4321"));
    }
    // Failed applications raise no change event.
    EXPECT_EQ(alteracoes, 0);
    f.edtTaxa->setText(QStringLiteral("7"));
    f.edtTimeout->setText(QStringLiteral("9"));
    f.edtIP->clear();  // no reverse lookup: the typed host stays
    f.edtPorta->setText(QStringLiteral("8080"));
    f.AtualizarServidor();
    EXPECT_EQ(s.Nome(), QStringLiteral("novo"));
    EXPECT_EQ(s.TaxaAtualizacao(), 7);
    EXPECT_EQ(s.Timeout(), 9);
    EXPECT_EQ(s.ObterPorta(), QStringLiteral("8080"));
    EXPECT_EQ(s.ObterNomeServidor(), QStringLiteral("127.0.0.1"));
    // A successful application raises exactly one change event.
    EXPECT_EQ(alteracoes, 1);
}

// Closes every message box that comes up and keeps its text.
struct TFechaCaixas {
    QStringList textos;
    QTimer relogio;
    // After 1000 ticks of 20 ms, about 20 s, the timer stops acting, so a box that keeps coming
    // back cannot keep the test running.
    int passos = 0;
    TFechaCaixas()
    {
        // The timer fires only while an event loop runs, which includes the modal loop of an open
        // message box.
        QObject::connect(&relogio, &QTimer::timeout, [this] {
            if (++passos > 1000)
                return;
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                textos << caixa->text();
                caixa->close();
            }
        });
        relogio.start(20);
    }
};

TEST(FrmServidorTCP, ConnectionTestOnTheLoopback)
{
    QTcpServer ouvinte;
    ASSERT_TRUE(ouvinte.listen(QHostAddress::LocalHost, 0));
    TFrmServidorTCP f;
    f.edtServidor->setText(QStringLiteral("127.0.0.1"));
    f.edtPorta->setText(QString::number(ouvinte.serverPort()));
    {
        TFechaCaixas caixas;
        f.btnTestar->click();
        // A successful connection test shows no box and fills in the IP.
        EXPECT_TRUE(caixas.textos.isEmpty());
    }
    EXPECT_EQ(f.edtIP->text(), QStringLiteral("127.000.000.001"));
    // The port is freed for the refused case below.
    ouvinte.close();
    const TPortaRecusada recusada;
    ASSERT_NE(recusada.Porta(), 0);
    f.edtPorta->setText(QString::number(recusada.Porta()));
    {
        TFechaCaixas caixas;
        f.btnTestar->click();
        EXPECT_EQ(caixas.textos, QStringList{QStringLiteral("Não conseguiu Conectar!")});
    }
    // A port that is not a number gives the same message as a refused connection.
    f.edtPorta->setText(QStringLiteral("porta"));
    {
        TFechaCaixas caixas;
        f.btnTestar->click();
        EXPECT_EQ(caixas.textos, QStringList{QStringLiteral("Não conseguiu Conectar!")});
    }
}

// A window holding the three components, as an application would place them.
struct TJanela {
    // The three components are children of the window, which deletes them with it.
    QWidget janela;
    TServidoresXML* xml = new TServidoresXML(&janela);
    TServidorPanelConfiguracao* painel = new TServidorPanelConfiguracao(&janela);
    TServidoresConfigurar* lista = new TServidoresConfigurar(&janela);
    TJanela()
    {
        painel->setGeometry(260, 0, 300, 300);
        janela.resize(570, 300);
        janela.show();
    }
};

TEST(ServidoresConfigurar, LinksTheComponentsOfItsWindowAndInsertsServersOfTheChosenKind)
{
    TJanela j;
    EXPECT_EQ(j.lista->size(), QSize(250, 300));
    // The configurer finds the container and the panel of its own window without being told.
    EXPECT_EQ(j.lista->ServidoresXML.data(), j.xml);
    EXPECT_EQ(j.lista->ServidorPanelCFG.data(), j.painel);
    EXPECT_TRUE(j.lista->cmbTipos->isVisibleTo(j.lista));
    EXPECT_EQ(j.lista->btnInserir->toolTip(), QStringLiteral("Insere um novo servidor"));
    // Index 1 is "Arquivo" and index 0 is "Socket", following the order of registration.
    j.lista->cmbTipos->setCurrentIndex(1);
    j.lista->InserirServidor(QStringLiteral("Arq"));
    j.lista->cmbTipos->setCurrentIndex(0);
    j.lista->InserirServidor(QStringLiteral("Tcp"));
    ASSERT_EQ(j.xml->ListaServidores()->Count(), 2);
    EXPECT_NE(qobject_cast<TServidorArquivo*>(j.xml->ListaServidores()->ObterServidor(0)), nullptr);
    EXPECT_NE(qobject_cast<TServidorTCP*>(j.xml->ListaServidores()->ObterServidor(1)), nullptr);
    EXPECT_EQ(j.lista->clbServidores->count(), 2);
    // Inserting selects the new row and shows its editor in the panel.
    EXPECT_EQ(j.lista->clbServidores->currentRow(), 1);
    EXPECT_NE(qobject_cast<TFrmServidorTCP*>(j.painel->Editor()), nullptr);
    EXPECT_EQ(j.painel->Editor()->edtNome->text(), QStringLiteral("Tcp"));
}

TEST(ServidoresConfigurar, WithOneKindTheComboIsHidden)
{
    TRegistroRestaurado restaurar;
    // Only "Arquivo" is left. The restorer above puts "Socket" back when the test ends.
    RemoverRegistroConfigurador(QStringLiteral("Socket"));
    TJanela j;
    EXPECT_FALSE(j.lista->cmbTipos->isVisibleTo(j.lista));
    j.lista->InserirServidor(QStringLiteral("Unico"));
    ASSERT_EQ(j.xml->ListaServidores()->Count(), 1);
    EXPECT_NE(qobject_cast<TServidorArquivo*>(j.xml->ListaServidores()->First()), nullptr);
}

TEST(ServidoresConfigurar, ABlankNameIsRefusedWithAMessage)
{
    TJanela j;
    QString titulo, texto;
    // A zero-time single shot runs inside the modal loop of the message box that InserirServidor
    // opens, so it can read the box and close it.
    QTimer::singleShot(0, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titulo = caixa->windowTitle();
            texto = caixa->text();
            caixa->close();
        }
    });
    // A name of only spaces counts as blank.
    j.lista->InserirServidor(QStringLiteral("   "));
    EXPECT_EQ(titulo, QStringLiteral("Nome Inválido!"));
    EXPECT_EQ(texto, QStringLiteral("Digite um nome válido para o servidor!"));
    EXPECT_EQ(j.xml->ListaServidores()->Count(), 0);
}

TEST(ServidoresConfigurar, RemovingSelectsTheNextThenThePreviousThenNothing)
{
    TJanela j;
    j.lista->cmbTipos->setCurrentIndex(1);
    for (const char* n : {"a", "b", "c"})
        j.lista->InserirServidor(QString::fromLatin1(n));
    bool permite = true;
    QStringList removidos;
    // The handler is asked before each removal, and a false answer vetoes it.
    j.lista->OnRemoverServidor = [&](QObject*, const QString& nome, bool& p) {
        removidos << nome;
        p = permite;
    };
    j.lista->Selecionar(j.xml->ListaServidores()->ObterServidor(0));
    permite = false;
    j.lista->RemoverServidorSelecionado();
    EXPECT_EQ(j.xml->ListaServidores()->Count(), 3);
    permite = true;
    j.lista->RemoverServidorSelecionado();  // "a": "b" is selected
    EXPECT_EQ(j.lista->ServidorAtual()->Nome(), QStringLiteral("b"));
    j.lista->Selecionar(j.xml->ListaServidores()->Last());
    j.lista->RemoverServidorSelecionado();  // "c", the last: "b" is selected
    EXPECT_EQ(j.lista->ServidorAtual()->Nome(), QStringLiteral("b"));
    EXPECT_EQ(j.painel->Editor()->edtNome->text(), QStringLiteral("b"));
    j.lista->RemoverServidorSelecionado();  // the only one
    // "a" appears twice because the vetoed request is also reported.
    EXPECT_EQ(removidos, (QStringList{"a", "a", "c", "b"}));
    EXPECT_EQ(j.xml->ListaServidores()->Count(), 0);
    EXPECT_EQ(j.lista->ServidorAtual(), nullptr);
    // With no server left, the panel shows no editor.
    EXPECT_EQ(j.painel->Editor(), nullptr);
    EXPECT_EQ(j.painel->ServidorAtual(), nullptr);
    EXPECT_EQ(j.lista->clbServidores->count(), 0);
}

TEST(ServidoresConfigurar, TickingARowActivatesItsServer)
{
    TJanela j;
    j.lista->cmbTipos->setCurrentIndex(1);
    j.lista->InserirServidor(QStringLiteral("a"));
    TServidor* s = j.xml->ListaServidores()->First();
    j.lista->clbServidores->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(s->ObterAtivo());
    // Activation from the row leaves the state ecParado.
    EXPECT_EQ(s->EstadoConexao(), ecParado);
    EXPECT_TRUE(j.painel->Editor()->chkAtivo->isChecked());
    j.lista->clbServidores->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(s->ObterAtivo());
    EXPECT_EQ(s->EstadoConexao(), ecDesativado);
}

TEST(ServidorPanelConfiguracao, AServerDestroyedMeanwhileIsNotTouched)
{
    TServidoresXML xml;
    xml.IncluirServidor(Novo("a"));
    xml.IncluirServidor(Novo("b"));
    TServidorPanelConfiguracao painel;
    int alteracoes = 0;
    painel.AoAlterar = [&](QObject*) { ++alteracoes; };
    painel.Atualizar(xml.ListaServidores()->First());
    painel.Editor()->edtNome->setText(QStringLiteral("mudado"));
    // "a" is destroyed while the panel still shows its settings with an edited name.
    xml.ListaServidores()->Delete(0);
    TServidor* b = xml.ListaServidores()->First();
    painel.Atualizar(b);
    // Switching to "b" must not apply the edit to the destroyed "a", so no change event is raised.
    EXPECT_EQ(alteracoes, 0);
    EXPECT_EQ(painel.Editor()->edtNome->text(), QStringLiteral("b"));
    EXPECT_TRUE(painel.isEnabled());
    // switching applies the shown settings to the previous server
    painel.Editor()->edtNome->setText(QStringLiteral("b2"));
    // Switching to nothing applies the shown "b2" to "b", the server shown before.
    painel.Atualizar(nullptr);
    EXPECT_EQ(b->Nome(), QStringLiteral("b2"));
    EXPECT_GE(alteracoes, 1);
    EXPECT_EQ(painel.Editor(), nullptr);
}

TEST(ServidorPanelConfiguracao, TheFrameFollowsTheKindOfTheServer)
{
    TServidorTCP tcp;
    TServidorArquivo arq;
    arq.AtribuirArquivo(QStringLiteral("/dados/estacao.xml"));
    TServidorPanelConfiguracao painel;
    painel.Atualizar(&tcp);
    EXPECT_NE(qobject_cast<TFrmServidorTCP*>(painel.Editor()), nullptr);
    painel.Atualizar(&arq);
    auto* f = qobject_cast<TFrmServidorArquivo*>(painel.Editor());
    ASSERT_NE(f, nullptr);
    // The file editor shows the server's file path.
    EXPECT_EQ(f->edtArquivo->text(), QStringLiteral("/dados/estacao.xml"));
    painel.Atualizar(nullptr);
}

}  // namespace
