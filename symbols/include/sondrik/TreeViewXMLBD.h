#pragma once
// The XML tree view filled from database tables: each rule appends the XML
// lines of its table, and Executar loads the whole text into the tree.
#include "sondrik/TreeViewXML.h"

#include <QSqlDatabase>
#include <memory>
#include <vector>

class TParseTableXML {
public:
    virtual ~TParseTableXML() = default;
    QSqlDatabase DataBase;
    // Appends the XML lines of the rule's table.
    virtual void GerarXML(QStringList& xml) = 0;
};

// Owns its rules and gives each the list's connection when it is added,
// inserted or assigned.
class TParseTableXMLList {
public:
    int Count() const { return int(m_regras.size()); }
    TParseTableXML* Items(int i) const;  // throws EListError
    int Add(TParseTableXML* regra);
    void Insert(int i, TParseTableXML* regra);
    void Atribuir(int i, TParseTableXML* regra);
    void Delete(int i);
    void Clear() { m_regras.clear(); }
    void AtribuirDataBase(const QSqlDatabase& db);
    const QSqlDatabase& DataBase() const { return m_db; }

private:
    std::vector<std::unique_ptr<TParseTableXML>> m_regras;
    QSqlDatabase m_db;
};

class TTreeViewXMLBD : public TTreeViewXML {
    Q_OBJECT
public:
    explicit TTreeViewXMLBD(QWidget* parent = nullptr) : TTreeViewXML(parent) {}

    const QSqlDatabase& DataBase() const { return Parses.DataBase(); }
    void AtribuirDataBase(const QSqlDatabase& db) { Parses.AtribuirDataBase(db); }
    TParseTableXMLList Parses;

    // Header, <ElementoRaiz>, every rule's lines, every "&" doubled as
    // "&amp;", </ElementoRaiz>, then loads the text (AtribuirXML).
    void Executar();
};
