/*
 * A list that pops up the objects under a map click and selects the chosen one on the map. It
 * registers with the map for mouse events, fills itself on each click with every object's text and
 * pointer, and when a row is chosen it checks that the object still lies on a layer before
 * selecting it and emitting OnClickObjeto.
 */
#include "telvarn/GISPopUpListBox.h"

#include <QListWidgetItem>

TGisPopUpListBox::TGisPopUpListBox(QWidget* parent) : TPopUpListBox(parent) {}

TGisPopUpListBox::~TGisPopUpListBox()
{
    AtribuirGis(nullptr);
}

void TGisPopUpListBox::AtribuirGis(TGis* gis)
{
    if (gis == m_gis.data())
        return;
    if (TGis* antigo = m_gis.data())
        antigo->RemoverRegistroMouseEvent(this);
    m_gis = gis;
    if (gis)
        gis->RegistrarMouseEvent(this);
}

TGISObjeto* TGisPopUpListBox::ObjetoDaLinha(int linha) const
{
    const QListWidgetItem* it = item(linha);
    // The object's pointer is held as an integer under UserRole; a row with no item gives null.
    return it ? reinterpret_cast<TGISObjeto*>(it->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void TGisPopUpListBox::GISMouseClick(const TPoint& ponto)
{
    TGis* gis = m_gis.data();
    if (!gis)
        return;
    TListaDeObjetos lista;
    gis->ObterListaDeObjetos(ponto, lista);
    clear();
    for (const TItemObjeto& entrada : lista) {
        auto* it = new QListWidgetItem(entrada.Texto, this);
        it->setData(Qt::UserRole, QVariant::fromValue(quintptr(entrada.Objeto)));
    }
    // With nothing under the click the list is not shown.
    if (count() > 0)
        Executar();
}

void TGisPopUpListBox::DoEscolher()
{
    TPopUpListBox::DoEscolher();
    TGis* gis = m_gis.data();
    TGISObjeto* objeto = ObjetoDaLinha(currentRow());
    // The object must still be on the map: a layer may have gone while the
    // list was open.
    if (!gis || !objeto || !gis->Camadas().ObterCamadaPeloObjeto(objeto))
        return;
    gis->SelecionarObjeto(objeto);
    DoClickObjeto(objeto);
}

void TGisPopUpListBox::DoClickObjeto(TGISObjeto* objeto)
{
    emit OnClickObjeto(this, objeto);
}
