/*
 * Keeps an owning list of XML-producing rules that share one database connection, and builds a
 * view's XML from those rules. Every rule placed in the list is given the list's current database,
 * and AtribuirDataBase later passes a new one to each rule already held. Executar wraps the rules'
 * output in a header, a root element named by ElementoRaiz and a footer, then hands the lines to
 * AtribuirXML.
 */
#include "sondrik/TreeViewXMLBD.h"

#include "halvium/CursorEspera.h"

TParseTableXML* TParseTableXMLList::Items(int i) const
{
    if (i < 0 || i >= Count())
        ErroIndiceLista(i);
    return m_regras[size_t(i)].get();
}

int TParseTableXMLList::Add(TParseTableXML* regra)
{
    Insert(Count(), regra);
    return Count() - 1;
}

void TParseTableXMLList::Insert(int i, TParseTableXML* regra)
{
    // The list owns the rule from this point, so the rule is freed if the index check below leaves
    // by an exception.
    std::unique_ptr<TParseTableXML> r(regra);
    if (i < 0 || i > Count())
        ErroIndiceLista(i);
    if (r)
        r->DataBase = m_db;
    m_regras.insert(m_regras.begin() + i, std::move(r));
}

void TParseTableXMLList::Atribuir(int i, TParseTableXML* regra)
{
    std::unique_ptr<TParseTableXML> r(regra);
    // Called only for its index check; the returned rule is not used.
    Items(i);
    if (r)
        r->DataBase = m_db;
    m_regras[size_t(i)] = std::move(r);
}

void TParseTableXMLList::Delete(int i)
{
    Items(i);
    m_regras.erase(m_regras.begin() + i);
}

void TParseTableXMLList::AtribuirDataBase(const QSqlDatabase& db)
{
    m_db = db;
    for (auto& r : m_regras)
        if (r)
            r->DataBase = db;
}

void TTreeViewXMLBD::Executar()
{
    TCursorEspera espera;
    QStringList xml;
    xml << CABECALHO_XML << QLatin1Char('<') + ElementoRaiz + QLatin1Char('>');
    for (int i = 0; i < Parses.Count(); ++i)
        if (TParseTableXML* r = Parses.Items(i))
            r->GerarXML(xml);
    // Every ampersand is escaped, also one of an entity a rule already wrote.
    for (QString& linha : xml)
        linha.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    xml << QStringLiteral("</") + ElementoRaiz + QLatin1Char('>') << RODAPE_XML;
    AtribuirXML(xml);
}
