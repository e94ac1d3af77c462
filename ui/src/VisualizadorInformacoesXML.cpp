/*
 * Loads the viewer from XML text. Each direct child of the root that has the attribute named by
 * Rotulo becomes a "name=value" line. The value is read from the attribute named by Valor or, when
 * Valor is empty, from the element's text with its children's; other elements are skipped. On a
 * parse error the view is drawn empty and an exception reports the reader's message, line and
 * column.
 */
#include "halvium/VisualizadorInformacoesXML.h"

#include "merrowin/Excecoes.h"

#include <QXmlStreamReader>

TVisualizadorInformacoesXML::TVisualizadorInformacoesXML(QWidget* parent)
    : TVisualizadorInformacoes(parent)
{
}

void TVisualizadorInformacoesXML::ProcessarXML(const QString& texto)
{
    clear();
    FInformacoes.clear();

    QStringList linhas;
    QXmlStreamReader leitor(texto);
    // nivel counts open elements: the root is 1 and its direct children 2. Deeper elements are
    // never reached, because each child is consumed whole.
    int nivel = 0;
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement()) {
            ++nivel;
            if (nivel != 2)
                continue;
            // A direct child of the root element.
            const QXmlStreamAttributes atributos = leitor.attributes();
            if (!Rotulo.isEmpty() && atributos.hasAttribute(Rotulo)) {
                const QString nome = atributos.value(Rotulo).toString();
                if (!Valor.isEmpty()) {
                    linhas << nome + QLatin1Char('=') + atributos.value(Valor).toString();
                    leitor.skipCurrentElement();
                } else {
                    linhas << nome + QLatin1Char('=') +
                                  leitor.readElementText(QXmlStreamReader::IncludeChildElements);
                }
            } else {
                leitor.skipCurrentElement();
            }
            --nivel;  // the child's end element has been read
        } else if (leitor.isEndElement()) {
            --nivel;
        }
    }
    if (leitor.hasError()) {
        Desenhar();
        throw Exception(QStringLiteral("XML inválido: %1 (linha %2, coluna %3).")
                            .arg(leitor.errorString())
                            .arg(leitor.lineNumber())
                            .arg(leitor.columnNumber()));
    }
    FInformacoes = linhas;
    Desenhar();
}
