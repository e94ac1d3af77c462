#pragma once
// Helpers of the hostile-input tests: random and mutated texts, and a check
// that only our own exceptions leave a reader.
#include "merrowin/Excecoes.h"
#include "RelogioCPU.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <random>

// The bound of a "gives up instead of hanging" check, in the CPU time of the
// test's thread (TRelogioCPU), from the time the work takes on an idle
// machine: three times that, and fifteen times in a build with
// AddressSanitizer, which runs several times slower. A hang or a quadratic
// blow-up still trips it. Where the work waits on another thread or a peer,
// the bound is a hang guard on the wall clock and far above what the work
// needs.
inline qint64 LimiteSemTravar(qint64 ms)
{
#if defined(__SANITIZE_ADDRESS__)
    return ms * 15;
#else
    return ms * 3;
#endif
}

// How many rounds of a long random sweep to run: all of them in the normal
// build, a quarter under AddressSanitizer, which is several times slower and
// runs the same code paths.
inline int RodadasDeVarredura(int rodadas)
{
#if defined(__SANITIZE_ADDRESS__)
    return rodadas / 4 > 0 ? rodadas / 4 : 1;
#else
    return rodadas;
#endif
}

// Runs `f`; our exceptions are fine, anything else fails the test. `entrada`
// names the input in the failure message.
inline void SoExcecoesNossas(const QString& entrada, const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "foreign exception for \"" << entrada.left(200).toStdString() << "\": " << e.what();
    } catch (...) {
        ADD_FAILURE() << "unknown exception for \"" << entrada.left(200).toStdString() << "\"";
    }
}

// Up to `maximo` characters drawn from `alfabeto`.
inline QString TextoAleatorio(std::mt19937& rng, int maximo, const QString& alfabeto)
{
    std::uniform_int_distribution<int> tamanho(0, maximo);
    std::uniform_int_distribution<int> letra(0, int(alfabeto.size()) - 1);
    QString r;
    const int n = tamanho(rng);
    for (int i = 0; i < n; ++i)
        r += alfabeto[letra(rng)];
    return r;
}

// One random edit of a valid text: a character changed, a few removed, a
// run doubled or a random run inserted.
inline QString Mutar(std::mt19937& rng, QString t, const QString& alfabeto)
{
    std::uniform_int_distribution<int> tipo(0, 3);
    std::uniform_int_distribution<int> letra(0, int(alfabeto.size()) - 1);
    const int pos = t.isEmpty() ? 0 : std::uniform_int_distribution<int>(0, int(t.size()) - 1)(rng);
    switch (tipo(rng)) {
    case 0:
        if (!t.isEmpty())
            t[pos] = alfabeto[letra(rng)];
        break;
    case 1:
        t.remove(pos, std::uniform_int_distribution<int>(1, 4)(rng));
        break;
    case 2:
        t.insert(pos, t.mid(pos, 5));
        break;
    default:
        t.insert(pos, TextoAleatorio(rng, 6, alfabeto));
    }
    return t;
}

// Whole-file bytes, empty when the file cannot be read.
inline QByteArray LerBytes(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline void GravarBytes(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(dados), dados.size());
}
