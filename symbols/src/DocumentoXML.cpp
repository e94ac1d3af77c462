#include "sondrik/DocumentoXML.h"

#include <QXmlStreamReader>

EXMLInvalido::EXMLInvalido(const QString& motivo, qint64 linha, qint64 coluna)
    : Exception(QStringLiteral("XML inválido (linha %1, coluna %2): %3").arg(linha).arg(coluna).arg(motivo)),
      m_motivo(motivo), m_linha(linha), m_coluna(coluna)
{
}

QString TNoXML::NomeLocal() const
{
    const qsizetype p = m_nome.indexOf(QLatin1Char(':'));
    return p < 0 ? m_nome : m_nome.mid(p + 1);
}

QString TNoXML::Texto() const
{
    if (m_tipo == TTipoNoXML::Texto || m_tipo == TTipoNoXML::CDATA)
        return m_valor;
    if (m_tipo != TTipoNoXML::Elemento)
        return QString();
    // Depth-first without recursion: hostile texts may nest very deep.
    QString r;
    QList<const TNoXML*> pilha;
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

const TNoXML* TNoXML::Filho(const QString& nome) const
{
    for (const TNoXML* f : m_filhos)
        if (f->EhElemento() && f->m_nome == nome)
            return f;
    return nullptr;
}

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
    m_nos.clear();
    m_todos.clear();
}

void TDocumentoXML::Carregar(const QString& texto)
{
    Limpar();
    QXmlStreamReader leitor(texto);
    leitor.setNamespaceProcessing(false);

    std::vector<std::unique_ptr<TNoXML>> todos;
    QList<const TNoXML*> nos;
    TNoXML* raiz = nullptr;
    TNoXML* atual = nullptr; // the open element

    auto novo = [&](TTipoNoXML tipo) {
        todos.push_back(std::make_unique<TNoXML>());
        TNoXML* no = todos.back().get();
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
            no->m_nome = leitor.qualifiedName().toString();
            const QXmlStreamAttributes atributos = leitor.attributes();
            no->m_atributos.reserve(atributos.size());
            for (const QXmlStreamAttribute& a : atributos)
                no->m_atributos.append({a.qualifiedName().toString(), a.value().toString()});
            if (!atual)
                raiz = no;
            atual = no;
            break;
        }
        case QXmlStreamReader::EndElement:
            atual = atual ? const_cast<TNoXML*>(atual->m_pai) : nullptr;
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root is only whitespace between the prolog's items.
            if (atual) {
                TNoXML* no = novo(leitor.isCDATA() ? TTipoNoXML::CDATA : TTipoNoXML::Texto);
                no->m_valor = leitor.text().toString();
            }
            break;
        case QXmlStreamReader::Comment:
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
    if (leitor.hasError())
        throw EXMLInvalido(leitor.errorString(), leitor.lineNumber(), leitor.columnNumber());
    if (!raiz)
        throw EXMLInvalido(QStringLiteral("o documento não tem elemento raiz"), leitor.lineNumber(),
                           leitor.columnNumber());

    m_todos = std::move(todos);
    m_nos = std::move(nos);
    m_raiz = raiz;
}
