#pragma once
// A panel with one toggle button per entry of a process-wide registry of
// insertion buttons, each entry standing for a class of map objects.
//
// The registry starts with five entries (point, line, area, circular area,
// picture) the first time it is used. A bar reads the registry when it is
// made or when CriarComponentes runs again; later changes to the registry
// leave existing buttons alone. A click starts no insertion: a button's
// property "Tag" is the index of its registry entry, whose Classe names the
// class; the window that owns the bar connects to the buttons.
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <typeindex>
#include <typeinfo>
#include <vector>

class TGis;

class TGISBarraDeInclusao : public QFrame {
    Q_OBJECT
public:
    // An entry of the registry.
    struct TRegistro {
        QString Hint;
        QImage Bitmap;  // a copy of the image given at registration
        std::type_index Classe;
    };

    explicit TGISBarraDeInclusao(QWidget* parent = nullptr);
    ~TGISBarraDeInclusao() override;

    // --- Registry ---------------------------------------------------------

    // Appends an entry (no check for a class already present).
    static void RegistrarBotao(std::type_index classe, const QString& hint, const QImage& bitmap);
    template <class Classe>
    static void RegistrarBotao(const QString& hint, const QImage& bitmap)
    {
        RegistrarBotao(std::type_index(typeid(Classe)), hint, bitmap);
    }
    // Removes the first entry of exactly that class (descendants do not
    // match); nothing when there is none.
    static void RemoverRegistroBotao(std::type_index classe);
    template <class Classe>
    static void RemoverRegistroBotao()
    {
        RemoverRegistroBotao(std::type_index(typeid(Classe)));
    }
    // The entries in order.
    static const std::vector<TRegistro>& Registros();

    // --- The bar ----------------------------------------------------------

    // Not owned; a destroyed map is let go.
    TGis* GIS() const { return m_gis.data(); }
    void AtribuirGIS(TGis* gis) { m_gis = gis; }

    // Frees the buttons and makes one per registry entry, refilling Hints.
    void CriarComponentes();
    // Lays the visible buttons out side by side, each client width div n
    // wide, and shrinks the bar to what they take; button i takes line i of
    // Hints (buttons past the end of Hints keep theirs).
    void RedimensionarBotoes();
    // With a map attached, releases every button.
    virtual void Atualizar();

    // The first button's flat look; true when there is no button.
    bool Flat() const;
    void AtribuirFlat(bool flat);
    const QStringList& Hints() const { return m_hints; }
    void AtribuirHints(const QStringList& hints);

    // The buttons in registry order.
    const std::vector<QToolButton*>& Botoes() const { return m_botoes; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void AoClicar();

    QPointer<TGis> m_gis;
    QStringList m_hints;
    std::vector<QToolButton*> m_botoes;
    bool m_redimensionando = false;
};
