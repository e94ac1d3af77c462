#pragma once
// Small records shared by the climatological windows.
#include <QString>
#include <array>

// A station id (as text) with twelve monthly values, January first.
struct TEstacaoValorAnual {
    QString Estacao;
    std::array<long double, 12> Valores{};
};
