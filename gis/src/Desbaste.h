#pragma once
// The thinning of the map's lines and polygons (DesenharOtimizado): the
// first point, then every point 2 pixels or more away on either axis from
// the last one kept. Shared by the drawing routines and the projections'
// fast form for drawing.
#include "merrowin/GISUtils.h"

#include <cstdint>
#include <span>

namespace telvarn_interno {

class TDesbaste {
public:
    // Thins the points that follow those already given into `saida`, which
    // holds the points kept so far and has room for every point given.
    template <class Ponto>
    void Acrescentar(std::span<const TPoint> pontos, Ponto* saida)
    {
        size_t i = 0;
        if (m_mantidos == 0 && !pontos.empty()) {
            m_x = pontos[0].X;
            m_y = pontos[0].Y;
            saida[0] = Ponto(pontos[0].X, pontos[0].Y);
            m_mantidos = 1;
            i = 1;
        }
        // Without branches: which points are kept follows no pattern a
        // branch predictor could learn. Every point is written after the
        // last kept one, and counts only when kept.
        for (; i < pontos.size(); ++i) {
            const int64_t x = pontos[i].X, y = pontos[i].Y;
            // |dx| >= 2 or |dy| >= 2, as unsigned: dx + 1 > 2.
            const bool mantido = (uint64_t(x - m_x + 1) > 2) | (uint64_t(y - m_y + 1) > 2);
            saida[m_mantidos] = Ponto(pontos[i].X, pontos[i].Y);
            m_mantidos += mantido;
            m_x = mantido ? x : m_x;
            m_y = mantido ? y : m_y;
        }
    }

    int Mantidos() const { return m_mantidos; }

private:
    int64_t m_x = 0, m_y = 0;  // the last point kept
    int m_mantidos = 0;
};

}  // namespace telvarn_interno
