// Threaded XML updates: what an update does to a tree, its progress reports,
// its order among other updates, failures, and views destroyed or a program
// quitting while updates are queued or running.
#include "ArvoreXMLTeste.h"

#include "EntradasHostis.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace {

// An identification block with label k and value 1. X splices it in wherever $K1 appears, so
// several scenarios can give different elements the same identification.
const char* ID_K1 = "<Identificadores><Identificador Rótulo='k' Valor='1'/></Identificadores>";

// Both the literal and ID_K1 are read as UTF-8, so the accented tag and attribute names such as
// Rótulo and Informações survive.
QString X(const char* s)
{
    QString r = QString::fromUtf8(s);
    r.replace(QStringLiteral("$K1"), QString::fromUtf8(ID_K1));
    return r;
}

// Fills the view with `xml` and waits for the update to end.
void Aplicar(TTreeViewXML& v, const QString& xml)
{
    // Atualizar returns before the threaded update ends. Waiting until no TPreparaAtualizacao
    // instance is left makes the tree final before the caller inspects it.
    v.Atualizar(xml);
    ASSERT_TRUE(EsperarAtualizacoes());
}

class Atualizacao : public ::testing::Test {
protected:
    // The test node classes must be registered before any view parses XML; RegistrarClassesDeTeste
    // registers them only once per process.
    void SetUp() override { RegistrarClassesDeTeste(); }
};

}  // namespace

TEST_F(Atualizacao, ScenarioTable)
{
    // One scenario: the XML that fills the tree first, the update, the tree expected afterwards as
    // drawn by Desenho, and the ElementoRaiz value set on the view before the update.
    struct Caso {
        const char* nome;
        const char* antes;   // XML that fills the tree first ("" for none)
        const char* xml;     // the update ($K1: identification k=1)
        const char* depois;  // the tree after it
        const char* raiz = "";
    };
    // The removal cases hinge on the element's shape. An element with only Nome and exactly
    // Identificadores and Informações as children is removed. Indentation, an extra comment, an
    // xmlns attribute or Visivel='s' make it an ordinary change, so A keeps colour 1.
    const Caso casos[] = {
        {"adds in order", "", "<R><Item Nome='A'/><Item Nome='B' Cor='2'/></R>", "A B:2"},
        {"changes a matched node", "<R><Item Nome='A'/></R>", "<R><Item Nome='A' Cor='7'/></R>", "A:7"},
        {"new under new", "", "<R><Item Nome='A'><Item Nome='B'/></Item></R>", "A(B)"},
        {"child of existing node", "<R><Item Nome='A'/></R>", "<R><Item Nome='A'><Item Nome='B'/></Item></R>",
         "A(B)"},
        {"other root changes nothing", "", "<Outra><Item Nome='A'/></Outra>", "", "R"},
        {"unregistered tag skipped with its inside", "", "<R><Outro><Item Nome='A'/></Outro><Item Nome='B'/></R>",
         "B"},
        {"transparent container", "", "<R><Grupo><Item Nome='A'/></Grupo></R>", "A"},
        {"Nome + Identificadores + Informações compact: removal", "<R><Item Nome='A' Cor='1'>$K1</Item></R>",
         "<R><Item Nome='A'>$K1<Informações/></Item></R>", ""},
        {"indented: kept", "<R><Item Nome='A' Cor='1'>$K1</Item></R>",
         "<R><Item Nome='A'>\n  $K1\n  <Informações/>\n</Item></R>", "A:1"},
        {"a comment counts", "<R><Item Nome='A' Cor='1'>$K1</Item></R>",
         "<R><Item Nome='A'>$K1<Informações/><!--c--><!--d--></Item></R>", "A:1"},
        {"xmlns counts as an attribute", "<R><Item Nome='A' Cor='1'>$K1</Item></R>",
         "<R><Item Nome='A' xmlns='urn:x'>$K1</Item></R>", "A:1"},
        {"Visivel S keeps", "<R><Item Nome='A' Cor='1'>$K1</Item></R>", "<R><Item Nome='A' Visivel='s'>$K1</Item></R>",
         "A:1"},
        {"Visivel other removes", "<R><Item Nome='A'/><Item Nome='B'/></R>",
         "<R><Item Nome='A' Visivel='N' Cor='3'/></R>", "B"},
        {"removal drops earlier changes of its node", "<R><Item Nome='A'/><Item Nome='B'/></R>",
         "<R><Item Nome='A' Cor='3'/><Item Nome='A' Visivel='N'/></R>", "B"},
        {"removal by identification spares nodes of other changes",
         "<R><Item Nome='A'>$K1<Informações/><Outro/></Item><Item Nome='B'>$K1<Informações/><Outro/></Item></R>",
         "<R><Item Nome='A' Cor='2'>$K1</Item><Item Nome='zz'>$K1</Item></R>", "A:2"},
        {"refused change leaves the node alone", "<R><Item Nome='A' Cor='4'/></R>",
         "<R><Item Nome='A' Recusar='1'><Item Nome='B'/></Item></R>", "A:4"},
        // Fault: a new node refused by its element must not stay the change's
        // node; its children are skipped.
        {"refused new node: children skipped", "", "<R><Item Nome='A' Recusar='1'><Item Nome='B'/></Item></R>", ""},
        // Fault: a change whose node was freed earlier in the update.
        {"removal then change", "<R><Item Nome='A'><Item Nome='B'/></Item></R>",
         "<R><Item Nome='A' Visivel='N'/><Item Nome='A' Cor='1'><Item Nome='B' Cor='2'/></Item></R>", ""},
        // Fault: removing by identification a node and its identified descendant.
        {"ancestor and descendant removed by identification",
         "<R><Item Nome='P' Cor='1'>$K1<Item Nome='C' Cor='1'>$K1</Item></Item><Item Nome='Q'/></R>",
         "<R><Item Nome='zz'>$K1</Item></R>", "Q"},
        // Fault: a removal matching no node dropped every pending addition.
        {"unmatched removal drops nothing", "", "<R><Item Nome='N1'/><Item Nome='zz'>$K1</Item></R>", "N1"},
        // Fault: a child of a new element was matched among the top-level nodes.
        {"child of new element is an addition", "<R><Item Nome='B'/></R>",
         "<R><Item Nome='A'><Item Nome='B' Cor='5'/></Item></R>", "B A(B:5)"},
    };
    // Each scenario uses a fresh view, so no tree or callback carries over from the previous one.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTreeViewXML v;
        // The fill runs before ElementoRaiz is set, so only the update under test sees the
        // scenario's root name.
        if (*c.antes)
            Aplicar(v, X(c.antes));
        v.ElementoRaiz = QString::fromUtf8(c.raiz);
        QString fim;
        // Keeps the state of the closing report, which comes with position and total 0. The
        // Preparação report is excluded because it also reports 0/0.
        v.OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
            if (t->Posicao() == 0 && t->Total() == 0 && t->Estado() != QLatin1String("Preparação"))
                fim = t->Estado();
        };
        Aplicar(v, X(c.xml));
        EXPECT_EQ(Desenho(v), QString::fromUtf8(c.depois));
        EXPECT_EQ(fim, QStringLiteral("Terminado"));
    }
}

TEST_F(Atualizacao, OperationEventMayChangeTheDecision)
{
    TTreeViewXML v;
    QStringList vistas;
    // Runs on the GUI thread for each registered element, in document order, before its operation
    // is applied. Both elements arrive with operation 0. Setting exclusao on Proibido means
    // neither it nor its child X is added, and X is never offered to the event.
    v.ConfigurarOperacao = [&](TPreparaAtualizacao* t, TAtualizacao& a) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        EXPECT_EQ(t->Arvore(), &v);
        vistas << a.XML->Atributo(QStringLiteral("Nome")) + QLatin1Char(':') + QString::number(a.Operacao);
        if (a.XML->Atributo(QStringLiteral("Nome")) == QLatin1String("Proibido"))
            a.Operacao = exclusao;
    };
    Aplicar(v, QStringLiteral("<R><Item Nome='A'/><Item Nome='Proibido'><Item Nome='X'/></Item></R>"));
    EXPECT_EQ(Desenho(v), QStringLiteral("A"));
    EXPECT_EQ(vistas, (QStringList{QStringLiteral("A:0"), QStringLiteral("Proibido:0")}));
}

TEST_F(Atualizacao, NewFractionalNumbersInACommaProcess)
{
    // The point separator is set before the first binding, also the one of
    // the temporary node that matching makes, and it stays.
    TSeparadorDecimalTemporario virgula(QLatin1Char(','));
    TTreeViewXML v;
    int perguntas = 0;
    // Any question box is counted and answered Não. None may appear, because 1.5 must bind with a
    // point even while the process separator is a comma.
    auto guarda = QuandoModal([&](QWidget* w) {
        ++perguntas;
        ClicarBotao(w, QStringLiteral("&Não"));
    });
    Aplicar(v, QStringLiteral("<R><Num Nome='N' Valor='1.5'/></R>"));
    ASSERT_EQ(Desenho(v), QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(static_cast<TNoNumero*>(v.topLevelItem(0))->Valor, 1.5);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(perguntas, 0);
}

TEST_F(Atualizacao, ProgressOfATwoElementUpdate)
{
    TTreeViewXML v;
    QStringList relatos;
    // The expected sequence for two elements: four Abertura steps, one Preparação report, one
    // Atualização step per element, and finally Terminado at 0/0.
    v.OnProgresso = [&](TTreeViewXML* s, TPreparaAtualizacao* t) {
        EXPECT_EQ(s, &v);
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        relatos << QStringLiteral("%1 %2/%3").arg(t->Estado()).arg(t->Posicao()).arg(t->Total());
    };
    Aplicar(v, QStringLiteral("<R><Item Nome='A'/><Item Nome='B'/></R>"));
    EXPECT_EQ(relatos, (QStringList{
                           QStringLiteral("Abertura 0/4"), QStringLiteral("Abertura 1/4"),
                           QStringLiteral("Abertura 2/4"), QStringLiteral("Abertura 3/4"),
                           QStringLiteral("Abertura 4/4"), QStringLiteral("Preparação 0/0"),
                           QStringLiteral("Atualização 0/2"), QStringLiteral("Atualização 1/2"),
                           QStringLiteral("Atualização 2/2"), QStringLiteral("Terminado 0/0")}));
}

TEST_F(Atualizacao, BadXmlIsRefusedAtOnceAndStartsNothing)
{
    TTreeViewXML v;
    int relatos = 0;
    v.OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao*) { ++relatos; };
    // An unclosed text, an empty text and a text with a DOCTYPE are each refused by Atualizar
    // itself. No worker instance is left, and no progress report is sent.
    for (const char* ruim : {"<R><Item>", "", "<!DOCTYPE R [<!ENTITY e 'x'>]><R>&e;</R>"}) {
        try {
            v.Atualizar(QString::fromUtf8(ruim));
            ADD_FAILURE() << ruim;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("XML em formato inválido!"));
        }
    }
    EXPECT_EQ(TPreparaAtualizacao::Instancias(), 0);
    EXPECT_EQ(relatos, 0);
}

TEST_F(Atualizacao, SimultaneousUpdatesApplyInStartOrder)
{
    TTreeViewXML v1, v2;
    QStringList terminados;
    // Records the name of the object passed to Atualizar, read back through Solicitante, at each
    // Terminado report.
    auto registrar = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
        if (t->Estado() == QLatin1String("Terminado"))
            terminados << t->Solicitante()->objectName();
    };
    v1.OnProgresso = registrar;
    v2.OnProgresso = registrar;
    std::vector<std::unique_ptr<QObject>> solicitantes;
    QStringList esperado;
    for (int i = 0; i < 8; ++i) {
        solicitantes.push_back(std::make_unique<QObject>());
        solicitantes.back()->setObjectName(QString::number(i));
        esperado << QString::number(i);
        // Updates alternate between the two views, so the start order is checked across views. The
        // final colours show which update applied last: 7 for v1 (i = 6) and 8 for v2 (i = 7).
        TTreeViewXML& v = (i % 2) ? v2 : v1;
        v.Atualizar(QStringLiteral("<R><Item Nome='A' Cor='%1'/></R>").arg(i + 1), solicitantes.back().get());
    }
    ASSERT_TRUE(EsperarAtualizacoes());
    EXPECT_EQ(terminados, esperado);
    EXPECT_EQ(Desenho(v1), QStringLiteral("A:7"));
    EXPECT_EQ(Desenho(v2), QStringLiteral("A:8"));
}

TEST_F(Atualizacao, FailedUpdateLeavesAnErrorFile)
{
    QTemporaryDir dir;
    // PastaDeErros is static and shared by every update, so it is cleared right after this update
    // to stop later tests from writing error files here.
    TPreparaAtualizacao::PastaDeErros = dir.path();
    TTreeViewXML v;
    Aplicar(v, QStringLiteral("<R><Item Nome='A'/></R>"));
    QString fim;
    v.OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
        if (t->Posicao() == 0 && t->Total() == 0)
            fim = t->Estado();
    };
    // The matched node is bound again while applying: a colour that is no
    // number fails the update; the change before it stays.
    const QString xml = QStringLiteral("<R><Item Nome='B'/><Item Nome='A' Cor='azul'/></R>");
    Aplicar(v, xml);
    TPreparaAtualizacao::PastaDeErros.clear();
    EXPECT_EQ(fim, QStringLiteral("XML em formato inválido!"));
    // B was added before A's non-numeric colour failed the update, so B stays and is drawn after
    // A.
    EXPECT_EQ(Desenho(v), QStringLiteral("A B"));
    const QStringList arquivos = QDir(dir.path()).entryList({QStringLiteral("Erro*.xml")}, QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    // The file name is Erro, eight digits, an underscore, six digits and .xml.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Erro\\d{8}_\\d{6}\\.xml$")).match(arquivos[0]).hasMatch());
    const QString texto = LerArquivoLatin1(dir.filePath(arquivos[0]));
    EXPECT_TRUE(texto.startsWith(QStringLiteral("<!--Erro gerado:"))) << texto.toStdString();
    // The file holds a comment header followed by the failed XML exactly as it was sent, each part
    // ending in CR LF.
    EXPECT_TRUE(texto.endsWith(QStringLiteral(" -->\r\n") + xml + QStringLiteral("\r\n"))) << texto.toStdString();
}

TEST_F(Atualizacao, ErrorWhilePreparingAsksOnTheGuiThread)
{
    // A new element whose colour is no number fails while matching binds it.
    const QString xml = QStringLiteral("<R><Item Nome='A' Cor='x'/><Item Nome='B'/></R>");
    QTemporaryDir dir;
    TPreparaAtualizacao::PastaDeErros = dir.path();
    // Answering Sim skips the failing A and goes on to add B. Answering Não ends the update with
    // the format error and adds nothing.
    struct { const char* botao; const char* depois; const char* fim; } casos[] = {
        {"&Sim", "B", "Terminado"},
        {"&Não", "", "XML em formato inválido!"},
    };
    // Each case gets a fresh view and its own modal watch, and the guard ends the watch when the
    // iteration ends.
    for (auto c : casos) {
        TTreeViewXML v;
        QString pergunta, fim;
        auto guarda = QuandoModal([&](QWidget* w) {
            pergunta = static_cast<QMessageBox*>(w)->text();
            ClicarBotao(w, QString::fromUtf8(c.botao));
        });
        v.OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
            if (t->Posicao() == 0 && t->Total() == 0)
                fim = t->Estado();
        };
        Aplicar(v, xml);
        EXPECT_EQ(pergunta, QStringLiteral("Erro ao tratar o xml de resposta\r\nDeseja continuar?"));
        EXPECT_EQ(Desenho(v), QString::fromUtf8(c.depois));
        EXPECT_EQ(fim, QString::fromUtf8(c.fim));
    }
    TPreparaAtualizacao::PastaDeErros.clear();
}

TEST_F(Atualizacao, ViewDestroyedWhileItsUpdateIsQueuedOrRunning)
{
    // v1 is owned by the test. v2 and v3 are raw pointers because the callbacks delete them and
    // set them to null.
    auto v1 = std::make_unique<TTreeViewXML>();
    auto* v2 = new TTreeViewXML;
    auto* v3 = new TTreeViewXML;
    int relatosDeV2 = 0;
    v2->OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
        // Reports other than Abertura would show that v2's update went on to prepare or apply
        // after its view was deleted.
        if (t->Estado() != QLatin1String("Abertura"))
            ++relatosDeV2;
    };
    // While v1's update runs (its operation event, on the GUI thread), v2's
    // queued update loses its view; v3's update destroys its own view while
    // it runs.
    v1->ConfigurarOperacao = [&](TPreparaAtualizacao*, TAtualizacao&) {
        delete v2;
        v2 = nullptr;
    };
    v3->ConfigurarOperacao = [&](TPreparaAtualizacao*, TAtualizacao&) {
        delete v3;
        v3 = nullptr;
    };
    v1->Atualizar(QStringLiteral("<R><Item Nome='A'/></R>"));
    v2->Atualizar(QStringLiteral("<R><Item Nome='B'/></R>"));
    v3->Atualizar(QStringLiteral("<R><Item Nome='C'/><Item Nome='D'/></R>"));
    // Every update must still end and free itself, whether its view went away while the update was
    // queued or while it was running.
    ASSERT_TRUE(EsperarAtualizacoes());
    EXPECT_EQ(v2, nullptr);
    EXPECT_EQ(v3, nullptr);
    EXPECT_EQ(relatosDeV2, 0);
    // Only v1's update reached a view.
    EXPECT_EQ(Desenho(*v1), QStringLiteral("A"));
}

TEST_F(Atualizacao, ViewDestroyedWhileApplying)
{
    auto* v = new TTreeViewXML;
    v->OnProgresso = [&](TTreeViewXML* s, TPreparaAtualizacao* t) {
        // The view is deleted from its own progress report after the first applied element. The
        // update must then stop touching it and still end.
        if (t->Estado() == QLatin1String("Atualização") && t->Posicao() == 1)
            delete s;
    };
    v->Atualizar(QStringLiteral("<R><Item Nome='A'/><Item Nome='B'/><Item Nome='C'/></R>"));
    ASSERT_TRUE(EsperarAtualizacoes());
}

TEST_F(Atualizacao, QuittingEndsQueuedUpdatesUnapplied)
{
    TTreeViewXML v;
    for (int i = 0; i < 4; ++i)
        v.Atualizar(QStringLiteral("<R><Item Nome='A%1'/></R>").arg(i));
    // What the program does when it quits, before any event is processed.
    TPreparaAtualizacao::CancelarTodas();
    // Updates that are cancelled must still end within the bound, and none of them is applied, so
    // the tree stays empty.
    EXPECT_TRUE(EsperarAtualizacoes(30000));
    EXPECT_EQ(Desenho(v), QString());
}

TEST_F(Atualizacao, StressWhileTheGuiThreadChangesTheViews)
{
    const int vistas = 3;
    std::vector<std::unique_ptr<TTreeViewXML>> v;
    std::atomic<int> leituras{0};
    for (int i = 0; i < vistas; ++i) {
        v.push_back(std::make_unique<TTreeViewXML>());
        v.back()->resize(120, 120);
        // Counts reports whose state and counters are sane while an update is still alive, which
        // shows that reports keep arriving during the stress.
        v.back()->OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
            if (!t->Estado().isEmpty() && t->Posicao() >= 0 && t->Total() >= 0 &&
                TPreparaAtualizacao::Instancias() > 0)
                ++leituras;
        };
        // Every node removal the view asks about is allowed.
        v.back()->AoExcluirNo = [](TTreeViewXML*, QTreeWidgetItem*, bool& pode) { pode = true; };
    }
    QRandomGenerator aleatorio(7);
    int iniciadas = 0;
    const int total = 30;
    // Small enough that painting uses no helper threads of the toolkit.
    QImage tela(120, 120, QImage::Format_ARGB32_Premultiplied);
    QDeadlineTimer limite(120000);
    // The loop runs until all 30 updates have started and ended, or until two minutes pass. At
    // most four updates are alive at any one time.
    while ((iniciadas < total || TPreparaAtualizacao::Instancias() > 0) && !limite.hasExpired()) {
        if (iniciadas < total && TPreparaAtualizacao::Instancias() < 4) {
            TTreeViewXML& alvo = *v[size_t(iniciadas) % v.size()];
            const int k = iniciadas;
            // Each update changes one of five captions, removes the caption two steps ahead, and
            // removes by identification through zz. For example, with k = 3, A3 gets colour 3 and
            // a child B, and A0 is removed.
            alvo.Atualizar(QStringLiteral("<R><Item Nome='A%1' Cor='%2'><Item Nome='B'/></Item>"
                                          "<Item Nome='A%3' Visivel='N'/>"
                                          "<Item Nome='zz'>%4</Item></R>")
                               .arg(k % 5)
                               .arg(k)
                               .arg((k + 2) % 5)
                               .arg(QString::fromUtf8(ID_K1)));
            ++iniciadas;
        }
        // Meanwhile the GUI thread deletes or selects a random top-level node of a random view and
        // paints that view, so the updates meet trees that change under them.
        TTreeViewXML& w = *v[size_t(aleatorio.bounded(int(v.size())))];
        if (w.topLevelItemCount() > 0) {
            const int i = aleatorio.bounded(w.topLevelItemCount());
            if (aleatorio.bounded(3) == 0)
                delete w.topLevelItem(i);
            else
                w.setCurrentItem(w.topLevelItem(i));
        }
        QPainter p(&tela);
        w.render(&p);
        p.end();
        // Processing events lets the updates' calls to the GUI thread run. Sending DeferredDelete
        // events frees at once any objects whose deletion was postponed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Halfway through, the last view is destroyed while updates for it may still be queued.
        // The size check makes this happen only once.
        if (iniciadas == total / 2 && v.size() == size_t(vistas))
            v.pop_back();  // one view goes with updates queued
    }
    EXPECT_FALSE(limite.hasExpired());
    EXPECT_EQ(TPreparaAtualizacao::Instancias(), 0);
    EXPECT_GT(leituras.load(), 0);
}

TEST_F(Atualizacao, HostileTextsNeitherCrashNorEscape)
{
    // Every question the mutated texts raise is answered "Sim".
    QTimer respondedor;
    // Polling every 5 ms keeps a question box from blocking the waits below.
    respondedor.setInterval(5);
    QObject::connect(&respondedor, &QTimer::timeout, [] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            ClicarBotao(caixa, QStringLiteral("&Sim"));
    });
    respondedor.start();
    QTemporaryDir dir;
    TPreparaAtualizacao::PastaDeErros = dir.path();
    const QString valido = X("<R DataHora='2026-01-02T03:04:05'><Grupo><Item Nome='A' Cor='1' Símbolo='2'>$K1"
                             "<Informações><Informação Rótulo='x' Valor='1'/></Informações>"
                             "<Item Nome='B' Link='sim'>$K1</Item><Num Nome='N' Valor='1.5'/></Item></Grupo>"
                             "<Item Nome='A' Visivel='N'/><Item Nome='zz'>$K1</Item></R>");
    const QString alfabeto = QStringLiteral("<>/='\"&;!-?[] RItemNomeCorVisivelGrupoNum0123.Sa\n");
    std::mt19937 rng(31);
    TTreeViewXML v;
    // The number of mutations cycles through 1 to 4 as i % 4 + 1.
    for (int i = 0; i < RodadasDeVarredura(120); ++i) {
        QString texto = valido;
        for (int m = 0; m < 1 + i % 4; ++m)
            texto = Mutar(rng, texto, alfabeto);
        // Atualizar may refuse a text at once by throwing; SoExcecoesNossas is handed both the
        // text and the call.
        SoExcecoesNossas(texto, [&] { v.Atualizar(texto); });
        // Every tenth round the updates are drained, so they cannot pile up across rounds.
        if (i % 10 == 9)
            ASSERT_TRUE(EsperarAtualizacoes());
    }
    ASSERT_TRUE(EsperarAtualizacoes());
    TPreparaAtualizacao::PastaDeErros.clear();
}

TEST_F(Atualizacao, NestingBeyondTheLimitIsRefusedBeforeAnyNodeChanges)
{
    // Deep enough to exhaust the worker's stack when walked by recursion.
    const int fundo = 100000;
    // Builds n opening tags followed by n closing tags, a chain n levels deep.
    auto aninhado = [](const QString& abre, const QString& fecha, int n) {
        return abre.repeated(n) + fecha.repeated(n);
    };
    struct Caso {
        const char* nome;
        QString xml;
        bool aceito;
    };
    const int limite = TPreparaAtualizacao::PROFUNDIDADE_MAXIMA;
    const Caso casos[] = {
        // The root and limite - 1 nodes: limite levels.
        {"at the limit", "<R>" + aninhado("<Item Nome='n'>", "</Item>", limite - 1) + "</R>", true},
        {"one level more", "<R>" + aninhado("<Item Nome='n'>", "</Item>", limite) + "</R>", false},
        {"nodes", "<R>" + aninhado("<Item Nome='n'>", "</Item>", fundo) + "</R>", false},
        {"transparent containers", "<R>" + aninhado("<Grupo>", "</Grupo>", fundo) + "</R>", false},
        {"under an unregistered tag", "<R>" + aninhado("<Outro>", "</Outro>", fundo) + "</R>", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTreeViewXML v;
        // Each case starts from a one-node tree, so a refusal can be shown to have changed
        // nothing.
        Aplicar(v, X("<R><Item Nome='A' Cor='1'/></R>"));
        if (c.aceito) {
            Aplicar(v, c.xml);
            int nivel = 0;
            // Walks down the chain of first children from the second top-level node; the first
            // top-level node is A.
            for (QTreeWidgetItem* no = v.topLevelItem(1); no; no = no->childCount() ? no->child(0) : nullptr)
                ++nivel;
            EXPECT_EQ(nivel, limite - 1);
            continue;
        }
        // The text is well formed: the refusal says what is wrong with it.
        try {
            v.Atualizar(c.xml);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("XML com aninhamento mais profundo que o limite de %1 níveis!")
                                        .arg(limite));
        }
        // The refusal happens inside Atualizar, so no worker instance is ever created.
        EXPECT_EQ(TPreparaAtualizacao::Instancias(), 0);
        EXPECT_EQ(Desenho(v), "A:1");
    }
}

namespace {

// Waits for the updates like EsperarAtualizacoes, but serves the worker's
// calls as they come instead of pausing between looks (an update of
// thousands of elements makes thousands of calls).
bool EsperarSemPausas(int ms = 120000)
{
    QElapsedTimer relogio;
    relogio.start();
    // Each pass runs an event loop for 20 ms, which serves the worker's queued calls as soon as
    // they arrive.
    while (TPreparaAtualizacao::Instancias() != 0) {
        if (relogio.hasExpired(ms))
            return false;
        QEventLoop laco;
        QTimer::singleShot(20, &laco, &QEventLoop::quit);
        laco.exec();
    }
    return true;
}

// A node that counts how often the captions of the view's nodes are read.
std::atomic<long> g_leiturasDeLegenda{0};
class TNoContado : public TTreeNodeXML {
public:
    // Every call is counted, whatever the column and role.
    QVariant data(int coluna, int papel) const override
    {
        ++g_leiturasDeLegenda;
        return TTreeNodeXML::data(coluna, papel);
    }
};

}  // namespace

TEST_F(Atualizacao, MatchingManySiblingsReadsEachCaptionAFewTimes)
{
    // The static initializer registers the class only once per process, even if the test runs
    // again.
    static const bool registrado = [] {
        TTreeViewXML::RegistrarClasse(QStringLiteral("Contado"), [] { return new TNoContado; });
        return true;
    }();
    (void)registrado;
    const int n = 3000;
    struct Caso {
        const char* nome;
        const char* elemento;  // %1: the sibling's number, %2: its colour
    };
    // In the first case each sibling has its own caption. In the second every sibling shares
    // caption C and differs only in its k identification.
    const Caso casos[] = {
        {"distinct captions", "<Contado Nome='C%1' Cor='%2'/>"},
        {"one caption, distinct identifications",
         "<Contado Nome='C' Cor='%2'><Identificadores><Identificador Rótulo='k' Valor='%1'/>"
         "<Identificador Rótulo='Tipo' Valor='x'/></Identificadores><Informações/></Contado>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Builds n siblings that all carry colour cor; the second update recolours every one of
        // them.
        auto texto = [&](int cor) {
            QString xml = QStringLiteral("<R>");
            for (int i = 0; i < n; ++i)
                xml += QString::fromUtf8(c.elemento).arg(i).arg(cor);
            return xml + QStringLiteral("</R>");
        };
        TTreeViewXML v;
        v.Atualizar(texto(1));
        ASSERT_TRUE(EsperarSemPausas());
        ASSERT_EQ(v.topLevelItemCount(), n);
        // The counter is reset after the first fill, so only the matching done by the second
        // update is measured.
        g_leiturasDeLegenda = 0;
        v.Atualizar(texto(2));
        ASSERT_TRUE(EsperarSemPausas());
        // Every element matched its node: nothing added, every colour changed.
        ASSERT_EQ(v.topLevelItemCount(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(static_cast<TTreeNodeXML*>(v.topLevelItem(i))->Cor, 2) << i;
        // Comparing every element with every sibling reads about n * n / 2.
        EXPECT_LT(g_leiturasDeLegenda.load(), 10L * n);
    }
}
