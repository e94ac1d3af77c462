#pragma once
// For tests and benchmarks only: while an object of this class lives,
// TPlanilha starts `programa` in place of the reader program beside the
// running program (an empty name keeps that one) and gives it `prazoMs`
// instead of 60 s. The programs never use it.
#include <QString>

#include <cstdint>

class TLeitorPlanilhaSubstituto {
public:
    TLeitorPlanilhaSubstituto(const QString& programa, int prazoMs);
    ~TLeitorPlanilhaSubstituto();
    TLeitorPlanilhaSubstituto(const TLeitorPlanilhaSubstituto&) = delete;
    TLeitorPlanilhaSubstituto& operator=(const TLeitorPlanilhaSubstituto&) = delete;

    // The slots of the text tables that every read of this process looked
    // at, counted since it started: the work of finding each text again.
    static std::uint64_t SondagensDeTexto();
};
