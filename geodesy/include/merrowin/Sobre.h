#pragma once
// The about box: TSobre holds what the box shows, Execute shows TFrmSobre
// modally.
#include <QDialog>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;

class TSobre : public QObject {
    Q_OBJECT
public:
    explicit TSobre(QObject* dono = nullptr);
    ~TSobre() override;

    QString Aplicativo;  // application name
    QString Versao;      // version text (shown after "Versão ")

    // The picture of the extended area (a copy is kept).
    const QPixmap& Autor() const { return m_autor; }
    void AtribuirAutor(const QPixmap& figura) { m_autor = figura; }

    // The lists. Assigning first removes from the end of the given list every
    // line that is blank after trimming (a caller's modifiable list is changed
    // too), then keeps a copy.
    const QStringList& Autores() const { return m_autores; }
    const QStringList& Outros() const { return m_outros; }
    const QStringList& Currriculo() const { return m_currriculo; }
    void AtribuirAutores(QStringList& lista);
    void AtribuirAutores(const QStringList& lista);
    void AtribuirOutros(QStringList& lista);
    void AtribuirOutros(const QStringList& lista);
    void AtribuirCurrriculo(QStringList& lista);
    void AtribuirCurrriculo(const QStringList& lista);

    // Shows the box modally. Its caption is the main window's caption +
    // " - Sobre " (the owner's window when the owner is a widget, else the
    // first main window, else the application's title).
    void Execute();

private:
    QPixmap m_autor;
    QStringList m_autores, m_outros, m_currriculo;
};

// Removes the trailing lines that are blank after trimming.
void RemoverLinhasVaziasDoFim(QStringList& lista);

// The about form: client width 485; height 250 with the extended group
// hidden, 435 with it shown; a click on the application icon toggles it.
class TFrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSobre(QWidget* pai = nullptr);

    // Fills the form from `sobre`; `tituloPrincipal` is the main window's caption.
    void Preencher(const TSobre& sobre, const QString& tituloPrincipal);
    // Shows or hides the extended group (and sets the height).
    void AlternarExtendido();
    bool ExtendidoVisivel() const;

    QFrame* pnlIcone;
    QLabel* imgIcone;
    QLabel* lblAplicativo;
    QLabel* lblVersao;
    QLabel* lblAutor;
    QTextEdit* redAutores;
    QTextEdit* redOutros;
    QGroupBox* gbxExtendido;
    QLabel* imgAutor;
    QTextEdit* redCurriculo;
    QPushButton* btnOK;

    static constexpr int LarguraCliente = 485;
    static constexpr int AlturaRecolhida = 250;
    static constexpr int AlturaExtendida = 435;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void MostrarExtendido(bool mostrar);
};
