#pragma once
// Small builders shared by the shapefile tests.
#include "telvarn/GISElementos.h"
#include "telvarn/TratadorDeShapeFile.h"

#include "EntradasHostis.h"

#include "merrowin/Excecoes.h"

#include <QByteArray>
#include <QDir>
#include <QDate>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shapefile_teste {

using TPartes = std::initializer_list<std::initializer_list<TGISPosicao>>;

// A line or polygon with its vertices at the given world positions.
template <class T = TGISLinha>
T* Nova(TPartes partes)
{
    auto* l = new T;
    for (const auto& parte : partes) {
        auto* p = new TGISPosicaoList;
        for (const TGISPosicao& q : parte)
            p->Add(q);
        l->Partes.Add(p);
    }
    l->CalcularLimites();
    return l;
}

inline TGISPonto* NovoPonto(int lat, int lng)
{
    auto* p = new TGISPonto;
    p->AtribuirPosicao(GISPosicao(lat, lng));
    return p;
}

// The handler with a fixed date in the .dbf header.
class TTratadorDataFixa : public TTratadorDeShapeFile {
public:
    using TTratadorDeShapeFile::TTratadorDeShapeFile;
    static QDate Data() { return QDate(2024, 5, 17); }

protected:
    QDate DataDeGravacao() const override { return Data(); }
};

inline void Gravar(TGISObjetoList& lista, const QString& arquivo)
{
    TTratadorDataFixa t(&lista);
    t.Gravar(arquivo);
}

inline void Ler(TGISObjetoList& lista, const QString& arquivo)
{
    TTratadorDeShapeFile t(&lista);
    t.Ler(arquivo);
}

inline int32_t BE(const QByteArray& b, qsizetype pos)
{
    return qFromBigEndian<int32_t>(b.constData() + pos);
}
inline int32_t LE(const QByteArray& b, qsizetype pos)
{
    return qFromLittleEndian<int32_t>(b.constData() + pos);
}
inline uint16_t LE16(const QByteArray& b, qsizetype pos)
{
    return qFromLittleEndian<uint16_t>(b.constData() + pos);
}
inline double Double(const QByteArray& b, qsizetype pos)
{
    double v;
    std::memcpy(&v, b.constData() + pos, 8);
    return v;
}
inline void PorBE(QByteArray& b, qsizetype pos, int32_t v)
{
    qToBigEndian<int32_t>(v, b.data() + pos);
}
inline void PorLE(QByteArray& b, qsizetype pos, int32_t v)
{
    qToLittleEndian<int32_t>(v, b.data() + pos);
}
inline void PorDouble(QByteArray& b, qsizetype pos, double v)
{
    std::memcpy(b.data() + pos, &v, 8);
}

// Every world vertex of a line, part after part.
inline std::vector<std::vector<TGISPosicao>> Vertices(const TGISLinha& l)
{
    std::vector<std::vector<TGISPosicao>> r;
    for (int k = 0; k < l.Partes.Count(); ++k) {
        r.emplace_back();
        for (int i = 0; i < l.Partes[k]->Count(); ++i)
            r.back().push_back(l.ObterPonto(k, i));
    }
    return r;
}

// A set of `linhas` lines of `vertices` points each, whose names and pens
// tell it apart from the others.
inline std::unique_ptr<TGISObjetoList> Conjunto(const char* nome, int linhas, int vertices, TColor cor)
{
    auto lista = std::make_unique<TGISObjetoList>();
    for (int i = 0; i < linhas; ++i) {
        auto* parte = new TGISPosicaoList;
        for (int j = 0; j < vertices; ++j)
            parte->Add(GISPosicao(-50000 - i, -160000 - j * 7 - i % 5));
        auto* l = new TGISLinha;
        l->Partes.Add(parte);
        l->CalcularLimites();
        l->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("%1%2").arg(QLatin1String(nome)).arg(i));
        l->Pen.Cor = cor;
        lista->Add(l);
    }
    lista->CalcularLimites();
    return lista;
}

// Which of the sets the file set reads as: its name when it reads whole
// and matches one of them, else a description of what came back.
inline std::string LerComo(const QString& arquivo, const std::vector<std::pair<std::string, const TGISObjetoList*>>& sets)
{
    TGISObjetoList lido;
    try {
        Ler(lido, arquivo);
    } catch (const Exception& e) {
        return "read failed: " + e.Mensagem().toStdString();
    }
    for (const auto& [nome, s] : sets) {
        if (lido.Count() != s->Count())
            continue;
        bool igual = true;
        for (int i : {0, s->Count() / 2, s->Count() - 1}) {
            const auto* l = dynamic_cast<const TGISLinha*>(lido[i]);
            igual = igual && l && l->Informacoes.Lista() == (*s)[i]->Informacoes.Lista() && l->Pen == (*s)[i]->Pen &&
                    Vertices(*l) == Vertices(*static_cast<const TGISLinha*>((*s)[i]));
        }
        if (igual)
            return nome;
    }
    return "a set of " + std::to_string(lido.Count()) + " objects that is neither";
}

// A main file of `n` null-shape records, the smallest a record can be
// (its 8-byte header and a shape type), and an index that lists them and
// `extra` entries more (the last record again).
inline void GravarRegistrosNulos(const QString& base, int n, int extra)
{
    QByteArray shp(100, '\0');
    PorBE(shp, 0, 9994);
    PorLE(shp, 28, 1000);
    QByteArray shx = shp;
    for (int i = 0; i < n; ++i) {
        QByteArray r(12, '\0');
        PorBE(r, 0, i + 1);
        PorBE(r, 4, 2);  // content length in 16-bit words: the shape type
        shp += r;
    }
    for (int i = 0; i < n + extra; ++i) {
        QByteArray e(8, '\0');
        PorBE(e, 0, int32_t((100 + 12 * std::min(i, n - 1)) / 2));
        PorBE(e, 4, 2);
        shx += e;
    }
    PorBE(shp, 24, int32_t(shp.size() / 2));
    PorBE(shx, 24, int32_t(shx.size() / 2));
    GravarBytes(base + QLatin1String(".shp"), shp);
    GravarBytes(base + QLatin1String(".shx"), shx);
}

// The folder's files, by name.
inline std::string Arquivos(const QString& pasta)
{
    const QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return nomes.join(QLatin1Char(' ')).toStdString();
}

}  // namespace shapefile_teste

