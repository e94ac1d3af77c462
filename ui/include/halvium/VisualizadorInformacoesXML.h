#pragma once
// The information viewer filled from an XML text: each direct child of the
// root element that carries the attribute named by Rotulo becomes one
// attribute, valued by the attribute named by Valor or, when Valor is
// empty, by the child's text.
#include "halvium/VisualizadorInformacoes.h"

class TVisualizadorInformacoesXML : public TVisualizadorInformacoes {
    Q_OBJECT
public:
    explicit TVisualizadorInformacoesXML(QWidget* parent = nullptr);

    QString Rotulo;
    QString Valor;

    // Empties the viewer, reads the XML text and redraws. Throws
    // Exception (with the parser's message and position) for malformed XML.
    void ProcessarXML(const QString& texto);
};
