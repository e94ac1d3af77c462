#pragma once
// The list of the map objects under a click: it opens at the mouse with the
// labels of the objects hit and selects the one chosen on the map (a single
// object is chosen at once, without showing the list).
#include "halvium/PopUpListBox.h"
#include "telvarn/GIS.h"

#include <QPointer>
#include <functional>

using TOnClickObjeto = std::function<void(QObject* Sender, TGISObjeto* Objeto)>;

class TGisPopUpListBox : public TPopUpListBox, public IGISMouseEvent {
    Q_OBJECT
    Q_INTERFACES(IGISMouseEvent)
public:
    explicit TGisPopUpListBox(QWidget* parent = nullptr);
    ~TGisPopUpListBox() override;

    // Leaves the old map's listeners and joins the new one's (nullptr:
    // none). A destroyed map is let go.
    void AtribuirGis(TGis* gis);
    TGis* GIS() const { return m_gis.data(); }

    // The object of a row (nullptr when none).
    TGISObjeto* ObjetoDaLinha(int linha) const;

    void GISMouseClick(const TPoint& ponto) override;
    void GISMouseDblClick(const TPoint&) override {}
    void GISMouseMove(const TPoint&) override {}
    void GISMouseUp(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    void GISMouseDown(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    void GISPaint() override {}
    void GISSelecionou(TGISObjeto*) override {}
    void GisMouseLeave() override {}

signals:
    // An object was chosen and selected on the map.
    void OnClickObjeto(QObject* Sender, TGISObjeto* Objeto);

protected:
    virtual void DoClickObjeto(TGISObjeto* objeto);
    // Raises OnEscolher, then selects the chosen object on the map.
    void DoEscolher() override;

private:
    QPointer<TGis> m_gis;
};
