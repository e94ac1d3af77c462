#pragma once
// "Entidade": an XML tree node that stands for a tracked unit
// (TGISMeioAcompanhado), drawn as its node's symbol. Its information lines
// "Velocidade" and "Prontificação" give the unit's speed and whether it
// shows no plate ("Operante", any case). The tag is registered in the tree
// view's registry while the library is loaded.
#include "telvarn/GISTreeNodeXML.h"

class TGISTreeNodeXMLEntidade : public TGISTreeNodeXMLBase {
public:
    TGISTreeNodeXMLEntidade();
    // Throws EConvertError for a "Velocidade" that is not a number.
    bool AtribuirNoXML(const TNoXML& elemento) override;

protected:
    void DoInicializar() override;
};
