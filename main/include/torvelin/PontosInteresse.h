#pragma once
// Forms of the points of interest and the regional flow equations: the list
// of every point (TformAreaDrenagem) and its entry dialog
// (TNovoPontoInteresse), the monthly flows of every flow station
// (TTelaEstacoesFluviometricas), the dialog that centres the map on a typed
// position (TLocalizarTrecho), the equation check of a traced point
// (TfrmEquacoes) and the register of the equations (TfrmCadastroEquacoes).
//
// The rules the forms follow (the validity range of the equations, a
// characteristic flow as text, the reading of a typed point) are plain
// functions so they are checked without a window.
#include "merrowin/Alertas.h"
#include "merrowin/GISUtils.h"
#include "torvelin/ImportacaoWeb.h"
#include "torvelin/Sequencia.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TGis;
class TGISPonto;
class TMontante;
class TdtmDAO;

// --- rules ---------------------------------------------------------------------

// The one validity range of the regional equations, km², both ends included.
inline constexpr double AreaMinimaEquacoes = 25.0;
inline constexpr double AreaMaximaEquacoes = 597.0;

enum class TFaixaArea { Abaixo, Dentro, Acima };
// The comparison is made on the number (24.999 is below, 597.001 above); an
// area that is not a number lies below.
TFaixaArea VerificarFaixaArea(double area);
// The message of an area outside the range (empty inside it); the area is
// written in fixed notation with two decimals and the process separator.
QString MensagemFaixaArea(double area);

// Q = a·A^b (the formula the windows print), fixed notation, precision 5,
// two decimals; "0" when a, b or A is 0; empty when A or the flow is
// negative or the flow is not a finite number.
QString TextoVazaoCaracteristica(double a, double b, double area);
// The same from the stored texts of a and b (process separator); empty when
// either is not a number.
QString TextoVazaoCaracteristica(const QString& a, const QString& b, double area);

// A typed point of TNovoPontoInteresse.
struct TEntradaPonto {
    QString Codigo, Nome, Area, Latitude, Longitude, Altitude;
    QString Tipo;  // "Posto", "Barragem" or empty
    QDate Inicio;
    bool Desativado = false;
    QDate Fim;
    bool Previsto = false;
};
// Reads the typed texts into `ponto` (numbers with the process separator).
// On the first text that cannot be read, `erro` gets the message, the point
// is left untouched and the result is false.
bool LerEntradaPonto(const TEntradaPonto& entrada, TEstacaoDrenagem& ponto, QString& erro);

// A typed position in decimal degrees (a comma or a point); false with a
// message for a text that is not a number or lies beyond ±90 / ±180.
bool LerPosicaoDigitada(const QString& latitude, const QString& longitude, TGISPosicao& posicao,
                        QString& erro);

// --- forms -------------------------------------------------------------------

class TNovoPontoInteresse;

class TformAreaDrenagem : public QDialog {
    Q_OBJECT
public:
    explicit TformAreaDrenagem(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TformAreaDrenagem() override;

    void FormShow();
    void PreencherGrade();
    // "Novo" and "Alterar".
    void BitBtn2Click();
    void btnAlterarClick();

    TEstacaoDrenagemList& Pontos() { return *m_pontos; }
    // The entry dialog (the program's one by default).
    TNovoPontoInteresse* Entrada = nullptr;
    TMostrarMensagem Mensagem;

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Fechar"
    QPushButton* BitBtn2 = nullptr;  // "Novo"
    QPushButton* btnAlterar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TdtmDAO* DAO() const;
    TNovoPontoInteresse* Dialogo() const;
    TdtmDAO* m_dao;
    std::unique_ptr<TEstacaoDrenagemList> m_pontos;
};

class TNovoPontoInteresse : public QDialog {
    Q_OBJECT
public:
    explicit TNovoPontoInteresse(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TNovoPontoInteresse() override;

    // A new point: empty fields, shown modally; stored when closed with OK.
    // True when a point was stored.
    bool Incluir();
    // The given point (kept, not owned); updated when closed with OK.
    bool Alterar(TEstacaoDrenagem* ponto);
    // OK: reads the fields into the point; with a text that cannot be read
    // a message is shown and the dialog stays open. True when it closed.
    bool BitBtn1Click();
    void CheckDesativado();
    TEntradaPonto Entrada() const;

    TEstacaoDrenagem* Ponto() const { return m_ponto; }

    TMostrarMensagem Mensagem;
    std::function<int()> Mostrar;

    QLineEdit* EdCodigo = nullptr;
    QLineEdit* EdNome = nullptr;
    QLineEdit* EdArea = nullptr;
    QLineEdit* EdLat = nullptr;
    QLineEdit* EdLong = nullptr;
    QLineEdit* EdAlt = nullptr;
    QComboBox* cbTipo = nullptr;
    QDateEdit* cbData = nullptr;
    QLabel* Label9 = nullptr;
    QDateEdit* cbDataFim = nullptr;
    QCheckBox* CkBDesativado = nullptr;
    QCheckBox* CkBPrevisto = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
    TEstacaoDrenagem* m_ponto = nullptr;
    std::unique_ptr<TEstacaoDrenagem> m_proprio;  // the point Incluir made
};

class TTelaEstacoesFluviometricas : public QDialog {
    Q_OBJECT
public:
    explicit TTelaEstacoesFluviometricas(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TTelaEstacoesFluviometricas() override;

    void btnAtualizarClick();
    void btnEstimarClick();
    void PreencherGrade();
    TSeqList& Sequencias() { return *m_lista; }

    QComboBox* cbxAnoInicio = nullptr;
    QComboBox* cbxAnoTermino = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QPushButton* btnEstimar = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Fechar"
    QPushButton* btnPersistir = nullptr;
    QTableWidget* StringGrid1 = nullptr;

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
    std::unique_ptr<TSeqList> m_lista;
    int m_anoInicio = 0, m_anoFim = 0;
};

class TLocalizarTrecho : public QDialog {
    Q_OBJECT
public:
    explicit TLocalizarTrecho(QWidget* parent = nullptr);
    ~TLocalizarTrecho() override;

    void AtribuirGis(TGis* gis);
    TGis* Gis() const { return m_gis; }
    void EdChange();
    // OK: centres the map on the typed position and marks it. False with a
    // message when a text cannot be read.
    bool btnOkClick();
    // Closing: hides the arrow, takes the marker out of the map and redraws
    // the map.
    void FormClose();
    TGISPonto* Marcador() const { return m_marcador.get(); }

    TMostrarMensagem Mensagem;

    QLineEdit* edLat = nullptr;
    QLineEdit* EdLong = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    void done(int r) override;

private:
    void RetirarMarcador();
    TGis* m_gis = nullptr;
    std::unique_ptr<TGISPonto> m_marcador;
};

class TfrmEquacoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEquacoes(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);

    // The equation check of a traced point: a message outside the range,
    // otherwise the window, shown modally.
    void VerificarPonto(const TPoint& ponto, TMontante* montante);
    // The same on a drainage area (none: no trace).
    void VerificarArea(const TPoint& ponto, std::optional<double> area);
    void FormActivate();
    void PreencherGrade();

    double Area() const { return m_area; }
    QStringList& Equacoes() { return m_equacoes; }

    TMostrarMensagem Mensagem;
    std::function<int()> Mostrar;

    QLineEdit* edArea = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
    QStringList m_equacoes;
    double m_area = 0.0;
    TPoint m_ponto{};
};

class TfrmCadastroEquacoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadastroEquacoes(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);

    void FormActivate();
    void StringGrid1SelectCell(int linha);
    void btnAlterarClick();
    // OK: every row is checked first; the equations are then updated in
    // one transaction. False (with a message, nothing written) when a row
    // holds a text that is not a number.
    bool BitBtn1Click();

    TMostrarMensagem Mensagem;

    QLineEdit* edNome = nullptr;
    QLineEdit* edA = nullptr;
    QLineEdit* edB = nullptr;
    QLineEdit* edAnos = nullptr;
    QPushButton* btnAlterar = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
};

extern TformAreaDrenagem* formAreaDrenagem;
extern TNovoPontoInteresse* NovoPontoInteresse;
extern TTelaEstacoesFluviometricas* TelaEstacoesFluviometricas;
extern TLocalizarTrecho* LocalizarTrecho;
extern TfrmEquacoes* frmEquacoes;
extern TfrmCadastroEquacoes* frmCadastroEquacoes;
