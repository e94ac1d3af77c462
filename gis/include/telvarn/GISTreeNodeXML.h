#pragma once
// XML tree nodes that stand for map objects. When such a node is bound to its
// element it creates (once) a map object of a fixed class, fills it from the
// element and shares its information lines with the object's attributes; a
// host that shows the tree beside a map gives the nodes the map control and
// a layer, and the popup entries then show, hide, fit and label the objects.
// A node of this kind is an "Acompanhamento" (a followed item).
//
// The tags "LinhaPoligonal", "Polígono", "ÁreaPoligonal", "Setor", "Pontos"
// (a transparent container), "Pasta", "Ponto" and "Elipse" are registered in
// the tree view's registry when the library is loaded and removed when it is
// unloaded ("Entidade" lives in telvarn/GISTreeNodeXMLEntidade.h). The
// threaded update of the tree creates and binds the nodes on the GUI thread;
// every operation here belongs to the GUI thread.
//
// Ownership: a node owns its object; binding another object or none, or
// destroying the node, clears the map's selection of it (without asking the
// map's veto), takes it out of the layer and frees it. The object's Vinculo
// holds the node's serial (ObterNoVinculado finds the node). The map and the
// layer are guarded: a layer freed through its map's layer list (Remove,
// Delete, Clear, replacing it, Limpar) first gives the nodes back their
// objects and the nodes drop it; a host that frees a layer by itself calls
// DesvincularCamada first. A map being destroyed frees its layers without
// telling anyone: the nodes then drop the map, its layers and the objects
// those layers freed, keeping the information lines they last bound.
#include "sondrik/TreeViewXML.h"
#include "telvarn/GIS.h"
#include "telvarn/GISBase.h"

#include <QPointer>

class QMenu;
class TGISTreeNodeAcompanhamentoXML;

// Makes a new map object of one class (the class a node creates).
using TClasseGISObjeto = TGISObjeto* (*)();
template <class T>
TGISObjeto* CriarGISObjeto()
{
    return new T;
}

// The node bound to the object (through its Vinculo), or none.
TGISTreeNodeAcompanhamentoXML* ObterNoVinculado(const TGISObjeto* objeto);
// Before a layer is freed by anyone but its map's layer list: every node
// object it holds is taken out of it and every node drops the layer.
void DesvincularCamada(TGISCamada* camada);

// A folder of map nodes: no object, only the popup entries.
class TGisTreeNodeXML : public TTreeNodeXML {
public:
    TGisTreeNodeXML();
    ~TGisTreeNodeXML() override;

    // The map control (not owned; none once it is destroyed).
    TGis* Gis() const { return m_gis.data(); }
    virtual void AtribuirGis(TGis* gis);

    // Whether the tree view's selected node or a descendant of it down to
    // `profundidade` levels carries a map object at exactly that level (-1:
    // at any level). False without a view or a selected node.
    bool VerificaGISObjeto(int profundidade) const;

    // Adds "Ajustar este Acompanhamento à Janela", the show and hide entries.
    void ConfigurarPopup(QMenu* menu) override;

    // Menu commands; they act on the tree view's selected node.
    void Fit();
    void ExibirAcompanhamentoInteiro();
    void ExibirAcompanhamentosSubordinados();
    void EsconderAcompanhamentoInteiro();
    void EsconderAcompanhamentosSubordinados();

protected:
    // Shows or hides from the node down to `maximo` levels (-1: all).
    static void Percorrer(QTreeWidgetItem* no, int nivel, int maximo, bool mostrar);
    // The tree view's selected node, or none.
    QTreeWidgetItem* Selecionado() const;
    // Adds a menu item whose click runs `comando` on this node while it lives.
    QAction* AdicionarItem(QMenu* menu, const QString& texto, void (*comando)(TGisTreeNodeXML*));
    void Redesenhar() const;

    QPointer<TGis> m_gis;
    // The same map, kept only to recognise it once it is destroyed.
    const TGis* m_gisBruto = nullptr;
};

// A node bound to one map object.
class TGISTreeNodeAcompanhamentoXML : public TGisTreeNodeXML {
public:
    TGISTreeNodeAcompanhamentoXML();
    ~TGISTreeNodeAcompanhamentoXML() override;

    TGISObjeto* GISObjeto() const { return m_objeto; }
    // The layer whose object list holds the object (not owned).
    TGISCamada* GISCamada() const { return m_camada; }

    // Binds the object (owned from now on) or none, freeing the one held.
    void AtribuirGISObjeto(TGISObjeto* objeto);
    // Attaches the node to a map and a layer (either may be none).
    void AtribuirGISCamada(TGis* gis, TGISCamada* camada);

    void MostrarNoMapa(bool recursivo);
    void EsconderNoMapa();

    // Menu commands.
    void Mostrar();
    void Esconder();
    void MostrarRotulo();
    void EsconderRotulo();

    bool ObterApagado() const override;
    bool Vazio() const override;
    // The inherited binding; then, unless the node is a link, the object is
    // bound again (it keeps "Nome", its layer and its Vinculo).
    bool AtribuirNoXML(const TNoXML& elemento) override;
    // The folder's entries; then, with an object, show and hide on the map,
    // a separator and the label entries.
    void ConfigurarPopup(QMenu* menu) override;

protected:
    // Called by every constructor: sets what the class creates.
    virtual void DoInicializar() {}

private:
    friend void DesvincularCamada(TGISCamada* camada);
    friend void EsquecerMapaDestruido(const TGis* gis);
    void SoltarCamada();
    void EsquecerObjeto();
    void TirarDaCamada(TGISObjeto* objeto);

    TGISObjeto* m_objeto = nullptr;
    TGISCamada* m_camada = nullptr;
    // The object's lines as last bound: what the node keeps when its map
    // frees the object without telling it.
    QStringList m_ultimasInformacoes;
};

// A node that creates an object of the class `Referencia` once its element
// carries "Posição".
class TGISTreeNodeXMLBase : public TGISTreeNodeAcompanhamentoXML {
public:
    TGISTreeNodeXMLBase();

    TClasseGISObjeto Referencia() const { return m_referencia; }
    void AtribuirReferencia(TClasseGISObjeto classe) { m_referencia = classe; }
    // The object's position from "Latitude" and "Longitude" of the element;
    // its "Tipo" ties the object to (any value) or frees it from
    // ("Absoluto") the object of the nearest ancestor node that has one.
    void AtribuirPosicao(const TNoXML& posicao);

    // Throws EConvertError for a number, angle or degree text that does not
    // convert (the object keeps what it had from that element).
    bool AtribuirNoXML(const TNoXML& elemento) override;

protected:
    // Creates and binds a hidden object of the class Referencia.
    void CriarObjeto();

private:
    TClasseGISObjeto m_referencia = nullptr;
};

// "LinhaPoligonal": a line (TGISLinha).
class TGISTreeNodeXMLLinhaPoligonal : public TGISTreeNodeXMLBase {
public:
    TGISTreeNodeXMLLinhaPoligonal();
    bool AtribuirNoXML(const TNoXML& elemento) override;
    // One part made of every "Ponto" child (any case), as vertices of the
    // line's own frame.
    void AtribuirPontos(const TNoXML& pontos);

protected:
    void DoInicializar() override;
};

// "Polígono" and "ÁreaPoligonal": a polygon (TGISArea).
class TGISTreeNodeXMLPoligono : public TGISTreeNodeXMLLinhaPoligonal {
public:
    TGISTreeNodeXMLPoligono();
    bool AtribuirNoXML(const TNoXML& elemento) override;

protected:
    void DoInicializar() override;
};

// "Setor": a circular area (TGISAreaCircular).
class TGISTreeNodeXMLSetor : public TGISTreeNodeXMLBase {
public:
    TGISTreeNodeXMLSetor();
    bool AtribuirNoXML(const TNoXML& elemento) override;

protected:
    void DoInicializar() override;
};

// "Elipse": an ellipse (TGISElipse).
class TGISTreeNodeXMLElipse : public TGISTreeNodeXMLSetor {
public:
    TGISTreeNodeXMLElipse();
    bool AtribuirNoXML(const TNoXML& elemento) override;

protected:
    void DoInicializar() override;
};

// "Ponto": a point symbol (TGISPonto). An element without "Informações" is
// refused (the vertices of a line's "Pontos" never become nodes).
class TGISTreeNodeXMLPonto : public TGISTreeNodeXMLBase {
public:
    TGISTreeNodeXMLPonto();
    // Throws EConvertError also for a "Forma" outside the shapes 0..5; an
    // empty "Letra" keeps the letter the point had.
    bool AtribuirNoXML(const TNoXML& elemento) override;

protected:
    void DoInicializar() override;
};
