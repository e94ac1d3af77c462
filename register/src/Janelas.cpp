// The list screen, the map view and the main window.
#include "vimbrel/Formularios.h"

#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Imagem.h"
#include "merrowin/Planilha.h"
#include "merrowin/Texto.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cerrno>

namespace {

void MostrarErro(const QString& texto) { MessageDlg(texto, mtError, {mbOK}, 0); }

// The position of each kind is the index the export code uses: Excel first becomes 0, and the text
// kind, told apart by its "Arquivo texto" prefix, becomes 1.
const QString kFiltroExportar = QStringLiteral("Arquivo do Excel (*.xlsx);;Arquivo texto (*.txt)");
// Any entry not starting with "Arquivo texto" maps to 0 and goes to the spreadsheet reader; only
// the text entry maps to 1.
const QString kFiltroImportar = FiltroPlanilhas() + QStringLiteral(";;Arquivo texto (*.txt)");

}  // namespace

// ---------------------------------------------------------------- TfrmInicio

TfrmInicio::TfrmInicio(TfrmPrincipal* principal) : QWidget(principal), m_principal(principal)
{
    hide();  // shown in its MDI window
    setWindowTitle(QStringLiteral("Início"));
    auto* v = new QVBoxLayout(this);
    // Tab positions follow the same names and order as the Projeto menu built in TfrmPrincipal,
    // whose entries pass their position to SelecionarAba. They are also compared with
    // abaResponsaveis and the other constants when choosing widths and forms.
    TabControl1 = new QTabBar;
    for (const char* aba : {"Responsáveis", "Poços", "Barragens", "Captações", "Outros"})
        TabControl1->addTab(QString::fromUtf8(aba));
    v->addWidget(TabControl1);
    lbTitulo = new QLabel;
    QFont f = lbTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    lbTitulo->setFont(f);
    v->addWidget(lbTitulo);
    StringGrid1 = new QTableWidget;
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setWordWrap(false);
    // Row 0 of Tabela is itself the header row, drawn in the grid by MostrarTabela, so the
    // built-in header stays hidden.
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    v->addWidget(StringGrid1, 1);
    // Connected after the tabs are added, so building the bar triggers no load; the first load
    // comes from showEvent.
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { CarregarLista(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Alterar(); });
}

// Every time the window is shown, the commands are enabled again and the list reloaded, so the
// grid reflects the database whenever it comes back.
void TfrmInicio::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Atualizar();
}

void TfrmInicio::Atualizar()
{
    m_principal->HabilitarCadastro(true);
    CarregarLista();
}

void TfrmInicio::CarregarLista()
{
    m_principal->Status(QStringLiteral("Carregando..."));
    m_principal->HabilitarCadastro(true);
    // The row is remembered before the reload and reselected only if it is a data row (above 0)
    // that still exists. Row 3 with a reloaded table of 3 rows (header plus two) is dropped, since
    // 3 is not below 3.
    const int linha = StringGrid1->currentRow();
    const int aba = TabControl1->currentIndex();
    lbTitulo->setText(TituloDaAba(aba));
    try {
        // Selecionado reads data row r from Lista[r - 1], so Lista must hold one object per data
        // row of Tabela, in the same order.
        Tabela = CarregarTabela(aba, m_principal->ADOConnection1, Lista);
    } catch (const Exception& e) {
        // On failure the grid shows a "#" header and one empty row, and Lista is emptied so
        // Selecionado returns null. The status is reset before the modal error, so "Carregando..."
        // does not stay up while it is open.
        Tabela = {QStringList{QStringLiteral("#")}, QStringList{QString()}};
        Lista.clear();
        MostrarTabela();
        m_principal->Status(QStringLiteral("Pronto"));
        MostrarErro(e.Mensagem());
        return;
    }
    MostrarTabela();
    if (linha > 0 && linha < StringGrid1->rowCount())
        StringGrid1->selectRow(linha);
    m_principal->Status(QStringLiteral("Pronto"));
}

void TfrmInicio::MostrarTabela()
{
    // Rows may differ in length; the widest sets the column count, and missing cells simply get no
    // item.
    int colunas = 0;
    for (const QStringList& l : Tabela)
        colunas = std::max(colunas, int(l.size()));
    StringGrid1->clear();
    StringGrid1->setRowCount(int(Tabela.size()));
    StringGrid1->setColumnCount(colunas);
    for (int r = 0; r < Tabela.size(); ++r)
        for (int c = 0; c < Tabela[r].size(); ++c) {
            auto* item = new QTableWidgetItem(Tabela[r][c]);
            // The header row takes the button colour and only ItemIsEnabled, so it cannot be
            // selected like a data row.
            if (r == 0) {
                item->setBackground(palette().button());
                item->setFlags(Qt::ItemIsEnabled);
            }
            StringGrid1->setItem(r, c, item);
        }
    // Six fixed widths for the first columns, one set for the Responsáveis tab and one for all
    // other tabs; columns beyond the sixth keep the default width.
    const bool responsaveis = TabControl1->currentIndex() == abaResponsaveis;
    const QList<int> larguras = responsaveis ? QList<int>{30, 110, 300, 100, 100, 400}
                                             : QList<int>{30, 300, 300, 80, 80, 400};
    for (int c = 0; c < colunas && c < larguras.size(); ++c)
        StringGrid1->setColumnWidth(c, larguras[c]);
}

// Row 0 is the header, so row r maps to Lista[r - 1]. No selection (-1), the header, or a row past
// the end of Lista gives null. The object stays owned by Lista, so the pointer must not be kept
// across anything that clears or refills it.
const TObjeto* TfrmInicio::Selecionado() const
{
    const int r = StringGrid1->currentRow();
    if (r < 1 || size_t(r - 1) >= Lista.size())
        return nullptr;
    return Lista[size_t(r - 1)].get();
}

// A null objeto asks the form for a new record; otherwise the chosen one is passed. Any tab not
// matched to the first four goes to the Outros form, and each form is created by the main window
// on first use.
void TfrmInicio::AbrirFormulario(const TObjeto* objeto)
{
    try {
        switch (TabControl1->currentIndex()) {
        case abaResponsaveis: m_principal->frmResponsavel()->Preparar(objeto); break;
        case abaPocos: m_principal->frmPoco()->Preparar(objeto); break;
        case abaBarragens: m_principal->frmBarragem()->Preparar(objeto); break;
        case abaCaptacoes: m_principal->frmCaptacao()->Preparar(objeto); break;
        default: m_principal->frmOutros()->Preparar(objeto); break;
        }
    } catch (const Exception& e) {
        MostrarErro(e.Mensagem());
    }
}

void TfrmInicio::Incluir()
{
    // List commands are disabled before the form opens, so Incluir, Excluir and the rest cannot
    // act on the list behind it.
    m_principal->HabilitarCadastro(false);
    AbrirFormulario(nullptr);
}

void TfrmInicio::Alterar()
{
    const TObjeto* o = Selecionado();
    if (!o)
        return;
    m_principal->HabilitarCadastro(false);
    AbrirFormulario(o);
}

void TfrmInicio::ExcluirSelecionado()
{
    // Excluir is non-const while Selecionado hands out a const pointer; the object belongs to this
    // window's Lista.
    TObjeto* o = const_cast<TObjeto*>(Selecionado());
    if (!o)
        return;
    if (MessageDlg(QStringLiteral("Deseja apagar o item selecionado?"), mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    try {
        o->Excluir(m_principal->ADOConnection1);
    } catch (const Exception& e) {
        MostrarErro(e.Mensagem());
    }
    // The list reloads whether or not the delete succeeded, so the grid matches the database
    // afterwards; the reload also replaces the object just used.
    CarregarLista();
}

void TfrmInicio::Visualizar()
{
    // ObterVisualizacao returns null after showing its own error when the map cannot be read, and
    // then nothing changes here.
    if (TfrmVisualizacao* v = m_principal->ObterVisualizacao()) {
        m_principal->HabilitarZoom(true);
        v->Mostrar();
    }
}

// filtro 0 writes Excel and any other value writes text; the whole Tabela, header row included, is
// written under the tab's title. tipo may be null, and it becomes mtError only when the export
// throws.
QString TfrmInicio::ExportarPara(const QString& arquivo, int filtro, TMsgDlgType* tipo)
{
    const QString titulo = TituloDaAba(TabControl1->currentIndex());
    TExportar exportar(this);
    if (tipo)
        *tipo = mtInformation;  // the export's own two messages
    try {
        const bool ok = filtro == 0 ? exportar.ExportarExcel(arquivo, titulo, Tabela)
                                    : exportar.ExportarTexto(arquivo, titulo, Tabela);
        if (ok)
            return QStringLiteral("Arquivo exportado com sucesso");
    } catch (const Exception& e) {
        if (tipo)
            *tipo = mtError;
        return e.Mensagem();
    }
    return QStringLiteral("Ocorreu um erro ao tentar exportar para o arquivo ") + arquivo;
}

// The import writes through the database connection and may rewrite Tabela. The returned text is
// the exception's message if one was thrown, then the summary from MensagemImportacao on success,
// else a generic failure naming the file.
QString TfrmInicio::ImportarDe(const QString& arquivo, int filtro, TMsgDlgType* tipo)
{
    const QString titulo = TituloDaAba(TabControl1->currentIndex());
    TExportar exportar(this);
    bool ok = false;
    QString erro;
    TResultadoImportacao resultado;  // its tab is set when the file was a list
    try {
        ok = filtro == 0 ? exportar.ImportarExcel(arquivo, titulo, Tabela, m_principal->ADOConnection1, &resultado)
                         : exportar.ImportarTexto(arquivo, titulo, Tabela, m_principal->ADOConnection1, &resultado);
    } catch (const Exception& e) {
        erro = e.Mensagem();
    }
    // Selecting the tab reloads the list from the database (explicitly when it is already
    // current), whereas MostrarTabela only redraws Tabela as the import left it.
    if (ok && resultado.Aba >= 0)
        m_principal->SelecionarAba(resultado.Aba);  // a list comes back in its own tab
    else
        MostrarTabela();  // the wells read, up to any failure
    if (tipo)
        *tipo = ok && erro.isEmpty() ? mtInformation : mtError;
    if (!erro.isEmpty())
        return erro;
    return ok ? MensagemImportacao(resultado)
              : QStringLiteral("Ocorreu um erro ao tentar importar o arquivo ") + arquivo;
}

void TfrmInicio::Exportar()
{
    QFileDialog d(this, QStringLiteral("Exportar"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilter(kFiltroExportar);
    d.setDefaultSuffix(QStringLiteral("xlsx"));
    // A name typed without extension takes the one of the chosen kind.
    connect(&d, &QFileDialog::filterSelected, &d, [&d](const QString& filtro) {
        d.setDefaultSuffix(filtro.startsWith(QStringLiteral("Arquivo texto")) ? QStringLiteral("txt")
                                                                                : QStringLiteral("xlsx"));
    });
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    // The kind comes from the filter chosen, not the name typed, so "dados.xlsx" saved under the
    // text filter is written as text.
    const int filtro = d.selectedNameFilter().startsWith(QStringLiteral("Arquivo texto")) ? 1 : 0;
    TMsgDlgType tipo = mtInformation;
    const QString mensagem = ExportarPara(d.selectedFiles().first(), filtro, &tipo);
    MessageDlg(mensagem, tipo, {mbOK}, 0);
}

void TfrmInicio::Importar()
{
    QFileDialog d(this, QStringLiteral("Importar"));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilter(kFiltroImportar);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    // As in Exportar, the chosen filter, not the file's extension or content, picks the reader.
    const int filtro = d.selectedNameFilter().startsWith(QStringLiteral("Arquivo texto")) ? 1 : 0;
    TMsgDlgType tipo = mtInformation;
    const QString mensagem = ImportarDe(d.selectedFiles().first(), filtro, &tipo);
    MessageDlg(mensagem, tipo, {mbOK}, 0);
}

// ---------------------------------------------------------- TfrmVisualizacao

void TImagemMapa::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Desenho is drawn unscaled at the origin; DesenharMapa renders it at the widget's current
    // size beforehand.
    p.drawImage(0, 0, Desenho);
}

// Positions are in this widget's own coordinates, which shift with it while it is dragged or
// zoomed.
void TImagemMapa::mousePressEvent(QMouseEvent* e) { emit Pressionado(e->position().toPoint()); }
void TImagemMapa::mouseMoveEvent(QMouseEvent* e) { emit Movido(e->position().toPoint()); }
void TImagemMapa::mouseReleaseEvent(QMouseEvent*) { emit Solto(); }

// Each item carries its QColor as data, which the view reads back for the marker colour. An
// initial colour not in the table makes findData return -1 and leaves the box with no selection.
QComboBox* TfrmVisualizacao::CriarCaixaCores(const QColor& inicial)
{
    static const struct {
        const char* nome;
        QRgb cor;
    } cores[] = {{"Black", qRgb(0, 0, 0)},         {"Maroon", qRgb(128, 0, 0)},  {"Green", qRgb(0, 128, 0)},
                 {"Olive", qRgb(128, 128, 0)},     {"Navy", qRgb(0, 0, 128)},    {"Purple", qRgb(128, 0, 128)},
                 {"Teal", qRgb(0, 128, 128)},      {"Gray", qRgb(128, 128, 128)}, {"Silver", qRgb(192, 192, 192)},
                 {"Red", qRgb(255, 0, 0)},         {"Lime", qRgb(0, 255, 0)},    {"Yellow", qRgb(255, 255, 0)},
                 {"Blue", qRgb(0, 0, 255)},        {"Fuchsia", qRgb(255, 0, 255)}, {"Aqua", qRgb(0, 255, 255)},
                 {"White", qRgb(255, 255, 255)}};
    auto* caixa = new QComboBox;
    for (const auto& c : cores) {
        QPixmap amostra(12, 12);
        amostra.fill(QColor(c.cor));
        caixa->addItem(QIcon(amostra), QString::fromLatin1(c.nome), QColor(c.cor));
    }
    // Set before any signal is connected, so creating the boxes triggers no redraw.
    caixa->setCurrentIndex(caixa->findData(inicial));
    return caixa;
}

TfrmVisualizacao::TfrmVisualizacao(TfrmPrincipal* principal, const QString& arquivoMapa)
    : QWidget(principal), m_principal(principal)
{
    // Read through the one open: a pipe, a folder or a device named there
    // (or put there at the open) is refused by what it is, never waited on.
    auto recusar = [&arquivoMapa](const QString& motivo) {
        // The constructor throws instead of returning a half-built view; ObterVisualizacao catches
        // it and keeps no instance.
        return EInOutError(QStringLiteral("Não foi possível ler o mapa \"%1\": %2").arg(arquivoMapa, motivo));
    };
    TImagemLida lida;
    try {
        lida = LerImagemArquivo(arquivoMapa);
    } catch (const EArquivoRecusado& e) {
        // A failed open with ENOENT or ENOTDIR is reported as a missing file; every other refusal
        // carries its own reason.
        if (e.Tipo() == EArquivoRecusado::TTipo::NaoAbriu && (e.Erro() == ENOENT || e.Erro() == ENOTDIR))
            throw recusar(QStringLiteral("o arquivo não existe"));
        throw recusar(e.Motivo());
    }
    Mapa = lida.Imagem;
    if (Mapa.isNull())
        throw recusar(lida.Erro);
    // Needs the map's width and height, so it must follow the read; ArquivoMundo finds the world
    // file from the map's path.
    Georreferencia = LerGeorreferencia(ArquivoMundo(arquivoMapa), Mapa.width(), Mapa.height());
    hide();  // shown in its MDI window
    setWindowTitle(QStringLiteral("Visualização"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    Area = new QWidget;
    Area->setMinimumSize(100, 100);
    v->addWidget(Area, 1);
    // Image1 is a child of Area but in no layout: zoom and drag set its geometry directly, so it
    // can be larger than Area or offset from it, and Area clips it.
    Image1 = new TImagemMapa(Area);
    Image1->setCursor(Qt::PointingHandCursor);
    // With tracking on, move events arrive without a button held, so the coordinate read-out
    // follows the pointer.
    Image1->setMouseTracking(true);

    auto* painel = new QWidget;
    auto* h = new QHBoxLayout(painel);
    h->addWidget(new QLabel(QStringLiteral("Coordenadas: ")));
    edCoordenadas = new QLineEdit;
    edCoordenadas->setReadOnly(true);
    edCoordenadas->setMinimumWidth(220);
    h->addWidget(edCoordenadas);
    h->addWidget(new QLabel(QStringLiteral("Poços:")));
    h->addWidget(ColorBoxPocos = CriarCaixaCores(QColor(255, 0, 0)));
    h->addWidget(new QLabel(QStringLiteral("Barragens:")));
    h->addWidget(ColorBoxBarragens = CriarCaixaCores(QColor(0, 0, 255)));
    h->addWidget(new QLabel(QStringLiteral("Captações:")));
    h->addWidget(ColorBoxCaptacoes = CriarCaixaCores(QColor(128, 0, 128)));
    h->addStretch();
    btFechar = new QPushButton(QStringLiteral("Fechar"));
    h->addWidget(btFechar);
    v->addWidget(painel);

    // Must match the initial colours of the three boxes, which only push their colours when the
    // selection changes.
    ListaPocos.CorMarcador = QColor(255, 0, 0);
    ListaBarragens.CorMarcador = QColor(0, 0, 255);
    ListaCaptacoes.CorMarcador = QColor(128, 0, 128);
    for (QComboBox* c : {ColorBoxPocos, ColorBoxBarragens, ColorBoxCaptacoes})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            ListaPocos.CorMarcador = ColorBoxPocos->currentData().value<QColor>();
            ListaBarragens.CorMarcador = ColorBoxBarragens->currentData().value<QColor>();
            ListaCaptacoes.CorMarcador = ColorBoxCaptacoes->currentData().value<QColor>();
            DesenharMapa();
        });
    connect(Image1, &TImagemMapa::Pressionado, this, &TfrmVisualizacao::Image1MouseDown);
    connect(Image1, &TImagemMapa::Movido, this, &TfrmVisualizacao::Image1MouseMove);
    connect(Image1, &TImagemMapa::Solto, this, &TfrmVisualizacao::Image1MouseUp);
    // Fechar brings the list forward instead of closing; the sub-window is kept.
    connect(btFechar, &QPushButton::clicked, this, [this] { m_principal->MostrarInicio(); });
}

void TfrmVisualizacao::Mostrar()
{
    // The owner list receives the new objects before the pointers in Usos are taken from it, so
    // those pointers always point into the current owner; replacing one without the other would
    // leave them dangling.
    auto usos = [](TListaObjetos& dono, TUsoList& lista, TListaObjetos novos) {
        dono = std::move(novos);
        lista.Usos.clear();
        for (const auto& o : dono)
            lista.Usos << static_cast<const TUso*>(o.get());
    };
    // If a later listing throws, the earlier lists are already replaced and the later ones keep
    // their previous contents, each still matched to its own pointers; the window opens anyway.
    try {
        QSqlDatabase& bd = m_principal->ADOConnection1;
        usos(Pocos, ListaPocos, TPoco::ListarTodos(bd));
        // Only existing dams are listed here, not proposed ones.
        usos(Barragens, ListaBarragens, TBarragemExistente::ListarTodos(bd));
        usos(Captacoes, ListaCaptacoes, TCaptacao::ListarTodos(bd));
    } catch (const Exception& e) {
        MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
    }
    // Shown before VisaoInteira so that Area has its laid-out size when it is read for the fit.
    m_principal->MostrarFilha(this);
    VisaoInteira();
}

void TfrmVisualizacao::DesenharMapa()
{
    // The whole map is rendered at Image1's size, so zooming works by resizing Image1 and
    // rendering again.
    Image1->Desenho = ::DesenharMapa(Mapa, Image1->width(), Image1->height(),
                                     {&ListaPocos, &ListaBarragens, &ListaCaptacoes}, Georreferencia);
    Image1->update();
}

void TfrmVisualizacao::VisaoInteira()
{
    // The fit places Image1 exactly over Area, never smaller than one pixel in either direction.
    Image1->setGeometry(0, 0, std::max(1, Area->width()), std::max(1, Area->height()));
    DesenharMapa();
}

void TfrmVisualizacao::AumentarZoom()
{
    const QRect g = Image1->geometry();
    // Grows 20 pixels each way and moves 10 up and left, keeping the centre: 400x300 at (0,0)
    // becomes 420x320 at (-10,-10).
    Image1->setGeometry(g.x() - 10, g.y() - 10, g.width() + 20, g.height() + 20);
    DesenharMapa();
}

void TfrmVisualizacao::DiminuirZoom()
{
    const QRect g = Image1->geometry();
    // Shrinking is allowed only while Image1 starts left of or above Area. After the example
    // above, one Zoom - returns to 400x300 at (0,0), and the next does nothing.
    if (g.x() >= 0 && g.y() >= 0)
        return;
    // Never below one pixel: the read-out divides by the size.
    Image1->setGeometry(g.x() + 10, g.y() + 10, std::max(1, g.width() - 20), std::max(1, g.height() - 20));
    DesenharMapa();
}

void TfrmVisualizacao::Image1MouseDown(QPoint p)
{
    m_arrastando = true;
    // Kept in Area coordinates because Image1 itself moves during the drag, which would shift its
    // own coordinates under the pointer.
    m_ultima = Image1->mapTo(Area, p);
}

void TfrmVisualizacao::Image1MouseMove(QPoint p)
{
    // The read-out is computed from the position inside Image1 and its current size, so it follows
    // the zoomed and dragged image.
    edCoordenadas->setText(TextoCoordenadas(p.x(), p.y(), Image1->width(), Image1->height(), Georreferencia));
    if (m_arrastando) {
        const QPoint agora = Image1->mapTo(Area, p);
        // Pressed at (50,50) in Area and now at (60,45): Image1 moves 10 right and 5 up.
        Image1->move(Image1->pos() + (agora - m_ultima));
        m_ultima = agora;
    }
}

void TfrmVisualizacao::Image1MouseUp() { m_arrastando = false; }

void TfrmVisualizacao::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Redraws at Image1's current size; Image1's geometry is not changed here, so a resize does
    // not refit the map.
    DesenharMapa();
}

// ------------------------------------------------------------- TfrmPrincipal

TfrmPrincipal::TfrmPrincipal(const QString& pastaBase, QSqlDatabase bd) : PastaBase(pastaBase), ADOConnection1(bd)
{
    setWindowTitle(QStringLiteral("Vimbrel"));
    // The photos folder under the base folder exists from start-up; mkpath also succeeds when it
    // is already there.
    QDir().mkpath(PastaBase + QStringLiteral("/fotos"));
    Mdi = new QMdiArea;
    // A form larger than the window (a small screen) scrolls instead of
    // hiding its buttons beyond the edge.
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(Mdi);

    // Each action is parented to this window and connected with it as context, so it goes away
    // with the window.
    auto acao = [this](const QString& texto, auto slot) {
        auto* a = new QAction(texto, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* projeto = menuBar()->addMenu(QStringLiteral("Projeto"));
    const char* abas[] = {"Responsáveis", "Poços", "Barragens", "Captações", "Outros"};
    // Index i equals the tab position in TfrmInicio, which lists the same names in the same order.
    for (int i = 0; i < 5; ++i)
        projeto->addAction(acao(QString::fromUtf8(abas[i]), [this, i] { SelecionarAba(i); }));
    projeto->addSeparator();
    projeto->addAction(acao(QStringLiteral("Sair"), [this] { close(); }));

    // These forward to frmInicio, which is created only at the end of this constructor; they
    // dereference it when triggered, not now.
    tbIncluir = acao(QStringLiteral("Incluir"), [this] { frmInicio->Incluir(); });
    tbAlterar = acao(QStringLiteral("Alterar"), [this] { frmInicio->Alterar(); });
    tbExcluir = acao(QStringLiteral("Excluir"), [this] { frmInicio->ExcluirSelecionado(); });
    tbExportar = acao(QStringLiteral("Exportar"), [this] { frmInicio->Exportar(); });
    tbImportar = acao(QStringLiteral("Importar"), [this] { frmInicio->Importar(); });
    tbVisualizar = acao(QStringLiteral("Visualizar"), [this] { frmInicio->Visualizar(); });
    tbUsuarios = acao(QStringLiteral("Usuários"), [this] {
        TfrmUsuarios u(this);
        u.exec();
    });
    // Zoom commands do nothing until the map view exists.
    auto zoom = [this](void (TfrmVisualizacao::*f)()) {
        if (m_visualizacao)
            (m_visualizacao->*f)();
    };
    tbZoomMais = acao(QStringLiteral("Zoom +"), [zoom] { zoom(&TfrmVisualizacao::AumentarZoom); });
    tbZoomMenos = acao(QStringLiteral("Zoom -"), [zoom] { zoom(&TfrmVisualizacao::DiminuirZoom); });
    tbZoomArea = acao(QStringLiteral("Visão inteira"), [zoom] { zoom(&TfrmVisualizacao::VisaoInteira); });

    mnCadastro = menuBar()->addMenu(QStringLiteral("Cadastro"));
    mnCadastro->addAction(tbIncluir);
    mnCadastro->addAction(tbAlterar);
    mnCadastro->addAction(tbExcluir);
    // Importar is on the toolbar but not in this menu.
    mnCadastro->addAction(tbExportar);
    QMenu* opcoes = menuBar()->addMenu(QStringLiteral("Opções"));
    opcoes->addAction(tbVisualizar);
    opcoes->addAction(tbUsuarios);

    QToolBar* barra = addToolBar(QStringLiteral("Ferramentas"));
    barra->setMovable(false);
    for (QAction* a : {tbIncluir, tbAlterar, tbExcluir, tbExportar, tbImportar, tbVisualizar, tbUsuarios})
        barra->addAction(a);
    barra->addSeparator();
    for (QAction* a : {tbZoomMais, tbZoomMenos, tbZoomArea})
        barra->addAction(a);
    // A label, not a passing message: the hints of menus and buttons
    // cover it only while the pointer is on them.
    m_status = new QLabel(QStringLiteral("Pronto"));
    statusBar()->addWidget(m_status, 1);

    // Sets which commands are available by the child brought forward; a null window (none active)
    // or any other widget changes nothing.
    connect(Mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w && frmInicio && w->widget() == frmInicio)
            frmInicio->Atualizar();
        else if (w && m_visualizacao && w->widget() == m_visualizacao)
            HabilitarZoom(true);
        else if (w && qobject_cast<TfrmPadrao*>(w->widget()))
            HabilitarCadastro(false);  // an edit form in front: no list commands
    });

    // Created hidden, with the list commands enabled; it appears when MostrarInicio or
    // SelecionarAba puts it in a sub-window.
    frmInicio = new TfrmInicio(this);
    HabilitarCadastro(true);
}

TfrmPrincipal::~TfrmPrincipal() = default;

void TfrmPrincipal::Status(const QString& texto) { m_status->setText(texto); }

// List commands follow ligado while the zoom commands are always disabled; Usuários is left as it
// is.
void TfrmPrincipal::HabilitarCadastro(bool ligado)
{
    mnCadastro->setEnabled(ligado);
    for (QAction* a : {tbIncluir, tbAlterar, tbExcluir, tbExportar, tbImportar, tbVisualizar})
        a->setEnabled(ligado);
    for (QAction* a : {tbZoomMais, tbZoomMenos, tbZoomArea})
        a->setEnabled(false);
}

// The mirror of HabilitarCadastro: list commands are always off and zoom commands follow ligado.
void TfrmPrincipal::HabilitarZoom(bool ligado)
{
    mnCadastro->setEnabled(false);
    for (QAction* a : {tbIncluir, tbAlterar, tbExcluir, tbExportar, tbImportar, tbVisualizar})
        a->setEnabled(false);
    for (QAction* a : {tbZoomMais, tbZoomMenos, tbZoomArea})
        a->setEnabled(ligado);
}

void TfrmPrincipal::MostrarFilha(QWidget* filha, bool maximizada)
{
    // A widget already placed keeps its sub-window, found as its parent because setWidget
    // reparents it; only the first call creates one.
    auto* sub = qobject_cast<QMdiSubWindow*>(filha->parentWidget());
    if (!sub) {
        sub = new QMdiSubWindow;  // no delete on close: closing hides it
        sub->setWidget(filha);
        Mdi->addSubWindow(sub);
    }
    if (maximizada)
        sub->showMaximized();
    else
        sub->show();
    filha->show();
    // Never squeezed below what its fields need: the area scrolls instead.
    sub->setMinimumSize(sub->minimumSizeHint());
    Mdi->setActiveSubWindow(sub);
}

void TfrmPrincipal::MostrarInicio() { MostrarFilha(frmInicio); }

void TfrmPrincipal::SelecionarAba(int aba)
{
    MostrarInicio();
    // setCurrentIndex emits currentChanged only when the index changes, so an already current tab
    // is reloaded explicitly.
    if (frmInicio->TabControl1->currentIndex() == aba)
        frmInicio->CarregarLista();
    else
        frmInicio->TabControl1->setCurrentIndex(aba);
}

// Each form is created on first request, parented to this window, and reused afterwards.
TfrmResponsavel* TfrmPrincipal::frmResponsavel()
{
    if (!m_responsavel)
        m_responsavel = new TfrmResponsavel(this);
    return m_responsavel;
}
TfrmPoco* TfrmPrincipal::frmPoco()
{
    if (!m_poco)
        m_poco = new TfrmPoco(this);
    return m_poco;
}
TfrmBarragem* TfrmPrincipal::frmBarragem()
{
    if (!m_barragem)
        m_barragem = new TfrmBarragem(this);
    return m_barragem;
}
TfrmCaptacao* TfrmPrincipal::frmCaptacao()
{
    if (!m_captacao)
        m_captacao = new TfrmCaptacao(this);
    return m_captacao;
}
TfrmOutros* TfrmPrincipal::frmOutros()
{
    if (!m_outros)
        m_outros = new TfrmOutros(this);
    return m_outros;
}

TfrmVisualizacao* TfrmPrincipal::ObterVisualizacao()
{
    // On failure the error is shown and null returned; because m_visualizacao stays null, the next
    // call tries to read the map again.
    if (!m_visualizacao) {
        try {
            m_visualizacao = new TfrmVisualizacao(this, PastaBase + QStringLiteral("/mapa_total.bmp"));
        } catch (const Exception& e) {
            MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
            return nullptr;
        }
    }
    return m_visualizacao;
}
