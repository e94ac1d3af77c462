#pragma once
// A panel of equally wide tool buttons, and the list that owns its buttons.
// A null entry in the list is a separator (10 pixels wide).
//
// Every button has a group index: 0 makes a plain push button that never
// stays down; buttons sharing another index form a group in which at most
// one is down and all may be up. New buttons are in group 2, so a bar whose
// buttons keep that index lets at most one of them stay down.
#include <QFrame>
#include <QPixmap>
#include <QStringList>
#include <QToolButton>
#include <QVector>
#include <cstdint>
#include <functional>
#include <vector>

enum TOperacao : uint8_t { opInserindo, opRemovendo, opAlterando };

class TListaBotoes;
using TAoMudar = std::function<void(TListaBotoes* Sender, TOperacao Operacao, QToolButton* Botao)>;

// An owning list of buttons. Indices out of range raise EListError.
class TListaBotoes {
public:
    // `dono` becomes the parent of the buttons this list creates.
    explicit TListaBotoes(QWidget* dono);
    ~TListaBotoes();
    TListaBotoes(const TListaBotoes&) = delete;
    TListaBotoes& operator=(const TListaBotoes&) = delete;

    TAoMudar AoMudar;

    int Count() const { return int(m_botoes.size()); }
    // A new checkable button in group 2 with the hint; its glyph is a copy
    // of `bitmap` when given.
    int Add(const QString& hint, const QPixmap& bitmap);
    // The same with a glyph from the resources (":/" + name, also tried with
    // ".png" and ".bmp"); an empty name gives no glyph.
    int Add(const QString& hint, const QString& recurso);
    // Appends an existing button (nullptr appends a separator).
    int Add(QToolButton* botao);
    void Insert(int indice, QToolButton* botao, const QString& hint);
    // Takes the button out without freeing it (the caller owns it).
    QToolButton* Extract(QToolButton* botao);
    // Takes the button out and frees it; returns its former index or -1.
    int Remove(QToolButton* botao);
    // Replaces (and frees) the entry at indice.
    void AtribuirBotao(int indice, QToolButton* botao);
    QToolButton* ObterBotao(int indice) const;
    int IndexOf(const QToolButton* botao) const;
    QToolButton* First() const;
    QToolButton* Last() const;
    // Index of the first pressed button, -1 when none.
    int BotaoPressionado() const;
    // The group index of the button at `indice` (separators: 0). Setting 0
    // releases the button and makes it a push button.
    int ObterGrupo(int indice) const;
    void AtribuirGrupo(int indice, int grupo);
    static constexpr int GRUPO_PADRAO = 2;
    // The group index of any button (GRUPO_PADRAO for one no list has set).
    static int GrupoDoBotao(const QToolButton* botao);
    QWidget* Dono() const { return m_dono; }

private:
    QToolButton* NovoBotao(const QString& hint);
    void Preparar(QToolButton* botao);
    void Mudar(TOperacao op, QToolButton* botao);
    void VerificarIndice(int indice) const;

    QWidget* m_dono;
    std::vector<QToolButton*> m_botoes;
};

// The bar: lays its buttons out side by side over its whole height, all of
// the same width, and reports clicks by index in the list.
class TCustomBarraDeFerramentas : public QFrame {
    Q_OBJECT
public:
    explicit TCustomBarraDeFerramentas(QWidget* parent = nullptr);
    ~TCustomBarraDeFerramentas() override;

    TListaBotoes& Botoes() { return *m_botoes; }
    const TListaBotoes& Botoes() const { return *m_botoes; }

    // Raises AoClicarBotao for 0 <= indice < count.
    void Clicar(int indice);
    // Releases every pressed button.
    void LevantarBotoes();
    void RedimensionarBotoes();

    bool Flat() const;
    void AtribuirFlat(bool v);
    // Hints of the buttons in list order, separators skipped.
    QStringList Hints() const;
    void AtribuirHints(const QStringList& hints);
    // One flag per button, separators skipped.
    QVector<bool> BotoesVisiveis() const;
    void AtribuirBotoesVisiveis(const QVector<bool>& visiveis);

    // The two values kept with a saved form: "Rotulos" (every hint) and
    // "Botoes_Visiveis" (the hints of the visible buttons). Reading the
    // latter hides every button and then shows those named in it.
    QStringList Rotulos() const { return Hints(); }
    void LerRotulos(const QStringList& rotulos) { AtribuirHints(rotulos); }
    QStringList RotulosVisiveis() const;
    void LerBotoesVisiveis(const QStringList& rotulos);

signals:
    void AoClicarBotao(QObject* Sender, int Botao);

protected:
    virtual void DoClicar(int indice);
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void BotaoClicado();
    void BotaoAlternado(bool pressionado);
    void ListaMudou(TOperacao op, QToolButton* botao);

    TListaBotoes* m_botoes;
    bool m_redimensionando = false;
};
