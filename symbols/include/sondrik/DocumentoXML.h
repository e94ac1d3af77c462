#pragma once
// A small read-only XML document: the nodes of a text in the order written
// (elements, text, CDATA, comments, processing instructions), whitespace-only
// text kept as it stands, attributes in written order. Names are taken as
// written (no namespace processing: "xmlns" and "xmlns:p" are attributes like
// any other). A document type declaration is refused, so no DTD, entity or
// URL is ever resolved. A declared encoding is ignored: the text is already
// decoded.
//
// The document owns every node; nodes are never changed after loading, so a
// loaded document may be read from several threads. A text of more than
// MAXIMO_DE_NOS nodes is refused while it is read (a node costs over a hundred
// bytes, far more than its text: a huge text from outside would otherwise
// take gigabytes).
#include "merrowin/Excecoes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <deque>

// A text that is not well-formed XML, or that declares a document type.
class EXMLInvalido : public Exception {
public:
    EXMLInvalido(const QString& motivo, qint64 linha, qint64 coluna);
    const QString& Motivo() const { return m_motivo; }
    qint64 Linha() const { return m_linha; }
    qint64 Coluna() const { return m_coluna; }

private:
    QString m_motivo;
    qint64 m_linha;
    qint64 m_coluna;
};

enum class TTipoNoXML { Elemento, Texto, CDATA, Comentario, Instrucao };

class TNoXML {
public:
    using TAtributo = QPair<QString, QString>;

    TTipoNoXML Tipo() const { return m_tipo; }
    bool EhElemento() const { return m_tipo == TTipoNoXML::Elemento; }
    // The element's name as written ("p:Nome"), or a processing instruction's target.
    const QString& Nome() const { return m_nome; }
    // The name without its prefix ("Nome" of "p:Nome").
    QString NomeLocal() const;
    // The text of a text, CDATA or comment node, or a processing instruction's data.
    const QString& Valor() const { return m_valor; }
    // Text of every text and CDATA node below this one, in order (the node's
    // own text for a text node).
    QString Texto() const;

    const QList<TAtributo>& Atributos() const { return m_atributos; }
    bool TemAtributo(const QString& nome) const;
    // The value of the attribute of that exact name; `padrao` when absent.
    QString Atributo(const QString& nome, const QString& padrao = QString()) const;

    // Child nodes of every kind, in order (whitespace-only text included).
    const QList<const TNoXML*>& Filhos() const { return m_filhos; }
    // Child elements only, in order.
    QList<const TNoXML*> Elementos() const;
    // The first child element of that exact name, or none.
    const TNoXML* Filho(const QString& nome) const;
    // This element or the first element below it, in document order, whose
    // local name is `nomeLocal`; none when there is no such element.
    const TNoXML* Localizar(const QString& nomeLocal) const;

    const TNoXML* Pai() const { return m_pai; }
    // Where the reader stood in the text right after the node's start (an
    // element's start tag): 1-based line, column.
    qint64 Linha() const { return m_linha; }
    qint64 Coluna() const { return m_coluna; }

private:
    friend class TDocumentoXML;
    TTipoNoXML m_tipo = TTipoNoXML::Elemento;
    QString m_nome;
    QString m_valor;
    QList<TAtributo> m_atributos;
    QList<const TNoXML*> m_filhos;
    const TNoXML* m_pai = nullptr;
    qint64 m_linha = 0;
    qint64 m_coluna = 0;
};

class TDocumentoXML {
public:
    // Nodes of every kind a document may hold.
    static constexpr qsizetype MAXIMO_DE_NOS = 2'000'000;

    TDocumentoXML() = default;
    // Loads `texto`; throws EXMLInvalido.
    explicit TDocumentoXML(const QString& texto) { Carregar(texto); }
    TDocumentoXML(const TDocumentoXML&) = delete;
    TDocumentoXML& operator=(const TDocumentoXML&) = delete;
    TDocumentoXML(TDocumentoXML&&) = default;
    TDocumentoXML& operator=(TDocumentoXML&&) = default;

    // Replaces the document by the nodes of `texto`. Throws EXMLInvalido and
    // then leaves the document empty.
    void Carregar(const QString& texto);
    void Limpar();

    // The root element; none before a successful load.
    const TNoXML* Raiz() const { return m_raiz; }
    // Comments and processing instructions around the root, and the root, in order.
    const QList<const TNoXML*>& Nos() const { return m_nos; }
    // The deepest nesting of elements: 1 for a root without child elements;
    // 0 before a successful load.
    int Profundidade() const { return m_profundidade; }

private:
    std::deque<TNoXML> m_todos;
    QList<const TNoXML*> m_nos;
    const TNoXML* m_raiz = nullptr;
    int m_profundidade = 0;
};
