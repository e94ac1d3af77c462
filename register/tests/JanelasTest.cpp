// The windows driven offscreen: list screen, edit forms, gallery, map view.
#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/Formularios.h"

#include "FiltrosDialogo.h"
#include "TrocaNaAbertura.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>

#include <sys/stat.h>

namespace {

class Janelas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conexao = QUuid::createUuid().toString();
        bd = AbrirBancoRegistro(dir.filePath("vimbrel.mdb"), conexao);
        QImage mapa(230, 150, QImage::Format_RGB32);
        mapa.fill(Qt::green);
        ASSERT_TRUE(mapa.save(dir.filePath("mapa_total.bmp")));
        principal = std::make_unique<TfrmPrincipal>(dir.path(), bd);
        principal->resize(1000, 700);
        principal->show();
        principal->MostrarInicio();
    }
    void TearDown() override
    {
        principal.reset();
        bd.close();
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(conexao);
    }
    // Is the form's MDI window shown?
    static bool Aberta(QWidget* w) { return w->parentWidget() && w->parentWidget()->isVisible(); }

    // A message box as the user saw it.
    struct Caixa {
        QString titulo;
        QMessageBox::Icon icone;
        QString texto;
    };
    // Runs a command that opens the file dialog, answering it as a user does
    // (the kind "Arquivo texto", then the name `arquivo` in the test folder),
    // and returns the message boxes it then showed, each closed with OK.
    QList<Caixa> ResponderDialogos(const std::function<void()>& comando, const QString& arquivo)
    {
        QList<Caixa> caixas;
        QTimer relogio;
        QObject::connect(&relogio, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<QFileDialog*>(w)) {
                if (auto* tipos = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                    tipos->setCurrentIndex(1);
                    emit tipos->activated(1);
                    emit tipos->textActivated(tipos->currentText());
                }
                d->selectFile(dir.filePath(arquivo));
                static_cast<QDialog*>(d)->accept();
            } else if (auto* m = qobject_cast<QMessageBox*>(w)) {
                caixas << Caixa{m->windowTitle(), m->icon(), m->text()};
                m->done(QMessageBox::Ok);
            }
        });
        relogio.start(5);
        comando();
        relogio.stop();
        return caixas;
    }

    QTemporaryDir dir;
    QString conexao;
    QSqlDatabase bd;
    std::unique_ptr<TfrmPrincipal> principal;
};

}  // namespace

TEST_F(Janelas, StartCreatesThePhotoFolderAndShowsTheList)
{
    EXPECT_TRUE(QDir(dir.filePath("fotos")).exists());
    EXPECT_TRUE(principal->windowTitle().startsWith("Vimbrel"));  // with the maximized child's name
    TfrmInicio* inicio = principal->frmInicio;
    EXPECT_EQ(inicio->TabControl1->count(), 5);
    EXPECT_EQ(inicio->lbTitulo->text(), "Lista de Responsáveis");
    EXPECT_EQ(inicio->StringGrid1->rowCount(), 2);
    EXPECT_TRUE(principal->tbIncluir->isEnabled());
    EXPECT_FALSE(principal->tbZoomMais->isEnabled());
    // Alter and delete on the empty row do nothing.
    inicio->Alterar();
    EXPECT_EQ(inicio->Selecionado(), nullptr);
}

TEST_F(Janelas, ATypingErrorKeepsTheFormOpenAndAGoodSaveListsTheUse)
{
    principal->SelecionarAba(abaPocos);
    principal->frmInicio->Incluir();
    TfrmPoco* f = principal->frmPoco();
    EXPECT_TRUE(Aberta(f));
    EXPECT_FALSE(principal->tbIncluir->isEnabled());
    EXPECT_TRUE(f->ArquivoPagina.endsWith("/fotos/novo.htm"));
    f->edIdentificacao->setText("P-9");
    f->edLatitude->setText("abc");
    EXPECT_THROW(f->Confirmar(), EConvertError);
    EXPECT_TRUE(Aberta(f));
    EXPECT_EQ(f->edIdentificacao->text(), "P-9");
    f->edLatitude->setText("-22,5");
    f->Confirmar();
    EXPECT_FALSE(Aberta(f));
    principal->MostrarInicio();
    principal->frmInicio->CarregarLista();
    EXPECT_EQ(principal->frmInicio->Tabela[1], (QStringList{"1", "P-9", "Não Informado", "-22.5", "NI", ""}));

    // Opening it again shows "NI" and its own page.
    principal->frmInicio->StringGrid1->setCurrentCell(1, 1);
    principal->frmInicio->Alterar();
    EXPECT_EQ(f->edLongitude->text(), "NI");
    EXPECT_EQ(f->ArquivoPagina, dir.filePath("fotos/fotos1.htm"));
}

TEST_F(Janelas, GalleryClickShowsThePictureAndRemoveDropsItsName)
{
    QImage foto(8, 8, QImage::Format_RGB32);
    foto.fill(Qt::red);
    const QString origem = dir.filePath("a\"b&c#.png");
    ASSERT_TRUE(foto.save(origem, "PNG"));
    principal->SelecionarAba(abaOutros);
    principal->frmInicio->Incluir();
    TfrmOutros* f = principal->frmOutros();
    f->AdicionarFotos({origem, origem});
    EXPECT_EQ(f->ListaFotos, (QStringList{"a\"b&c#.png", "a\"b&c#_1.png"}));
    const QString pagina = QString::fromUtf8(LerArquivo(f->ArquivoPagina));
    EXPECT_TRUE(pagina.contains("a%22b&amp;c%23.png")) << pagina.toStdString();

    f->FotoClicada(QUrl::fromLocalFile(dir.filePath("fotos/a\"b&c#.png")));
    EXPECT_EQ(f->FotoSelecionada, dir.filePath("fotos/a\"b&c#.png"));
    EXPECT_FALSE(f->Imagem->isHidden());
    EXPECT_FALSE(f->Imagem->pixmap().isNull());
    f->RemoverFoto();
    EXPECT_EQ(f->ListaFotos, QStringList{"a\"b&c#_1.png"});
    EXPECT_TRUE(QFile::exists(dir.filePath("fotos/a\"b&c#.png")));  // the file stays
}

TEST_F(Janelas, ATextListExportedIsImportedBackIntoItsOwnTab)
{
    TCaptacao c("C-1", "", "Ponte", "-14.5", "-44.5", "0,35");
    ASSERT_TRUE(c.Gravar(bd));
    principal->SelecionarAba(abaCaptacoes);
    const QStringList linha = principal->frmInicio->Tabela[1];
    EXPECT_EQ(principal->frmInicio->ExportarPara(dir.filePath("lista.txt"), 1), "Arquivo exportado com sucesso");
    ASSERT_TRUE(c.Excluir(bd));

    principal->SelecionarAba(abaPocos);  // the file says which list it holds
    EXPECT_EQ(principal->frmInicio->ImportarDe(dir.filePath("lista.txt"), 1),
              "Arquivo importado: 1 registro gravado, 0 já existentes no cadastro. A lista não traz descrição,"
              " vazão nem fotos: a captação gravada ficou sem esses dados.");
    EXPECT_EQ(principal->frmInicio->TabControl1->currentIndex(), int(abaCaptacoes));
    ASSERT_EQ(principal->frmInicio->Tabela.size(), 2);
    EXPECT_EQ(principal->frmInicio->Tabela[1], linha);

    // A text file that is no list says where it could not be read.
    GravarArquivo(dir.filePath("pocos.txt"), "P-1\t-22.5\t-42.5\r\n");
    const QString msg = principal->frmInicio->ImportarDe(dir.filePath("pocos.txt"), 1);
    EXPECT_TRUE(msg.startsWith("Linha 1, coluna 2: ")) << msg.toStdString();
    EXPECT_TRUE(TPoco::ListarTodos(bd).empty());
}

TEST_F(Janelas, AListImportedBackStoresOnlyTheWellsTheRegisterLacks)
{
    for (int filtro : {0, 1}) {  // workbook, text
        SCOPED_TRACE(filtro);
        QSqlQuery(bd).exec("delete from Poco");
        TPoco p1("P-1", "raso", "Rua A", "-14.5", "-44.5", "80", "0,5");
        ASSERT_TRUE(p1.Gravar(bd));
        TPoco p2("P-2", "fundo", "Rua B", "-14.6", "-44.6", "120", "0,8");
        ASSERT_TRUE(p2.Gravar(bd));
        principal->SelecionarAba(abaPocos);
        const QString arquivo = dir.filePath(filtro == 0 ? "pocos.xlsx" : "pocos.txt");
        ASSERT_EQ(principal->frmInicio->ExportarPara(arquivo, filtro), "Arquivo exportado com sucesso");
        ASSERT_TRUE(p2.Excluir(bd));

        // The deleted well comes back as far as the list shows it, and the message says what it lacks.
        EXPECT_EQ(principal->frmInicio->ImportarDe(arquivo, filtro),
                  "Arquivo importado: 1 registro gravado, 1 já existente no cadastro. A lista não traz descrição,"
                  " profundidade, vazão de bombeamento nem fotos: o poço gravado ficou sem esses dados.");
        const TListaObjetos pocos = TPoco::ListarTodos(bd);
        ASSERT_EQ(pocos.size(), 2u);
        EXPECT_EQ(static_cast<const TPoco*>(pocos[0].get())->Identificacao, "P-1");
        EXPECT_EQ(static_cast<const TPoco*>(pocos[1].get())->Identificacao, "P-2");
        EXPECT_DOUBLE_EQ(double(static_cast<const TPoco*>(pocos[0].get())->Profundidade), 80);
        const auto* volta = static_cast<const TPoco*>(pocos[1].get());
        EXPECT_EQ(volta->Endereco, "Rua B");
        EXPECT_EQ(volta->Descricao, "");
        EXPECT_DOUBLE_EQ(double(volta->Profundidade), -1);
        EXPECT_DOUBLE_EQ(double(volta->VazaoBombeamento), -1);
        EXPECT_EQ(principal->frmInicio->Tabela.size(), 3);  // the list shown again, each well once

        // Nothing stored the second time: the counts alone.
        EXPECT_EQ(principal->frmInicio->ImportarDe(arquivo, filtro),
                  "Arquivo importado: 0 registros gravados, 2 já existentes no cadastro.");
    }
}

TEST_F(Janelas, OnlyAFailedExportOrImportIsShownAsAnError)
{
    principal->SelecionarAba(abaPocos);
    GravarArquivo(dir.filePath("pocos.txt"), "P-1\t-22.5\t-42.5\r\n");
    struct Caso {
        const char* nome;
        std::function<QString(TMsgDlgType*)> comando;
        TMsgDlgType tipo;
    };
    TfrmInicio* inicio = principal->frmInicio;
    const Caso casos[] = {
        {"export", [&](TMsgDlgType* t) { return inicio->ExportarPara(dir.filePath("lista.txt"), 1, t); },
         mtInformation},
        {"export refused", [&](TMsgDlgType* t) { return inicio->ExportarPara(dir.filePath("nada/l.txt"), 1, t); },
         mtError},
        {"import of a list", [&](TMsgDlgType* t) { return inicio->ImportarDe(dir.filePath("lista.txt"), 1, t); },
         mtInformation},
        {"import of no list", [&](TMsgDlgType* t) { return inicio->ImportarDe(dir.filePath("pocos.txt"), 1, t); },
         mtError},
        {"import of a missing file",
         [&](TMsgDlgType* t) { return inicio->ImportarDe(dir.filePath("nada.xlsx"), 0, t); }, mtError},
        {"import of the well workbook",
         [&](TMsgDlgType* t) { return inicio->ImportarDe(QString(BASIN_TEST_DATA "/pocos.xls"), 0, t); },
         mtInformation},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TMsgDlgType tipo = mtCustom;
        const QString mensagem = c.comando(&tipo);
        EXPECT_EQ(tipo, c.tipo) << mensagem.toStdString();
    }
}

TEST_F(Janelas, AnImportThatFailsShowsAnErrorBoxAndOneThatWorksAnInformationBox)
{
    principal->SelecionarAba(abaPocos);
    ASSERT_EQ(principal->frmInicio->ExportarPara(dir.filePath("lista.txt"), 1), "Arquivo exportado com sucesso");
    GravarArquivo(dir.filePath("pocos.txt"), "P-1\t-22.5\t-42.5\r\n");
    for (const char* nome : {"pocos.txt", "lista.txt"}) {
        SCOPED_TRACE(nome);
        const QList<Caixa> caixas = ResponderDialogos([&] { principal->frmInicio->Importar(); }, nome);
        ASSERT_EQ(caixas.size(), 1);
        const bool falha = QString(nome) == "pocos.txt";
        EXPECT_EQ(caixas[0].titulo, falha ? "Erro" : "Informação") << caixas[0].texto.toStdString();
        EXPECT_EQ(caixas[0].icone, falha ? QMessageBox::Critical : QMessageBox::Information);
        EXPECT_TRUE(caixas[0].texto.startsWith(falha ? "Linha 1, coluna 2: " : "Arquivo importado: "))
            << caixas[0].texto.toStdString();
    }
}

TEST_F(Janelas, AWorkbookOfWellsIsStoredWholeAsOften)
{
    // Not a list: its wells are stored each time, as the message always said.
    for (int vez = 1; vez <= 2; ++vez)
        EXPECT_EQ(principal->frmInicio->ImportarDe(QString(BASIN_TEST_DATA "/pocos.xls"), 0),
                  "Arquivo importado com sucesso");
    EXPECT_EQ(TPoco::ListarTodos(bd).size(), 4u);
}

TEST_F(Janelas, MapZoomAndDragNeverLeaveAnEmptyDrawing)
{
    TPoco p("P", "", "", "-22.6", "-42.6", "", "");
    ASSERT_TRUE(p.Gravar(bd));
    principal->frmInicio->Visualizar();
    TfrmVisualizacao* v = principal->ObterVisualizacao();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(principal->tbZoomMais->isEnabled());
    EXPECT_FALSE(principal->tbIncluir->isEnabled());
    EXPECT_EQ(v->ListaPocos.Usos.size(), 1);
    EXPECT_EQ(v->ColorBoxPocos->currentData().value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(v->ColorBoxBarragens->currentData().value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(v->ColorBoxCaptacoes->currentData().value<QColor>(), QColor(128, 0, 128));
    EXPECT_EQ(v->ColorBoxPocos->count(), 16);

    const QSize inteira = v->Image1->size();
    v->DiminuirZoom();  // not enlarged: nothing happens
    EXPECT_EQ(v->Image1->size(), inteira);
    v->AumentarZoom();
    EXPECT_EQ(v->Image1->size(), inteira + QSize(20, 20));
    // Dragged far left and up, then zoomed out many times: never below 1 x 1.
    v->Image1MouseDown(QPoint(500, 500));
    v->Image1MouseMove(QPoint(0, 0));
    v->Image1MouseUp();
    for (int i = 0; i < 200; ++i)
        v->DiminuirZoom();
    EXPECT_GE(v->Image1->width(), 1);
    EXPECT_GE(v->Image1->height(), 1);
    v->Image1MouseMove(QPoint(0, 0));
    EXPECT_TRUE(v->edCoordenadas->text().startsWith("Lat.: "));

    v->VisaoInteira();
    v->Image1MouseMove(QPoint(0, 0));
    EXPECT_EQ(v->edCoordenadas->text(), "Lat.: -22.3 | Long.: -43.15");
    principal->MostrarInicio();
    EXPECT_TRUE(principal->tbIncluir->isEnabled());
}

// The register's map is read through the one open: a pipe named there (or
// put there at the open) never holds the program, and a folder or a device
// is named by what it is.
TEST_F(Janelas, AMapThatIsNoPlainFileIsRefusedByWhatItIsWithoutWaiting)
{
    const QString mapa = dir.filePath("mapa_total.bmp");
    const struct {
        const char* caso;
        std::function<void()> preparar;
        const char* motivo;
    } casos[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(mapa).constData(), 0600), 0); },
         "é um pipe nomeado (FIFO), não um arquivo comum"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(mapa)); }, "é uma pasta, não um arquivo comum"},
        {"a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", mapa)); }, "é um dispositivo, não um arquivo comum"},
        {"missing", [] {}, "o arquivo não existe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QFile::remove(mapa);
        QDir().rmdir(mapa);
        c.preparar();
        const auto r = TTrocaNaAbertura::LerAqui(mapa, [&] { TfrmVisualizacao v(principal.get(), mapa); });
        EXPECT_FALSE(r.esperou) << "the map view waited on the pipe";
        EXPECT_EQ(r.mensagem, QStringLiteral("Não foi possível ler o mapa \"%1\": %2").arg(mapa, QString::fromUtf8(c.motivo)));
    }
    QDir().rmdir(mapa);

    // A picture when looked at, a pipe when opened.
    QImage figura(23, 15, QImage::Format_RGB32);
    figura.fill(Qt::green);
    ASSERT_TRUE(figura.save(mapa));
    {
        TTrocaNaAbertura troca(mapa, TTrocaNaAbertura::TPor::Fifo);
        const auto r = TTrocaNaAbertura::LerAqui(mapa, [&] { TfrmVisualizacao v(principal.get(), mapa); });
        EXPECT_EQ(troca.Trocas(), 1);
        EXPECT_FALSE(r.esperou) << "the map view waited on the pipe";
        EXPECT_EQ(r.mensagem, QStringLiteral("Não foi possível ler o mapa \"%1\": é um pipe nomeado (FIFO), não um "
                                             "arquivo comum")
                                  .arg(mapa));
    }
    // And the map read as it is.
    QFile::remove(mapa);
    ASSERT_TRUE(figura.save(mapa));
    TfrmVisualizacao v(principal.get(), mapa);
    EXPECT_EQ(v.Mapa.size(), QSize(23, 15));
}

TEST_F(Janelas, TickingPrevistaMovesTheOpenDam)
{
    TBarragemExistente e("B-1", "", "", "-22.5", "-42.5", "", "", "", "", "");
    ASSERT_TRUE(e.Gravar(bd));
    TBarragemProposta outra("BP-1", "", "", "", "", "", "", "", "", "");
    ASSERT_TRUE(outra.Gravar(bd));
    principal->SelecionarAba(abaBarragens);
    principal->frmInicio->StringGrid1->setCurrentCell(1, 1);  // B-1, existing ones first
    principal->frmInicio->Alterar();
    TfrmBarragem* f = principal->frmBarragem();
    ASSERT_EQ(f->edIdentificacao->text(), "B-1");
    EXPECT_FALSE(f->cbPrevista->isChecked());
    f->cbPrevista->setChecked(true);
    f->Confirmar();
    EXPECT_TRUE(TBarragemExistente::ListarTodos(bd).empty());
    const TListaObjetos propostas = TBarragemProposta::ListarTodos(bd);
    ASSERT_EQ(propostas.size(), 2u);
    EXPECT_EQ(static_cast<const TUso*>(propostas[0].get())->Identificacao, "B-1");
    EXPECT_EQ(static_cast<const TUso*>(propostas[1].get())->Identificacao, "BP-1");
}

TEST_F(Janelas, OnASmallWindowTheFormButtonsCanBeScrolledTo)
{
    principal->resize(640, 420);
    auto alcancavel = [this](QWidget* botao) {
        QApplication::processEvents();
        // The form keeps the room its fields need (nothing drawn over another)...
        QWidget* forma = botao->parentWidget();
        while (forma && !qobject_cast<QMdiSubWindow*>(forma->parentWidget()))
            forma = forma->parentWidget();
        if (!forma || forma->width() < forma->minimumSizeHint().width()
            || forma->height() < forma->minimumSizeHint().height())
            return false;
        // ... and the button lies where the area can scroll to.
        QMdiArea* mdi = principal->Mdi;
        const QRect r(botao->mapTo(mdi->viewport(), QPoint(0, 0)), botao->size());
        const int maisX = mdi->horizontalScrollBar()->isVisible() ? mdi->horizontalScrollBar()->maximum() : 0;
        const int maisY = mdi->verticalScrollBar()->isVisible() ? mdi->verticalScrollBar()->maximum() : 0;
        return r.right() < mdi->viewport()->width() + maisX && r.bottom() < mdi->viewport()->height() + maisY;
    };
    principal->SelecionarAba(abaBarragens);
    principal->frmInicio->Incluir();
    EXPECT_TRUE(alcancavel(principal->frmBarragem()->BitBtnOk));
    EXPECT_TRUE(alcancavel(principal->frmBarragem()->BitBtnCancelar));
    principal->frmBarragem()->BitBtnCancelarClick();
    principal->frmInicio->Visualizar();
    ASSERT_NE(principal->ObterVisualizacao(), nullptr);
    EXPECT_TRUE(alcancavel(principal->ObterVisualizacao()->btFechar));
}

// The import dialog names the workbooks it reads for what they are (an .ods
// is no Excel file), then the text lists.
TEST_F(Janelas, TheImportDialogListsTheWorkbookFormatsHonestly)
{
    EXPECT_EQ(FiltrosDoDialogo([&] { principal->frmInicio->Importar(); }),
              (QStringList{"Planilhas (*.xls *.xlsx *.ods)", "Arquivo texto (*.txt)"}));
}

TEST_F(Janelas, ExportingAsTextWithoutExtensionWritesATxtFile)
{
    principal->SelecionarAba(abaPocos);
    // As a user does: the kind "Arquivo texto", then a bare name.
    QStringList mensagens, titulos;
    for (const Caixa& c : ResponderDialogos([&] { principal->frmInicio->Exportar(); }, "lista")) {
        mensagens << c.texto;
        titulos << c.titulo;
    }
    EXPECT_EQ(mensagens, QStringList{"Arquivo exportado com sucesso"});
    EXPECT_EQ(titulos, QStringList{"Informação"});  // the export's message is an information box
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("lista.xlsx")));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("lista.txt")));
    EXPECT_TRUE(LerArquivo(dir.filePath("lista.txt")).startsWith("\tLista de Po\xe7os\t"));
}

TEST_F(Janelas, TheStatusPanelStillSaysReadyAfterAMenuHint)
{
    QStatusTipEvent dica(QStringLiteral("Incluir"));
    QApplication::sendEvent(principal.get(), &dica);
    QStatusTipEvent semDica{QString()};  // the pointer leaves the menu
    QApplication::sendEvent(principal.get(), &semDica);
    QStringList visiveis;
    for (QLabel* l : principal->statusBar()->findChildren<QLabel*>())
        if (l->isVisible())
            visiveis << l->text();
    visiveis << principal->statusBar()->currentMessage();
    EXPECT_TRUE(visiveis.contains("Pronto")) << visiveis.join('|').toStdString();
}

TEST_F(Janelas, AFailedDamMoveKeepsTheDamWhereItWasAndTheNextSaveMovesItOnce)
{
    struct Caso {
        const char* falha;  // a trigger that makes one step of the move fail
    };
    const Caso casos[] = {
        {"CREATE TRIGGER falha BEFORE INSERT ON BarragemProposta BEGIN SELECT RAISE(IGNORE); END"},
        {"CREATE TRIGGER falha BEFORE INSERT ON BarragemProposta BEGIN SELECT RAISE(ABORT, 'recusada'); END"},
        {"CREATE TRIGGER falha BEFORE DELETE ON BarragemExistente BEGIN SELECT RAISE(IGNORE); END"},
    };
    auto contar = [this](const QString& sql) {
        QSqlQuery q(bd);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.falha);
        for (const char* t : {"BarragemExistente", "BarragemProposta", "foto"})
            ASSERT_TRUE(QSqlQuery(bd).exec(QString("delete from ") + t));
        TBarragemExistente e("B-1", "", "", "-14.5", "-44.5", "", "", "", "", "");
        e.IncluirFoto("b.jpg");
        ASSERT_TRUE(e.Gravar(bd));
        principal->SelecionarAba(abaBarragens);
        principal->frmInicio->StringGrid1->setCurrentCell(1, 1);
        principal->frmInicio->Alterar();
        TfrmBarragem* f = principal->frmBarragem();
        ASSERT_EQ(f->edIdentificacao->text(), "B-1");
        f->cbPrevista->setChecked(true);

        ASSERT_TRUE(QSqlQuery(bd).exec(c.falha));
        EXPECT_THROW(f->Confirmar(), Exception);  // said, not passed over
        EXPECT_TRUE(Aberta(f));
        EXPECT_EQ(f->CodigoAtual, e.Codigo);
        EXPECT_EQ(f->TabelaAnterior, "BarragemExistente");
        EXPECT_EQ(contar("select count(*) from BarragemExistente where Codigo=" + QString::number(e.Codigo)), 1);
        EXPECT_EQ(contar("select count(*) from BarragemProposta"), 0);
        EXPECT_EQ(contar("select count(*) from foto"), 1);

        EXPECT_TRUE(QSqlQuery(bd).exec("DROP TRIGGER falha"));
        f->Confirmar();
        EXPECT_FALSE(Aberta(f));
        EXPECT_EQ(contar("select count(*) from BarragemExistente"), 0);
        const TListaObjetos propostas = TBarragemProposta::ListarTodos(bd);
        EXPECT_EQ(propostas.size(), 1u);
        if (!propostas.empty())
            EXPECT_EQ(static_cast<const TUso*>(propostas[0].get())->Fotos, QStringList{"b.jpg"});
        EXPECT_EQ(contar("select count(*) from foto"), 1);
        QSqlQuery(bd).exec("DROP TRIGGER IF EXISTS falha");
        principal->MostrarInicio();
    }
}

TEST_F(Janelas, OnA1024x768ScreenEveryWindowAndCommandIsOnScreen)
{
    // The desktop takes a title bar and a panel of the screen.
    const QSize tela(1024, 768 - 60);
    EXPECT_LE(principal->minimumSizeHint().width(), tela.width());
    EXPECT_LE(principal->minimumSizeHint().height(), tela.height());
    EXPECT_LE(principal->minimumSize().width(), tela.width());
    EXPECT_LE(principal->minimumSize().height(), tela.height());
    principal->resize(tela);
    QApplication::processEvents();
    for (QAction* a : {principal->tbIncluir, principal->tbAlterar, principal->tbExcluir, principal->tbExportar,
                       principal->tbImportar, principal->tbVisualizar, principal->tbUsuarios, principal->tbZoomMais,
                       principal->tbZoomMenos, principal->tbZoomArea}) {
        bool visivel = false;
        for (QObject* w : a->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(w))
                visivel = visivel || (b->isVisible() && b->parentWidget() && b->parentWidget()->isVisible()
                                      && b->geometry().right() < b->parentWidget()->width());
        EXPECT_TRUE(visivel) << a->text().toStdString();
    }

    // Each window shown in the work area fits it whole, its buttons in sight.
    auto cabe = [this](QWidget* forma, const QList<QWidget*>& botoes) {
        QApplication::processEvents();
        QMdiArea* mdi = principal->Mdi;
        auto* sub = qobject_cast<QMdiSubWindow*>(forma->parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_LE(sub->minimumSize().width(), mdi->viewport()->width()) << forma->windowTitle().toStdString();
        EXPECT_LE(sub->minimumSize().height(), mdi->viewport()->height()) << forma->windowTitle().toStdString();
        for (QWidget* b : botoes) {
            const QRect r(b->mapTo(mdi->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(mdi->viewport()->rect().contains(r))
                << forma->windowTitle().toStdString() << " " << b->objectName().toStdString();
        }
    };
    const int abas[] = {abaResponsaveis, abaPocos, abaBarragens, abaCaptacoes, abaOutros};
    for (int aba : abas) {
        SCOPED_TRACE(aba);
        principal->SelecionarAba(aba);
        principal->frmInicio->Incluir();
        TfrmPadrao* forma = nullptr;
        switch (aba) {
        case abaResponsaveis: forma = principal->frmResponsavel(); break;
        case abaPocos: forma = principal->frmPoco(); break;
        case abaBarragens: forma = principal->frmBarragem(); break;
        case abaCaptacoes: forma = principal->frmCaptacao(); break;
        default: forma = principal->frmOutros(); break;
        }
        if (auto* uso = dynamic_cast<TfrmUso*>(forma))
            uso->Imagem->show();  // a photo clicked: the picture beside the gallery
        cabe(forma, {forma->BitBtnOk, forma->BitBtnCancelar});
        forma->BitBtnCancelarClick();
    }
    principal->frmInicio->Visualizar();
    ASSERT_NE(principal->ObterVisualizacao(), nullptr);
    cabe(principal->ObterVisualizacao(), {principal->ObterVisualizacao()->btFechar});
    TfrmUsuarios usuarios(principal.get());
    EXPECT_LE(usuarios.sizeHint().width(), tela.width());
    EXPECT_LE(usuarios.sizeHint().height(), tela.height());
}
