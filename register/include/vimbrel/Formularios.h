#pragma once
// The register's windows: the MDI main window, the list screen, the edit
// forms of parties and uses with their photo gallery, the map view and the
// exporter. What they show comes from vimbrel/Cadastro.h; the slots catch
// the library's exceptions and show their message, so a failed save keeps
// its form open.
#include "merrowin/Alertas.h"
#include "vimbrel/Cadastro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QWidget>
#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TfrmPrincipal;
class TfrmInicio;

// ------------------------------------------------------------ edit forms

class TfrmPadrao : public QWidget {
    Q_OBJECT
public:
    TfrmPadrao(TfrmPrincipal* principal, const QString& titulo);

    virtual void GravarTela() = 0;
    virtual void AtribuirObjeto(const TObjeto& objeto) = 0;
    virtual void Cancelar();
    virtual void Confirmar();
    virtual void Abrir(const TObjeto* objeto);

    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnCancelar = nullptr;

public slots:
    void BitBtnOkClick();
    void BitBtnCancelarClick();

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Closes the form (its MDI window is hidden and kept).
    void Fechar();
    // The area above the bottom panel where the subclasses put their fields.
    QWidget* Corpo = nullptr;
    TfrmPrincipal* m_principal;

private:
    QWidget* m_painel = nullptr;
};

class TfrmFilha : public TfrmPadrao {
    Q_OBJECT
public:
    using TfrmPadrao::TfrmPadrao;
    int CodigoAtual = 0;

    void AtribuirObjeto(const TObjeto& objeto) override;
    virtual void GravarObjeto(TObjeto& objeto);
    virtual void Preparar(const TObjeto* objeto);
};

class TfrmResponsavel : public TfrmFilha {
    Q_OBJECT
public:
    explicit TfrmResponsavel(TfrmPrincipal* principal);
    QLineEdit *edNome, *edMatricula, *edEndereco, *edTelefone, *edEmail;

    void GravarTela() override;
    void AtribuirObjeto(const TObjeto& objeto) override;
    void Preparar(const TObjeto* objeto) override;
};

class TfrmUso : public TfrmFilha {
    Q_OBJECT
public:
    TfrmUso(TfrmPrincipal* principal, const QString& titulo);

    QLineEdit *edIdentificacao, *edEndereco, *edLatitude, *edLongitude;
    QPlainTextEdit* mmDescricao;
    QComboBox* cbResponsavel;
    QPushButton *btAdicionarFoto, *btRemoverFoto;
    QTextBrowser* Navegador;
    QLabel* Imagem;

    QString ArquivoPagina;
    QString FotoSelecionada;
    QStringList ListaFotos;
    TListaObjetos Responsaveis;

    void AtribuirObjeto(const TObjeto& objeto) override;
    void GravarObjeto(TObjeto& objeto) override;
    void Preparar(const TObjeto* objeto) override;

    QString PastaFotos() const;
    void GerarPagina();
    // The photo files chosen in the dialog, in order; a file that fails is
    // reported and the others are still added.
    void AdicionarFotos(const QStringList& arquivos);
    void RemoverFoto();
    // A link of the gallery was followed: the picture is shown beside it.
    void FotoClicada(const QUrl& link);

protected:
    // Common fields of a use from the form (throws EConvertError).
    void PreencherUso(TUso& uso) const;
    static QString TextoNumero(long double x);
    // Where the subclasses add their own rows.
    class QFormLayout* Campos = nullptr;
};

class TfrmPoco : public TfrmUso {
    Q_OBJECT
public:
    explicit TfrmPoco(TfrmPrincipal* principal);
    QLineEdit *edProfundidade, *edVazao;
    void GravarTela() override;
    void AtribuirObjeto(const TObjeto& objeto) override;
    void Preparar(const TObjeto* objeto) override;
};

class TfrmBarragem : public TfrmUso {
    Q_OBJECT
public:
    explicit TfrmBarragem(TfrmPrincipal* principal);
    QLineEdit *edAltura, *edLargura, *edVolumeMaximo, *edVolumeMinimo, *edCotaCrista;
    QCheckBox* cbPrevista;
    // The table the open dam was read from (empty for a new one).
    QString TabelaAnterior;
    void GravarTela() override;
    void AtribuirObjeto(const TObjeto& objeto) override;
    void Preparar(const TObjeto* objeto) override;
};

class TfrmCaptacao : public TfrmUso {
    Q_OBJECT
public:
    explicit TfrmCaptacao(TfrmPrincipal* principal);
    QLineEdit* edVazao;
    void GravarTela() override;
    void AtribuirObjeto(const TObjeto& objeto) override;
    void Preparar(const TObjeto* objeto) override;
};

class TfrmOutros : public TfrmUso {
    Q_OBJECT
public:
    explicit TfrmOutros(TfrmPrincipal* principal);
    void GravarTela() override;
};

// The users dialog: it opens modally; its buttons do nothing.
class TfrmUsuarios : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUsuarios(QWidget* dono);
};

// ------------------------------------------------------ export, import

class TIO : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

class TExportar : public TIO {
    Q_OBJECT
public:
    using TIO::TIO;
    bool ExportarExcel(const QString& arquivo, const QString& titulo, const TTabela& grade);
    bool ExportarTexto(const QString& arquivo, const QString& titulo, const TTabela& grade);
    // `resultado`, when given, receives what was done (see ::ImportarExcel).
    bool ImportarExcel(const QString& arquivo, const QString& titulo, TTabela& grade, QSqlDatabase& bd,
                       TResultadoImportacao* resultado = nullptr);
    // A list written by ExportarTexto, stored again (::ImportarTexto).
    bool ImportarTexto(const QString& arquivo, const QString& titulo, TTabela& grade, QSqlDatabase& bd,
                       TResultadoImportacao* resultado = nullptr);
};

// ------------------------------------------------------------- list screen

class TfrmInicio : public QWidget {
    Q_OBJECT
public:
    explicit TfrmInicio(TfrmPrincipal* principal);

    QTabBar* TabControl1;
    QLabel* lbTitulo;
    QTableWidget* StringGrid1;
    TTabela Tabela;
    TListaObjetos Lista;

    void Atualizar();
    void CarregarLista();
    void MostrarTabela();
    void AbrirFormulario(const TObjeto* objeto);
    void Incluir();
    void Alterar();
    void ExcluirSelecionado();
    void Visualizar();
    void Exportar();
    void Importar();
    // The work of the two dialogs above, given the file and the filter
    // (0 workbook, 1 text); returns the message shown and, through `tipo`,
    // the kind of its box: an information box for what was done, an error
    // box for a failure (a refused export, an import that stored nothing).
    QString ExportarPara(const QString& arquivo, int filtro, TMsgDlgType* tipo = nullptr);
    QString ImportarDe(const QString& arquivo, int filtro, TMsgDlgType* tipo = nullptr);
    // The record of the current row, or none.
    const TObjeto* Selecionado() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TfrmPrincipal* m_principal;
};

// --------------------------------------------------------------- map view

class TImagemMapa : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QImage Desenho;
signals:
    void Pressionado(QPoint p);
    void Movido(QPoint p);
    void Solto();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TfrmVisualizacao : public QWidget {
    Q_OBJECT
public:
    // Throws EInOutError when the basin map or its world file cannot be read.
    TfrmVisualizacao(TfrmPrincipal* principal, const QString& arquivoMapa);

    TImagemMapa* Image1;
    QWidget* Area;
    QLineEdit* edCoordenadas;
    QComboBox *ColorBoxPocos, *ColorBoxBarragens, *ColorBoxCaptacoes;
    QPushButton* btFechar;
    QImage Mapa;
    TGeorreferencia Georreferencia;  // from the map's world file
    TListaObjetos Pocos, Barragens, Captacoes;
    TUsoList ListaPocos, ListaBarragens, ListaCaptacoes;

    void Mostrar();
    void VisaoInteira();
    void AumentarZoom();
    void DiminuirZoom();
    void DesenharMapa();
    static QComboBox* CriarCaixaCores(const QColor& inicial);

    void Image1MouseDown(QPoint p);
    void Image1MouseMove(QPoint p);
    void Image1MouseUp();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TfrmPrincipal* m_principal;
    bool m_arrastando = false;
    QPoint m_ultima;
};

// ------------------------------------------------------------ main window

class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // `bd` is the open register database; `pastaBase` holds fotos/ and the map.
    TfrmPrincipal(const QString& pastaBase, QSqlDatabase bd);
    ~TfrmPrincipal() override;

    QString PastaBase;
    QSqlDatabase ADOConnection1;
    QMdiArea* Mdi;
    QMenu* mnCadastro;
    QAction *tbIncluir, *tbAlterar, *tbExcluir, *tbExportar, *tbImportar, *tbVisualizar, *tbUsuarios,
        *tbZoomMais, *tbZoomMenos, *tbZoomArea;

    TfrmInicio* frmInicio = nullptr;

    void HabilitarCadastro(bool ligado);
    void HabilitarZoom(bool ligado);
    void Status(const QString& texto);
    // Shows a form as an MDI child, creating its window on first use.
    void MostrarFilha(QWidget* filha, bool maximizada = true);
    void MostrarInicio();

    TfrmResponsavel* frmResponsavel();
    TfrmPoco* frmPoco();
    TfrmBarragem* frmBarragem();
    TfrmCaptacao* frmCaptacao();
    TfrmOutros* frmOutros();
    // The single map view, created on first use; none (after a message)
    // when the map cannot be read.
    TfrmVisualizacao* ObterVisualizacao();

    void SelecionarAba(int aba);

private:
    // Owned by their MDI windows, which the MDI area owns.
    TfrmResponsavel* m_responsavel = nullptr;
    TfrmPoco* m_poco = nullptr;
    TfrmBarragem* m_barragem = nullptr;
    TfrmCaptacao* m_captacao = nullptr;
    TfrmOutros* m_outros = nullptr;
    TfrmVisualizacao* m_visualizacao = nullptr;
    QLabel* m_status = nullptr;  // the status panel
};
