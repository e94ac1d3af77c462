#pragma once
// For tests only: while an object of this class lives, TPlanilha starts
// `programa` in place of the reader program beside the running program (an
// empty name keeps that one) and gives it `prazoMs` instead of 60 s. The
// programs never use it.
#include <QString>

class TLeitorPlanilhaSubstituto {
public:
    TLeitorPlanilhaSubstituto(const QString& programa, int prazoMs);
    ~TLeitorPlanilhaSubstituto();
    TLeitorPlanilhaSubstituto(const TLeitorPlanilhaSubstituto&) = delete;
    TLeitorPlanilhaSubstituto& operator=(const TLeitorPlanilhaSubstituto&) = delete;
};
