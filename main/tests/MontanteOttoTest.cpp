// The Otto upstream rule, the main-stem rule and the sorted index that
// answers the upstream question.
#include "torvelin/Otto.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

struct CasoMontante {
    const char* clicado;
    const char* codigo;
    bool montante;
};

class OttoMontanteTest : public ::testing::TestWithParam<CasoMontante> {};

TEST_P(OttoMontanteTest, UpstreamRule)
{
    const CasoMontante c = GetParam();
    EXPECT_EQ(CodigoEstaAMontante(QString::fromLatin1(c.codigo), QString::fromLatin1(c.clicado)), c.montante)
        << "clicked " << c.clicado << ", code " << c.codigo;
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, OttoMontanteTest,
    ::testing::Values(
        // Clicked 7742: the prefix is 7742 itself.
        CasoMontante{"7742", "7742", true}, CasoMontante{"7742", "77421", true},
        CasoMontante{"7742", "774288", true}, CasoMontante{"7742", "7743", false},
        CasoMontante{"7742", "7752", false},
        // Clicked 77429: prefix 7742; 77421 lies below the click.
        CasoMontante{"77429", "77421", false}, CasoMontante{"77429", "77431", false},
        CasoMontante{"77429", "774291", true},
        // Only odd digits: empty prefix, everything from 7713 up in character order.
        CasoMontante{"7713", "7714", true}, CasoMontante{"7713", "772", true},
        CasoMontante{"7713", "8", true}, CasoMontante{"7713", "7712", false},
        CasoMontante{"7713", "1", false},
        // A zero is an even digit: it ends the prefix.
        CasoMontante{"7701", "7702", true}, CasoMontante{"7701", "7710", false},
        CasoMontante{"7710", "77101", true}, CasoMontante{"7710", "7711", false},
        CasoMontante{"7710", "7710", true}, CasoMontante{"7703", "77030", true},
        // Blanks around stored codes are not part of them; empty codes are no codes.
        CasoMontante{" 7742 ", "77421  ", true}, CasoMontante{"7742", "", false},
        CasoMontante{"7742", "   ", false}, CasoMontante{"", "7742", false},
        CasoMontante{"  ", "7742", false}));

TEST(OttoTest, Prefix)
{
    EXPECT_EQ(PrefixoOtto("7742"), "7742");
    EXPECT_EQ(PrefixoOtto("77429"), "7742");
    EXPECT_EQ(PrefixoOtto("7713"), "");
    EXPECT_EQ(PrefixoOtto(" 4213 "), "42");
    EXPECT_EQ(PrefixoOtto("7701"), "770");
}

TEST(OttoTest, MainStem)
{
    struct {
        const char* clicado;
        const char* codigo;
        bool principal;
    } casos[] = {
        {"7742", "77421", true}, {"7742", "774213", true}, {"7742", "77422", false},
        // The prefix is matched at the start only: 42 occurs again inside 42342.
        {"4213", "42342", false}, {"4213", "42135", true}, {"4213", "4213", true},
        {"4213", "4215", true}, {"4213", "4216", false}, {"7742", "", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CodigoNoCursoPrincipal(c.codigo, c.clicado), c.principal)
            << "clicked " << c.clicado << ", code " << c.codigo;
}

// A synthetic Otto network: a unit of n reaches splits into nine units of
// about n / 9 reaches, numbered 1..9, until one reach is left.
void GerarRede(const QString& codigo, int n, QStringList& saida)
{
    if (n <= 1) {
        saida.append(codigo);
        return;
    }
    const int base = n / 9, resto = n % 9;
    for (int i = 0; i < 9; ++i) {
        const int m = base + (i < resto ? 1 : 0);
        if (m > 0)
            GerarRede(codigo + QString::number(i + 1), m, saida);
    }
}

TEST(OttoTest, IndexMatchesScanOnANetwork)
{
    QStringList codigos;
    GerarRede(QString(), 10000, codigos);
    ASSERT_EQ(codigos.size(), 10000);
    std::mt19937 rng(42);
    std::shuffle(codigos.begin(), codigos.end(), rng);
    // A few stored codes with blanks around them, and a few reaches without code.
    for (int i = 0; i < 50; ++i)
        codigos[i * 97] = QLatin1Char(' ') + codigos[i * 97] + QLatin1String("  ");
    for (int i = 0; i < 10; ++i)
        codigos[i * 331 + 5] = QString();

    TIndiceOtto indice;
    indice.Reservar(int(codigos.size()));
    for (int i = 0; i < codigos.size(); ++i)
        indice.Adicionar(codigos[i], i);
    indice.Ordenar();
    EXPECT_EQ(indice.Total(), 9990);

    std::uniform_int_distribution<int> qual(0, int(codigos.size()) - 1);
    int comMaisDeUm = 0;
    for (int n = 0; n < 200; ++n) {
        const QString k = codigos[qual(rng)];
        std::vector<int> varredura;
        for (int i = 0; i < codigos.size(); ++i)
            if (CodigoEstaAMontante(codigos[i], k))
                varredura.push_back(i);
        const std::vector<int> r = indice.Montante(k);
        ASSERT_EQ(r, varredura) << "clicked " << k.toStdString();
        comMaisDeUm += r.size() > 1;
    }
    EXPECT_GT(comMaisDeUm, 20);
    // The outlet: every reach lies upstream of 1111 (shorter codes 1, 11, 111 do not exist).
    EXPECT_EQ(indice.Montante(QStringLiteral("1111")).size(), 9990u);
    EXPECT_TRUE(indice.Montante(QString()).empty());
}

// Clicks on the codes at each end of the index's blocks, and on codes that
// fall between stored ones, before all or after all, answer as the rules.
TEST(OttoTest, IndexAnswersAsTheRulesAtEveryBlockEdge)
{
    QStringList codigos;
    GerarRede(QString(), 5000, codigos);
    std::mt19937 rng(7);
    std::shuffle(codigos.begin(), codigos.end(), rng);
    TIndiceOtto indice;
    for (int i = 0; i < codigos.size(); ++i)
        indice.Adicionar(codigos[i], i);
    indice.Ordenar();
    QStringList ordenados = codigos;
    std::sort(ordenados.begin(), ordenados.end());
    QStringList cliques = {"0", "1", "11", "99999999", "5", "55555555"};
    for (qsizetype i = 0; i < ordenados.size(); i += 256)
        for (qsizetype j = std::max<qsizetype>(0, i - 2); j < std::min(ordenados.size(), i + 3); ++j)
            cliques << ordenados[j] << ordenados[j] + QLatin1Char('0') << ordenados[j].chopped(1);
    for (const QString& k : cliques) {
        std::vector<int> varredura;
        for (int i = 0; i < codigos.size(); ++i)
            if (CodigoEstaAMontante(codigos[i], k))
                varredura.push_back(i);
        ASSERT_EQ(indice.Montante(k), varredura) << "clicked " << k.toStdString();
    }
}

TEST(OttoTest, UnsortedIndexStillAnswers)
{
    TIndiceOtto indice;
    indice.Adicionar("77421", 0);
    indice.Adicionar("7741", 1);
    indice.Adicionar("7742", 2);
    EXPECT_EQ(indice.Montante("7742"), (std::vector<int>{0, 2}));
    indice.Ordenar();
    EXPECT_EQ(indice.Montante("7742"), (std::vector<int>{0, 2}));
}

} // namespace

// The index against the plain rules for sets of codes that all pack into
// numbers and for sets holding codes that do not (letters, more than 16
// digits), clicked with codes in and out of the set: the same positions in
// the same order and the same main-stem answers, sorted or not.
TEST(OttoTest, IndexAnswersAsTheRulesForEveryFormOfCode)
{
    QStringList base;
    GerarRede(QString(), 3000, base);
    std::mt19937 rng(11);
    std::shuffle(base.begin(), base.end(), rng);
    struct TCaso {
        const char* nome;
        QStringList extras;
    };
    const std::vector<TCaso> casos = {
        {"digits only", {QStringLiteral("1111111111111111"), QStringLiteral("9"), QStringLiteral(" 42 ")}},
        {"a letter", {QStringLiteral("77A1"), QStringLiteral("7")}},
        {"17 digits", {QStringLiteral("11111111111111111"), QStringLiteral("22222222222222223")}},
    };
    const QStringList clicadosExtras = {QStringLiteral("1"),   QStringLiteral("2"),  QStringLiteral("77A"),
                                        QStringLiteral("77A1"), QStringLiteral("0"), QStringLiteral("111111111111111111"),
                                        QStringLiteral(" 31 "), QStringLiteral("x"), QStringLiteral("99999999999999999")};
    for (const TCaso& caso : casos) {
        QStringList codigos = base;
        for (int i = 0; i < caso.extras.size(); ++i)
            codigos.insert(int(rng() % uint32_t(codigos.size())), caso.extras[i]);
        for (bool ordenar : {true, false}) {
            TIndiceOtto indice;
            for (int i = 0; i < codigos.size(); ++i)
                indice.Adicionar(codigos[i], i);
            if (ordenar)
                indice.Ordenar();
            QStringList clicados = clicadosExtras;
            for (int n = 0; n < 60; ++n)
                clicados << codigos[int(rng() % uint32_t(codigos.size()))];
            clicados << caso.extras;
            for (const QString& k : clicados) {
                std::vector<int> esperado;
                std::vector<bool> principalEsperado;
                for (int i = 0; i < codigos.size(); ++i)
                    if (CodigoEstaAMontante(codigos[i], k)) {
                        esperado.push_back(i);
                        principalEsperado.push_back(CodigoNoCursoPrincipal(codigos[i], k));
                    }
                std::vector<int> posicoes;
                std::vector<bool> principal;
                indice.Montante(k, posicoes, principal);
                ASSERT_EQ(posicoes, esperado) << caso.nome << ", clicked '" << k.toStdString() << "'";
                ASSERT_EQ(principal, principalEsperado) << caso.nome << ", clicked '" << k.toStdString() << "'";
                ASSERT_EQ(indice.Montante(k), esperado);
            }
        }
    }
}

TEST(OttoTest, PositionIndexedTwiceComesBackTwice)
{
    TIndiceOtto indice;
    for (int i = 0; i < 200; ++i)
        indice.Adicionar(QStringLiteral("1%1").arg(i % 9 + 1), i);
    indice.Adicionar(QStringLiteral("13"), 5);
    indice.Ordenar();
    const std::vector<int> r = indice.Montante(QStringLiteral("1"));
    ASSERT_EQ(r.size(), 201u);
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
    EXPECT_EQ(std::count(r.begin(), r.end(), 5), 2);
}
