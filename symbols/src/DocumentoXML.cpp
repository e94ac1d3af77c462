/*
 * Parses XML text with QXmlStreamReader into a tree of TNoXML nodes. The nodes are stored in a
 * deque that the document owns and are linked to one another by parent pointers and child lists.
 * Loading builds everything in locals and publishes it only once the whole text is accepted.
 * DOCTYPEs and undeclared entity references are refused. The node count is capped, and the deepest
 * element nesting is recorded for callers to check. The queries on nodes walk the tree with
 * explicit stacks instead of recursion.
 */
#include "sondrik/DocumentoXML.h"

#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// One shared copy of the names and short texts that a document repeats
// (tag and attribute names, indentation, small values): most nodes then hold
// no text of their own. The table stops growing at a bound, so a text of
// endless distinct names costs no more than one without sharing.
class TTextosComuns {
public:
    // Returns the stored copy when one exists, so Qt's implicit sharing makes equal texts share a
    // single buffer. Empty input gives a null QString, and texts longer than 32 characters are
    // never stored.
    QString Obter(QStringView v)
    {
        if (v.isEmpty())
            return QString();
        QString t = v.toString();
        if (v.size() > 32)
            return t;
        auto it = m_textos.constFind(t);
        if (it != m_textos.cend())
            return *it;
        // Once 8192 texts are held, new ones are still returned but are no longer shared.
        if (m_textos.size() < 8192)
            m_textos.insert(t);
        return t;
    }

private:
    QSet<QString> m_textos;
};

}  // namespace

// The line, column and reason are kept apart as well as joined into the message.
EXMLInvalido::EXMLInvalido(const QString& motivo, qint64 linha, qint64 coluna)
    : Exception(QStringLiteral("XML inválido (linha %1, coluna %2): %3").arg(linha).arg(coluna).arg(motivo)),
      m_motivo(motivo), m_linha(linha), m_coluna(coluna)
{
}

// The part after the first colon, e.g. "ns:Item" gives "Item". A name with no colon comes back
// whole.
QString TNoXML::NomeLocal() const
{
    const qsizetype p = m_nome.indexOf(QLatin1Char(':'));
    return p < 0 ? m_nome : m_nome.mid(p + 1);
}

// For an element, joins all text and CDATA below it in document order; comments and instructions
// add nothing.
QString TNoXML::Texto() const
{
    if (m_tipo == TTipoNoXML::Texto || m_tipo == TTipoNoXML::CDATA)
        return m_valor;
    if (m_tipo != TTipoNoXML::Elemento)
        return QString();
    // Depth-first without recursion: hostile texts may nest very deep.
    QString r;
    QList<const TNoXML*> pilha;
    // Children are pushed last to first so that the first child is popped first.
    for (qsizetype i = m_filhos.size() - 1; i >= 0; --i)
        pilha.append(m_filhos[i]);
    while (!pilha.isEmpty()) {
        const TNoXML* no = pilha.takeLast();
        if (no->m_tipo == TTipoNoXML::Texto || no->m_tipo == TTipoNoXML::CDATA)
            r += no->m_valor;
        else if (no->m_tipo == TTipoNoXML::Elemento)
            for (qsizetype i = no->m_filhos.size() - 1; i >= 0; --i)
                pilha.append(no->m_filhos[i]);
    }
    return r;
}

// Compares qualified names, prefix included. The first matching attribute wins.
bool TNoXML::TemAtributo(const QString& nome) const
{
    for (const TAtributo& a : m_atributos)
        if (a.first == nome)
            return true;
    return false;
}

QString TNoXML::Atributo(const QString& nome, const QString& padrao) const
{
    for (const TAtributo& a : m_atributos)
        if (a.first == nome)
            return a.second;
    return padrao;
}

QList<const TNoXML*> TNoXML::Elementos() const
{
    QList<const TNoXML*> r;
    for (const TNoXML* f : m_filhos)
        if (f->EhElemento())
            r.append(f);
    return r;
}

// Matches the qualified name and looks at direct children only, unlike Localizar.
const TNoXML* TNoXML::Filho(const QString& nome) const
{
    for (const TNoXML* f : m_filhos)
        if (f->EhElemento() && f->m_nome == nome)
            return f;
    return nullptr;
}

// Depth-first, in document order, and starting with this node itself. It matches the local name,
// so any prefix is ignored, and returns the first hit.
const TNoXML* TNoXML::Localizar(const QString& nomeLocal) const
{
    QList<const TNoXML*> pilha{this};
    while (!pilha.isEmpty()) {
        const TNoXML* no = pilha.takeLast();
        if (!no->EhElemento())
            continue;
        if (no->NomeLocal() == nomeLocal)
            return no;
        for (qsizetype i = no->m_filhos.size() - 1; i >= 0; --i)
            pilha.append(no->m_filhos[i]);
    }
    return nullptr;
}

void TDocumentoXML::Limpar()
{
    m_raiz = nullptr;
    m_profundidade = 0;
    m_nos.clear();
    m_todos.clear();
}

// Limpar runs first, so a text that throws leaves the document empty rather than keeping the
// previous tree.
void TDocumentoXML::Carregar(const QString& texto)
{
    Limpar();
    QXmlStreamReader leitor(texto);
    // Names keep their prefixes as written; NomeLocal is what strips them.
    leitor.setNamespaceProcessing(false);

    std::deque<TNoXML> todos;
    QList<const TNoXML*> nos;
    TNoXML* raiz = nullptr;
    TNoXML* atual = nullptr; // the open element
    int profundidade = 0;    // of the open element
    int maisProfunda = 0;
    TTextosComuns comuns;

    // The cap is checked before each node is created. emplace_back on a deque leaves earlier
    // elements in place, so the pointers already stored in child lists stay valid. A non-text node
    // with no open element goes into the top-level list.
    auto novo = [&](TTipoNoXML tipo) {
        if (qsizetype(todos.size()) >= MAXIMO_DE_NOS)
            throw EXMLInvalido(QStringLiteral("o documento tem mais de %1 nós").arg(MAXIMO_DE_NOS),
                               leitor.lineNumber(), leitor.columnNumber());
        TNoXML* no = &todos.emplace_back();
        no->m_tipo = tipo;
        no->m_pai = atual;
        no->m_linha = leitor.lineNumber();
        no->m_coluna = leitor.columnNumber();
        if (atual)
            atual->m_filhos.append(no);
        else if (tipo != TTipoNoXML::Texto && tipo != TTipoNoXML::CDATA)
            nos.append(no);
        return no;
    };

    while (!leitor.atEnd()) {
        const auto token = leitor.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            // Refused outright: nothing a DTD declares (entities, external
            // subsets, URLs) is ever looked at.
            throw EXMLInvalido(QStringLiteral("declaração de tipo de documento (DOCTYPE) não é aceita"),
                               leitor.lineNumber(), leitor.columnNumber());
        case QXmlStreamReader::EntityReference:
            throw EXMLInvalido(QStringLiteral("referência a entidade não declarada: %1").arg(leitor.name()),
                               leitor.lineNumber(), leitor.columnNumber());
        case QXmlStreamReader::StartElement: {
            TNoXML* no = novo(TTipoNoXML::Elemento);
            no->m_nome = comuns.Obter(leitor.qualifiedName());
            const QXmlStreamAttributes atributos = leitor.attributes();
            if (!atributos.isEmpty()) {
                no->m_atributos.reserve(atributos.size());
                for (const QXmlStreamAttribute& a : atributos)
                    no->m_atributos.append({comuns.Obter(a.qualifiedName()), comuns.Obter(a.value())});
            }
            // An element that opens with nothing open is top-level and becomes the root.
            if (!atual)
                raiz = no;
            atual = no;
            // Counts elements only: a root with no child elements gives a depth of 1.
            maisProfunda = std::max(maisProfunda, ++profundidade);
            break;
        }
        // An end tag with no open element is ignored.
        case QXmlStreamReader::EndElement:
            if (atual) {
                // The child list is complete at this point, so its spare capacity is released.
                atual->m_filhos.squeeze();
                atual = const_cast<TNoXML*>(atual->m_pai);
                --profundidade;
            }
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root is only whitespace between the prolog's items.
            if (atual) {
                TNoXML* no = novo(leitor.isCDATA() ? TTipoNoXML::CDATA : TTipoNoXML::Texto);
                no->m_valor = comuns.Obter(leitor.text());
            }
            break;
        case QXmlStreamReader::Comment:
            // Outside the root a comment becomes a top-level node; inside it becomes a child.
            novo(TTipoNoXML::Comentario)->m_valor = leitor.text().toString();
            break;
        case QXmlStreamReader::ProcessingInstruction: {
            TNoXML* no = novo(TTipoNoXML::Instrucao);
            no->m_nome = leitor.processingInstructionTarget().toString();
            no->m_valor = leitor.processingInstructionData().toString();
            break;
        }
        default:
            break;
        }
    }
    // A reader error can follow a partly built tree; that tree lives only in the locals and is
    // dropped.
    if (leitor.hasError())
        throw EXMLInvalido(leitor.errorString(), leitor.lineNumber(), leitor.columnNumber());
    // Catches a text that holds only a prolog, comments or instructions.
    if (!raiz)
        throw EXMLInvalido(QStringLiteral("o documento não tem elemento raiz"), leitor.lineNumber(),
                           leitor.columnNumber());

    m_todos = std::move(todos);
    m_nos = std::move(nos);
    m_raiz = raiz;
    m_profundidade = maisProfunda;
}
