/*
 * Builds the register's Qt forms: a base form with OK and Cancel that shows a body widget through
 * the main window, a child layer that keeps the key of the record being edited, and forms for
 * responsible parties and four kinds of water use. Preparar clears the fields and, when given an
 * object, fills them through AtribuirObjeto before Abrir asks the main window to show the form. OK
 * runs GravarTela, which builds a domain object from the edits and saves it on the main window's
 * connection, then hides the form. Use forms keep a list of photo names, render it as an HTML page
 * in a text browser and preview a clicked photo. A small users dialog and export wrappers that
 * pass calls to free functions close the file.
 */
#include "vimbrel/Formularios.h"

#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Imagem.h"
#include "merrowin/Texto.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Every caught Exception is routed here, so the user sees its message in a modal box with a single
// OK.
void MostrarErro(const QString& texto) { MessageDlg(texto, mtError, {mbOK}, 0); }

// The label of a field beside its edit and, when given, its unit.
QWidget* ComUnidade(QWidget* campo, const QString& unidade)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    // Zero margins keep the wrapped edit aligned with the plain edits in the same form column.
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(campo);
    l->addWidget(new QLabel(unidade));
    // The stretch keeps the edit and its unit pinned to the left however wide the row gets.
    l->addStretch();
    return w;
}

// The default width of 120 is used for the short numeric fields.
QLineEdit* Edit(int largura = 120)
{
    auto* e = new QLineEdit;
    e->setFixedWidth(largura);
    return e;
}

}  // namespace

// ---------------------------------------------------------------- TfrmPadrao

TfrmPadrao::TfrmPadrao(TfrmPrincipal* principal, const QString& titulo)
    : QWidget(principal), m_principal(principal)  // owned by the window until its MDI window takes it
{
    hide();  // shown in its MDI window
    setWindowTitle(titulo);
    auto* v = new QVBoxLayout(this);
    // Subclasses lay out their fields in Corpo; stretch 1 gives it all spare height, while the
    // button strip stays 41 pixels high.
    Corpo = new QWidget;
    v->addWidget(Corpo, 1);
    m_painel = new QWidget;
    m_painel->setFixedHeight(41);
    v->addWidget(m_painel);
    // The buttons are in no layout; resizeEvent places them by hand.
    BitBtnOk = new QPushButton(QStringLiteral("OK"), m_painel);
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), m_painel);
    BitBtnOk->setFixedWidth(75);
    BitBtnCancelar->setFixedWidth(75);
    connect(BitBtnOk, &QPushButton::clicked, this, &TfrmPadrao::BitBtnOkClick);
    connect(BitBtnCancelar, &QPushButton::clicked, this, &TfrmPadrao::BitBtnCancelarClick);
}

void TfrmPadrao::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Right-aligned by hand: at width 600, OK spans 400 to 475 and Cancel 480 to 555, leaving 45
    // pixels at the right edge.
    BitBtnOk->move(width() - 200, 8);
    BitBtnCancelar->move(width() - 120, 8);
}

void TfrmPadrao::Fechar()
{
    // Hiding the wrapping MDI subwindow takes its frame away too; the form is only hidden, never
    // destroyed, so the same instance is reused on the next open.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
    else
        hide();
}

// Cancelling saves nothing; the edits are simply left behind when the form hides.
void TfrmPadrao::Cancelar() { Fechar(); }

void TfrmPadrao::Confirmar()
{
    // If GravarTela throws, Fechar is skipped, so a failed save leaves the form on screen.
    GravarTela();
    Fechar();
}

void TfrmPadrao::Abrir(const TObjeto* objeto)
{
    // A null object means a new record, and the fields stay as Preparar cleared them.
    if (objeto)
        AtribuirObjeto(*objeto);
    m_principal->MostrarFilha(this);
}

void TfrmPadrao::BitBtnOkClick()
{
    try {
        Confirmar();
    } catch (const Exception& e) {
        MostrarErro(e.Mensagem());
        return;  // the form stays open with what was typed
    }
    // The start view is shown only after a save that did not throw.
    m_principal->MostrarInicio();
}

void TfrmPadrao::BitBtnCancelarClick()
{
    Cancelar();
    m_principal->MostrarInicio();
}

// ----------------------------------------------------------------- TfrmFilha

void TfrmFilha::AtribuirObjeto(const TObjeto& objeto) { CodigoAtual = objeto.Codigo; }

void TfrmFilha::GravarObjeto(TObjeto& objeto)
{
    // The key is the one kept by AtribuirObjeto, or the 0 set by Preparar when no object was
    // given.
    objeto.Codigo = CodigoAtual;
    objeto.Gravar(m_principal->ADOConnection1);
}

void TfrmFilha::Preparar(const TObjeto* objeto)
{
    // Reset before Abrir so a new record does not inherit the key of the one edited last;
    // AtribuirObjeto overwrites it when an object is given.
    CodigoAtual = 0;
    Abrir(objeto);
}

// ----------------------------------------------------------- TfrmResponsavel

TfrmResponsavel::TfrmResponsavel(TfrmPrincipal* principal)
    : TfrmFilha(principal, QStringLiteral("Responsável"))
{
    auto* f = new QFormLayout(Corpo);
    f->addRow(QStringLiteral("Nome:"), edNome = Edit(400));
    f->addRow(QStringLiteral("CNPJ/CPF/Matricula:"), edMatricula = Edit(200));
    f->addRow(QStringLiteral("Endereço:"), edEndereco = Edit(400));
    f->addRow(QStringLiteral("Telefone:"), edTelefone = Edit(200));
    f->addRow(QStringLiteral("Email:"), edEmail = Edit(300));
}

void TfrmResponsavel::GravarTela()
{
    TResponsavel r(edNome->text(), edMatricula->text(), edEndereco->text(), edTelefone->text(), edEmail->text());
    GravarObjeto(r);
}

void TfrmResponsavel::AtribuirObjeto(const TObjeto& objeto)
{
    TfrmFilha::AtribuirObjeto(objeto);
    // The caller must pass a TResponsavel; the static_cast does not check.
    const auto& r = static_cast<const TResponsavel&>(objeto);
    edNome->setText(r.Nome);
    edMatricula->setText(r.Matricula);
    edEndereco->setText(r.Endereco);
    edTelefone->setText(r.Telefone);
    edEmail->setText(r.Email);
}

void TfrmResponsavel::Preparar(const TObjeto* objeto)
{
    // Clearing comes before the base Preparar, whose AtribuirObjeto fills the edits afresh when an
    // object is given.
    for (QLineEdit* e : {edNome, edMatricula, edEndereco, edTelefone, edEmail})
        e->clear();
    TfrmFilha::Preparar(objeto);
}

// ------------------------------------------------------------------- TfrmUso

TfrmUso::TfrmUso(TfrmPrincipal* principal, const QString& titulo) : TfrmFilha(principal, titulo)
{
    auto* h = new QHBoxLayout(Corpo);
    auto* esquerda = new QVBoxLayout;
    h->addLayout(esquerda, 1);
    // Campos is kept so each subclass can append its own rows after the common ones.
    Campos = new QFormLayout;
    esquerda->addLayout(Campos);
    Campos->addRow(QStringLiteral("Identificação: "), edIdentificacao = Edit(300));
    Campos->addRow(QStringLiteral("Endereço:"), edEndereco = Edit(400));
    mmDescricao = new QPlainTextEdit;
    mmDescricao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDescricao->setFixedHeight(60);
    Campos->addRow(QStringLiteral("Descrição:"), mmDescricao);
    Campos->addRow(QStringLiteral("Latitude:"), edLatitude = Edit());
    Campos->addRow(QStringLiteral("Longitude:"), edLongitude = Edit());
    cbResponsavel = new QComboBox;
    cbResponsavel->setMinimumWidth(300);
    Campos->addRow(QStringLiteral("Responsável:"), cbResponsavel);

    auto* grupo = new QGroupBox(QStringLiteral("Fotos"));
    auto* g = new QVBoxLayout(grupo);
    auto* botoes = new QHBoxLayout;
    btAdicionarFoto = new QPushButton(QStringLiteral("Adicionar Foto"));
    btAdicionarFoto->setToolTip(QStringLiteral("Adicionar Foto"));
    btRemoverFoto = new QPushButton(QStringLiteral("Remover Foto"));
    btRemoverFoto->setToolTip(QStringLiteral("Remover Foto"));
    botoes->addWidget(btAdicionarFoto);
    botoes->addWidget(btRemoverFoto);
    botoes->addStretch();
    g->addLayout(botoes);
    Navegador = new QTextBrowser;
    // With link opening off, a click on a thumbnail reaches FotoClicada through anchorClicked
    // instead of navigating away from the generated page.
    Navegador->setOpenLinks(false);
    Navegador->setMinimumHeight(120);  // a row of thumbnails
    g->addWidget(Navegador);
    esquerda->addWidget(grupo, 1);

    Imagem = new QLabel;
    Imagem->setFixedSize(320, 240);
    Imagem->setScaledContents(true);
    Imagem->hide();
    h->addWidget(Imagem, 0, Qt::AlignTop);

    connect(Navegador, &QTextBrowser::anchorClicked, this, &TfrmUso::FotoClicada);
    connect(btAdicionarFoto, &QPushButton::clicked, this, [this] {
        // Cancelling the dialog yields an empty list, and nothing is added.
        const QStringList arquivos = QFileDialog::getOpenFileNames(this, QStringLiteral("Adicionar Foto"));
        AdicionarFotos(arquivos);
    });
    connect(btRemoverFoto, &QPushButton::clicked, this, &TfrmUso::RemoverFoto);
}

QString TfrmUso::PastaFotos() const { return m_principal->PastaBase + QStringLiteral("/fotos"); }

QString TfrmUso::TextoNumero(long double x)
{
    // A text of "-1" from NumeroParaSQL is shown as "NI"; any other text is shown as it is.
    const QString t = TUso::NumeroParaSQL(x);
    return t == QLatin1String("-1") ? QStringLiteral("NI") : t;
}

void TfrmUso::GerarPagina()
{
    // On failure the error is shown and the page already on display is left as it was.
    try {
        ::GerarPagina(ArquivoPagina, PastaFotos(), ListaFotos);
    } catch (const Exception& e) {
        MostrarErro(e.Mensagem());
        return;
    }
    Navegador->setSource(QUrl::fromLocalFile(ArquivoPagina));
    // The reload makes the browser read the file again after it was rewritten at the same path.
    Navegador->reload();
}

void TfrmUso::AdicionarFotos(const QStringList& arquivos)
{
    // Each file is tried on its own: one failure is reported and the rest are still added, with
    // the page regenerated after each addition.
    for (const QString& arquivo : arquivos) {
        try {
            ListaFotos << AdicionarFoto(PastaFotos(), arquivo);
            GerarPagina();
        } catch (const Exception& e) {
            MostrarErro(e.Mensagem());
        }
    }
}

void TfrmUso::RemoverFoto()
{
    if (FotoSelecionada.isEmpty())
        return;
    // ListaFotos holds bare file names, so the match is by name and removes every entry with it;
    // only the list and the page change here.
    ListaFotos.removeAll(QFileInfo(FotoSelecionada).fileName());
    GerarPagina();
}

void TfrmUso::FotoClicada(const QUrl& link)
{
    // The selection is kept even when reading fails, so Remover Foto still works on it.
    FotoSelecionada = ArquivoDoLink(link);
    // Read through the one open: a pipe or a device in the photo's place is
    // named by what it is, never waited on; a photo that is gone or is no
    // picture shows nothing, as before.
    QImage foto;
    try {
        foto = LerImagemArquivo(FotoSelecionada).Imagem;
    } catch (const EArquivoRecusado& e) {
        // Only the NaoComum refusal is reported; any other refusal is silent, and a null image
        // reaches the label.
        if (e.Tipo() == EArquivoRecusado::TTipo::NaoComum)
            MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
    }
    Imagem->setPixmap(QPixmap::fromImage(foto));
    Imagem->show();
}

void TfrmUso::Preparar(const TObjeto* objeto)
{
    // Reloaded on every open so responsible parties added since the last open are listed; item 0
    // is "Não Informado", so Responsaveis[k] is combo item k + 1.
    Responsaveis = TResponsavel::ListarTodos(m_principal->ADOConnection1);
    cbResponsavel->clear();
    cbResponsavel->addItem(QStringLiteral("Não Informado"));
    for (const auto& r : Responsaveis)
        cbResponsavel->addItem(static_cast<const TResponsavel*>(r.get())->Nome);
    // Index -1 leaves the combo blank for a new record; AtribuirObjeto sets 0 or the matching
    // party.
    cbResponsavel->setCurrentIndex(-1);
    for (QLineEdit* e : {edIdentificacao, edEndereco, edLatitude, edLongitude})
        e->clear();
    mmDescricao->clear();
    // A new record uses novo.htm; AtribuirObjeto replaces it, e.g. code 12 gives PastaFotos() +
    // "/fotos12.htm".
    ArquivoPagina = PastaFotos() + QStringLiteral("/novo.htm");
    Imagem->hide();
    FotoSelecionada.clear();
    // Must be cleared here because AtribuirObjeto appends to ListaFotos; otherwise the last
    // record's photos would pile up.
    ListaFotos.clear();
    TfrmFilha::Preparar(objeto);
    // Run after the base Preparar so the page uses the name and photos of the record just loaded.
    GerarPagina();
}

void TfrmUso::AtribuirObjeto(const TObjeto& objeto)
{
    TfrmFilha::AtribuirObjeto(objeto);
    const auto& u = static_cast<const TUso&>(objeto);
    edIdentificacao->setText(u.Identificacao);
    edEndereco->setText(u.Endereco);
    mmDescricao->setPlainText(u.Descricao);
    edLatitude->setText(TextoNumero(u.Latitude));
    edLongitude->setText(TextoNumero(u.Longitude));
    cbResponsavel->setCurrentIndex(0);
    // With no break, the last match wins; no match leaves item 0, "Não Informado".
    for (size_t k = 0; k < Responsaveis.size(); ++k)
        if (Responsaveis[k]->Codigo == u.Responsavel)
            cbResponsavel->setCurrentIndex(int(k) + 1);
    ListaFotos << u.Fotos;
    ArquivoPagina = PastaFotos() + QStringLiteral("/fotos") + QString::number(u.Codigo) + QStringLiteral(".htm");
}

void TfrmUso::GravarObjeto(TObjeto& objeto)
{
    auto& u = static_cast<TUso&>(objeto);
    const int i = cbResponsavel->currentIndex();
    // Index 0 ("Não Informado") or -1 leaves Responsavel as the object was built; the bound check
    // guards against a combo longer than the list.
    if (i > 0 && i - 1 < int(Responsaveis.size()))
        u.Responsavel = Responsaveis[size_t(i - 1)]->Codigo;
    for (const QString& nome : ListaFotos)
        u.IncluirFoto(nome);
    TfrmFilha::GravarObjeto(objeto);
}

// ------------------------------------------------------------- the four uses

TfrmPoco::TfrmPoco(TfrmPrincipal* principal) : TfrmUso(principal, QStringLiteral("Poço"))
{
    Campos->addRow(QStringLiteral("Profundidade"), ComUnidade(edProfundidade = Edit(), QStringLiteral("m")));
    Campos->addRow(QStringLiteral("Bombeamento:"), ComUnidade(edVazao = Edit(), QStringLiteral("m3/s")));
}

void TfrmPoco::GravarTela()
{
    TPoco p(edIdentificacao->text(), mmDescricao->toPlainText(), edEndereco->text(), edLatitude->text(),
            edLongitude->text(), edProfundidade->text(), edVazao->text());
    GravarObjeto(p);
}

void TfrmPoco::AtribuirObjeto(const TObjeto& objeto)
{
    TfrmUso::AtribuirObjeto(objeto);
    const auto& p = static_cast<const TPoco&>(objeto);
    edProfundidade->setText(TextoNumero(p.Profundidade));
    edVazao->setText(TextoNumero(p.VazaoBombeamento));
}

void TfrmPoco::Preparar(const TObjeto* objeto)
{
    edProfundidade->clear();
    edVazao->clear();
    TfrmUso::Preparar(objeto);
}

TfrmBarragem::TfrmBarragem(TfrmPrincipal* principal) : TfrmUso(principal, QStringLiteral("Barragem"))
{
    Campos->addRow(QStringLiteral("Altura:"), ComUnidade(edAltura = Edit(), QStringLiteral("m")));
    Campos->addRow(QStringLiteral("Largura:"), ComUnidade(edLargura = Edit(), QStringLiteral("m")));
    Campos->addRow(QStringLiteral("Vol. Máx.:"), ComUnidade(edVolumeMaximo = Edit(), QStringLiteral("m3")));
    Campos->addRow(QStringLiteral("Vol. Min.:"), ComUnidade(edVolumeMinimo = Edit(), QStringLiteral("m3")));
    // "Prevista" on the row of the crest: the form fits a 1024 x 768 screen.
    QWidget* cota = ComUnidade(edCotaCrista = Edit(), QStringLiteral("m"));
    // Index 2 puts the checkbox after the edit and its unit label but before the stretch.
    static_cast<QHBoxLayout*>(cota->layout())->insertWidget(2, cbPrevista = new QCheckBox(QStringLiteral("Prevista")));
    // The spacing inserted at 2 pushes the checkbox to 3, giving edit, unit, a 40-pixel gap,
    // checkbox, then stretch.
    static_cast<QHBoxLayout*>(cota->layout())->insertSpacing(2, 40);
    Campos->addRow(QStringLiteral("Cota da Crista:"), cota);
}

void TfrmBarragem::GravarTela()
{
    const QStringList t{edIdentificacao->text(), mmDescricao->toPlainText(), edEndereco->text(),
                        edLatitude->text(),      edLongitude->text(),        edAltura->text(),
                        edLargura->text(),       edVolumeMaximo->text(),     edVolumeMinimo->text(),
                        edCotaCrista->text()};
    std::unique_ptr<TBarragem> b;
    // The checkbox alone chooses the concrete type; both take the same ten strings in the same
    // order.
    if (cbPrevista->isChecked())
        b = std::make_unique<TBarragemProposta>(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    else
        b = std::make_unique<TBarragemExistente>(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    // As TfrmUso::GravarObjeto, then the save that moves a dam between tables.
    const int i = cbResponsavel->currentIndex();
    if (i > 0 && i - 1 < int(Responsaveis.size()))
        b->Responsavel = Responsaveis[size_t(i - 1)]->Codigo;
    for (const QString& nome : ListaFotos)
        b->IncluirFoto(nome);
    b->Codigo = CodigoAtual;
    // A failed move throws and leaves the form on the dam's old key and table.
    if (GravarBarragem(*b, TabelaAnterior, m_principal->ADOConnection1)) {
        CodigoAtual = b->Codigo;
        TabelaAnterior = b->ObterTabela();
    }
}

void TfrmBarragem::AtribuirObjeto(const TObjeto& objeto)
{
    TfrmUso::AtribuirObjeto(objeto);
    const auto& b = static_cast<const TBarragem&>(objeto);
    edAltura->setText(TextoNumero(b.Altura));
    edLargura->setText(TextoNumero(b.Largura));
    edVolumeMaximo->setText(TextoNumero(b.VolumeMaximo));
    edVolumeMinimo->setText(TextoNumero(b.VolumeMinimo));
    edCotaCrista->setText(TextoNumero(b.CotaCrista));
    // The checkbox follows the object's dynamic type, not a stored flag.
    cbPrevista->setChecked(dynamic_cast<const TBarragemProposta*>(&objeto) != nullptr);
    TabelaAnterior = b.ObterTabela();
}

void TfrmBarragem::Preparar(const TObjeto* objeto)
{
    for (QLineEdit* e : {edAltura, edLargura, edVolumeMaximo, edVolumeMinimo, edCotaCrista})
        e->clear();
    cbPrevista->setChecked(false);
    // An empty previous table marks a dam that has not been saved yet.
    TabelaAnterior.clear();
    TfrmUso::Preparar(objeto);
}

TfrmCaptacao::TfrmCaptacao(TfrmPrincipal* principal) : TfrmUso(principal, QStringLiteral("Captação"))
{
    Campos->addRow(QStringLiteral("Captação:"), ComUnidade(edVazao = Edit(), QStringLiteral("m3/s")));
}

void TfrmCaptacao::GravarTela()
{
    TCaptacao c(edIdentificacao->text(), mmDescricao->toPlainText(), edEndereco->text(), edLatitude->text(),
                edLongitude->text(), edVazao->text());
    GravarObjeto(c);
}

void TfrmCaptacao::AtribuirObjeto(const TObjeto& objeto)
{
    TfrmUso::AtribuirObjeto(objeto);
    edVazao->setText(TextoNumero(static_cast<const TCaptacao&>(objeto).Vazao));
}

void TfrmCaptacao::Preparar(const TObjeto* objeto)
{
    edVazao->clear();
    TfrmUso::Preparar(objeto);
}

// Outros adds no rows and uses only the common use fields.
TfrmOutros::TfrmOutros(TfrmPrincipal* principal) : TfrmUso(principal, QStringLiteral("Outros")) {}

void TfrmOutros::GravarTela()
{
    TOutros o(edIdentificacao->text(), mmDescricao->toPlainText(), edEndereco->text(), edLatitude->text(),
              edLongitude->text());
    GravarObjeto(o);
}

// -------------------------------------------------------------- TfrmUsuarios

TfrmUsuarios::TfrmUsuarios(QWidget* dono) : QDialog(dono)
{
    setWindowTitle(QStringLiteral("Usuários"));
    auto* g = new QGridLayout(this);
    // The list spans three rows beside the three buttons; OK and Cancel close the dialog with
    // accept and reject.
    g->addWidget(new QListWidget, 0, 0, 3, 1);
    g->addWidget(new QLineEdit, 3, 0);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
    g->addWidget(new QPushButton(QStringLiteral("Incluir")), 0, 1);
    g->addWidget(ok, 1, 1);
    g->addWidget(cancelar, 2, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// ----------------------------------------------------------------- TExportar

bool TExportar::ExportarExcel(const QString& arquivo, const QString& titulo, const TTabela& grade)
{
    // The :: prefix reaches the free function of the same name rather than calling this member
    // again; the three wrappers below pass their calls on in the same way.
    return ::ExportarExcel(arquivo, titulo, grade);
}

bool TExportar::ExportarTexto(const QString& arquivo, const QString& titulo, const TTabela& grade)
{
    return ::ExportarTexto(arquivo, titulo, grade);
}

bool TExportar::ImportarExcel(const QString& arquivo, const QString&, TTabela& grade, QSqlDatabase& bd,
                              TResultadoImportacao* resultado)
{
    // The title is not passed on; the import works only from the file, the grid and the database.
    return ::ImportarExcel(arquivo, grade, bd, resultado);
}

bool TExportar::ImportarTexto(const QString& arquivo, const QString&, TTabela& grade, QSqlDatabase& bd,
                              TResultadoImportacao* resultado)
{
    return ::ImportarTexto(arquivo, grade, bd, resultado);
}
