#pragma once
// Small builders shared by the shapefile tests.
#include "telvarn/GISElementos.h"
#include "telvarn/TratadorDeShapeFile.h"

#include "EntradasHostis.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QtEndian>
#include <cstring>
#include <initializer_list>
#include <memory>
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

}  // namespace shapefile_teste

