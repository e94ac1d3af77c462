#pragma once
// Random plants for the properties of the regularised-flow search, shared by
// the model's tests and the wizard's.
#include <ostrel/Usina.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// A random plant the wizard accepts: seasonal positive flows over 3 to 15
// years, uses, a rising level curve, a positive surface, evaporation, a
// minimum level between the dead-volume level and mid-reservoir (or 0, not
// imported), and a useful volume no larger than the largest run of shortfall
// of the available flows below their mean. With no more storage than that the
// reservoir cannot lift the regularised flow above the mean by spending its
// initial fill.
struct TUsinaAleatoria {
    double volumeTotal = 0, volumeMorto = 0, nivelMinimo = 0, nivelMaximo = 0, vazaoInicial = 0;
    std::vector<double> volumeNivel, nivelArea, evaporacao;  // 5, 5 and 12 values
    int mesInicio = 1, anos = 1;                             // the period: anos x 12 months
    std::vector<double> naturais;
    double vmo = 0, usos = 0;
};

inline TUsinaAleatoria UsinaAleatoria(std::mt19937& g)
{
    auto u = [&g](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
    TUsinaAleatoria p;
    p.mesInicio = int(u(1, 13));
    p.anos = int(u(3, 16));
    const double media = u(5, 500), amplitude = u(0.3, 0.9), fase = u(0, 6.3);
    for (int i = 0; i < p.anos * 12; ++i)
        p.naturais.push_back(media * (1 + amplitude * std::sin(fase + i * 3.14159265358979 / 6)) * u(0.5, 1.5));
    p.vmo = media;
    p.usos = u(0, 1) < 0.3 ? 0 : u(0, 40);
    const double usos = p.vmo * p.usos / 100;
    std::vector<double> disponiveis;
    for (double q : p.naturais)
        disponiveis.push_back(q - usos > 0 ? q - usos : q);
    double mediaDisponivel = 0;
    for (double q : disponiveis)
        mediaDisponivel += q / double(disponiveis.size());
    double falta = 0, maiorFalta = 0;
    for (double q : disponiveis) {
        falta = std::max(0.0, falta + mediaDisponivel - q);
        maiorFalta = std::max(maiorFalta, falta);
    }
    TUsinaAleatoria& d = p;
    d.evaporacao.assign(12, 0.0);
    d.volumeMorto = u(0, 1) < 0.2 ? 0 : u(0, 2e9);
    d.volumeTotal = d.volumeMorto + maiorFalta * CUsina::SegundosMesBalanco * u(0.05, 1);
    const double vMax = d.volumeTotal / 1e6, c1 = u(0.005, 1);
    d.volumeNivel = {u(100, 800), c1, -c1 / (4 * vMax), 0, 0};
    const double nivelMorto = CUsina::Polinomio(d.volumeNivel, d.volumeMorto / 1e6);
    d.nivelMaximo = CUsina::Polinomio(d.volumeNivel, vMax);
    d.nivelMinimo = u(0, 1) < 0.2 ? 0 : nivelMorto + u(0, 0.5) * (d.nivelMaximo - nivelMorto);
    d.nivelArea = {u(0.1, 50), u(0, 2), 0, 0, 0};
    d.nivelArea[0] -= d.nivelArea[1] * d.volumeNivel[0];  // area a0 + a1 (level - c0)
    for (double& e : d.evaporacao)
        e = u(0, 200);
    d.vazaoInicial = u(0, 3 * media);
    return p;
}

