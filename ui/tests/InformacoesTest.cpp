/*
 * These tests cover three pieces that work together. TInformacoes is an ordered list of name=value
 * lines whose names match ignoring case. TItemComparacao tests one field's text against an operand
 * by field type and relational operator, and TComparacao applies a set of such rules to a list of
 * lines. TConfigurarInformacoes is a two-column grid that edits a TInformacoes through typed text
 * and keys. Rule evaluation reads numbers and dates through process-wide format settings, so the
 * tests that change them do so locally. Index errors throughout surface as EListError.
 */
#include "halvium/ConfigurarInformacoes.h"
#include "halvium/Informacoes.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QLineEdit>
#include <QFontMetrics>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// ------------------------------------------------------------------ TInformacoes

TEST(Informacoes, AddTrimsTheNameAndReplacesAnExistingOneInPlace)
{
    TInformacoes info;
    // The name is stored without its surrounding blanks, and index -1 appends at the end.
    info.Adicionar(QStringLiteral("  Nome  "), QStringLiteral("X"), -1);
    EXPECT_EQ(info.Lista(), QStringList{QStringLiteral("Nome=X")});
    info.Adicionar(QStringLiteral("Tipo"), QStringLiteral("rio"), -1);
    // NOME matches the existing Nome ignoring case, so only its value changes; the entry keeps its
    // first spelling and its place.
    info.Adicionar(QStringLiteral("NOME"), QStringLiteral("Y"), 0);
    EXPECT_EQ(info.Lista(), (QStringList{QStringLiteral("Nome=Y"), QStringLiteral("Tipo=rio")}));
    // A new name goes where it is asked to.
    info.Adicionar(QStringLiteral("Id"), QStringLiteral("7"), 1);
    // Inserting at 1 put Id between Nome and Tipo, shifting Tipo to index 2.
    EXPECT_EQ(info.ObterNomeCampo(1), QStringLiteral("Id"));
    // With three entries, index 9 is past the end, so the call throws and nothing is added; the
    // count below is still 3.
    EXPECT_THROW(info.Adicionar(QStringLiteral("Fora"), QStringLiteral("1"), 9), EListError);
    EXPECT_EQ(info.ObterTotal(), 3);
}

TEST(Informacoes, EmptyValuesDeleteExistingNamesAndKeepNewOnes)
{
    TInformacoes info;
    // A new name is kept even with an empty value, listed as Vazio= with nothing after the sign.
    info.Adicionar(QStringLiteral("Vazio"), QString(), -1);
    EXPECT_EQ(info.Lista(), QStringList{QStringLiteral("Vazio=")});
    info.Adicionar(QStringLiteral("A"), QStringLiteral("1"), -1);
    // For a name already present, here A matched by a, an empty value deletes the entry instead of
    // storing a blank.
    info.Adicionar(QStringLiteral("a"), QString(), -1);
    EXPECT_EQ(info.ObterIndiceCampo(QStringLiteral("A")), -1);

    // Assigning by an absent name adds it; reading it back as b shows the lookup ignores case.
    info.AtribuirValorCampoPorNome(QStringLiteral("B"), QStringLiteral("2"));
    EXPECT_EQ(info.ObterValorCampoPorNome(QStringLiteral("b")), QStringLiteral("2"));
    // Clearing by name follows the same rule as Adicionar: B goes and only Vazio= is left.
    info.AtribuirValorCampoPorNome(QStringLiteral("b"), QString());
    EXPECT_EQ(info.Lista(), QStringList{QStringLiteral("Vazio=")});

    info.AtribuirValorCampo(0, QStringLiteral("cheio"));
    EXPECT_EQ(info.Lista(), QStringList{QStringLiteral("Vazio=cheio")});
    // An empty value set by index also deletes, taking the list from one entry to none.
    info.AtribuirValorCampo(0, QString());
    EXPECT_EQ(info.ObterTotal(), 0);
}

TEST(Informacoes, LookupsOfAbsentNamesAndValuesHoldingEquals)
{
    TInformacoes info;
    // Only the first equals sign separates name from value, so the value keeps a=b=c whole.
    info.Adicionar(QStringLiteral("Url"), QStringLiteral("a=b=c"), -1);
    EXPECT_EQ(info.ObterValorCampoPorNome(QStringLiteral("URL")), QStringLiteral("a=b=c"));
    // An absent name yields an empty string from the value lookup and -1 from the index lookup,
    // without throwing.
    EXPECT_EQ(info.ObterValorCampoPorNome(QStringLiteral("Outro")), QString());
    EXPECT_EQ(info.ObterIndiceCampo(QStringLiteral("Outro")), -1);
}

TEST(Informacoes, RenamingCanMakeDuplicatesThatLookupsResolveToTheFirst)
{
    TInformacoes info;
    info.Adicionar(QStringLiteral("A"), QStringLiteral("1"), -1);
    info.Adicionar(QStringLiteral("B"), QStringLiteral("2"), -1);
    // Renaming does not check for a clash, so two entries now differ only in case.
    info.AtribuirNomeCampo(1, QStringLiteral("a"));
    EXPECT_EQ(info.Lista(), (QStringList{QStringLiteral("A=1"), QStringLiteral("a=2")}));
    // Index 1 holds a=2, yet reading its value gives 1: the value is found through that entry's
    // name, and the first match ignoring case is A.
    EXPECT_EQ(info.ObterValorCampo(1), QStringLiteral("1"));
    EXPECT_EQ(info.ObterIndiceCampo(QStringLiteral("a")), 0);
}

TEST(Informacoes, UpdateMergesLinesAndIgnoresItsOwnList)
{
    TInformacoes info;
    info.Adicionar(QStringLiteral("A"), QStringLiteral("1"), -1);
    // Passing the object's own list back to it is ignored, leaving one entry rather than
    // duplicates.
    info.Atualizar(info.Lista());
    EXPECT_EQ(info.ObterTotal(), 1);
    // Each line merges by name: a=9 overwrites A's value under the old spelling, the blanks around
    // C are trimmed, and D=x=y splits at its first equals sign only.
    info.Atualizar({QStringLiteral("a=9"), QStringLiteral(" C =3"), QStringLiteral("D=x=y")});
    EXPECT_EQ(info.Lista(),
              (QStringList{QStringLiteral("A=9"), QStringLiteral("C=3"), QStringLiteral("D=x=y")}));

    TInformacoes copia;
    copia.Assign(info);
    EXPECT_EQ(copia.Lista(), info.Lista());
}

TEST(Informacoes, IndexOperationsOutOfRangeRaiseListErrors)
{
    TInformacoes info;
    info.Adicionar(QStringLiteral("A"), QStringLiteral("1"), -1);
    // With one entry the only valid index is 0, so 1, -1 and 5 are all out of range, for reads,
    // writes and removal alike.
    const std::vector<std::function<void()>> operacoes = {
        [&] { info.ObterNomeCampo(1); },
        [&] { info.ObterValorCampo(-1); },
        [&] { info.AtribuirNomeCampo(1, QStringLiteral("x")); },
        [&] { info.AtribuirValorCampo(5, QStringLiteral("x")); },
        [&] { info.Remover(1); },
    };
    for (const auto& op : operacoes)
        EXPECT_THROW(op(), EListError);
    // None of the failing calls altered the list.
    EXPECT_EQ(info.Lista(), QStringList{QStringLiteral("A=1")});
}

// ---------------------------------------------------------------- TItemComparacao

struct CasoRegra {
    // tipo and operador set up the rule, operando becomes its Valor, valor is the text handed to
    // Avalia, and esperado is the outcome that call must give.
    TTipoCampo tipo;
    TOperadoresRelacionais operador;
    const char* operando;
    const char* valor;
    bool esperado;
};

class RegraTexto : public ::testing::TestWithParam<CasoRegra> {};

TEST_P(RegraTexto, Avalia)
{
    const CasoRegra c = GetParam();
    TItemComparacao regra;
    regra.Tipo = c.tipo;
    regra.Operador = c.operador;
    regra.Valor = QString::fromUtf8(c.operando);
    // On failure the message spells the operator through STR_OPERADOR_RELACIONAL, indexed by the
    // enum value.
    EXPECT_EQ(regra.Avalia(QString::fromUtf8(c.valor)), c.esperado)
        << STR_OPERADOR_RELACIONAL[c.operador].toStdString() << " '" << c.operando << "' on '"
        << c.valor << "'";
}

// The evaluated text sits on the left of each comparison: string oprMaior with abc holds for ABD,
// since ABD is above abc ignoring case. Text that fails to parse on either side gives false, text
// operators on integers and dates give false, and an empty pattern or value never matches prefix,
// suffix or contains. Dates here are read day first with optional leading zeros and seconds, a
// date alone sorts before the same date at 10:30, and an impossible 31/02 fails.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegraTexto,
    ::testing::Values(
        CasoRegra{tcInteiro, oprMaior, "10", "11", true},
        CasoRegra{tcInteiro, oprMaior, "10", "10", false},
        CasoRegra{tcInteiro, oprMaior, "10", "dez", false},
        CasoRegra{tcInteiro, oprMaior, "dez", "11", false},
        CasoRegra{tcInteiro, oprMenorIgual, "10", "-3", true},
        CasoRegra{tcInteiro, oprDiferente, "10", "10", false},
        CasoRegra{tcInteiro, oprPrefixo, "1", "10", false},
        CasoRegra{tcString, oprSufixo, "ab", "xab", true},
        CasoRegra{tcString, oprSufixo, "ab", "abab", false},  // only the first occurrence counts
        CasoRegra{tcString, oprSufixo, "ab", "AB", true},
        CasoRegra{tcString, oprSufixo, "ab", "b", false},     // pattern longer than the value
        CasoRegra{tcString, oprSufixo, "a", "", false},
        CasoRegra{tcString, oprSufixo, "", "abc", false},
        CasoRegra{tcString, oprSufixo, "", "", false},
        CasoRegra{tcString, oprPrefixo, "Rio", "rio Negro", true},
        CasoRegra{tcString, oprPrefixo, "rio", "o rio", false},
        CasoRegra{tcString, oprPrefixo, "", "abc", false},
        CasoRegra{tcString, oprNoTexto, "GRO", "rio negro", true},
        CasoRegra{tcString, oprNoTexto, "", "abc", false},
        CasoRegra{tcString, oprNoTexto, "x", "", false},
        CasoRegra{tcString, oprIgualdade, "abc", "ABC", true},
        CasoRegra{tcString, oprMaior, "abc", "ABD", true},
        CasoRegra{tcString, oprMenor, "b", "a", true},
        CasoRegra{tcString, oprMaiorIgual, "b", "a", false},
        CasoRegra{tcDataHora, oprMaior, "31/12/2019", "02/01/2020", true},
        CasoRegra{tcDataHora, oprIgualdade, "01/02/2020 10:30", "1/2/2020 10:30:00", true},
        CasoRegra{tcDataHora, oprMenor, "01/02/2020 10:30", "01/02/2020", true},
        CasoRegra{tcDataHora, oprMaior, "01/01/2020", "31/02/2020", false},
        CasoRegra{tcDataHora, oprIgualdade, "01/01/2020", "ontem", false},
        CasoRegra{tcDataHora, oprNoTexto, "2020", "01/01/2020", false}));

// Real operands follow the process decimal separator.
class RegraReal : public ::testing::TestWithParam<QChar> {};

TEST_P(RegraReal, FollowsTheProcessSeparator)
{
    // The separator object is built from the parameter, so one run parses reals with a dot and the
    // other with a comma.
    TSeparadorDecimalTemporario separador(GetParam());
    const QString s = QString(GetParam());
    TItemComparacao regra;
    regra.Tipo = tcReal;
    regra.Operador = oprMaiorIgual;
    // The operand is 1.5 or 1,5; the values 2.25 and 1.5 pass as at least that, and 1.49 does not.
    regra.Valor = QStringLiteral("1") + s + QStringLiteral("5");
    EXPECT_TRUE(regra.Avalia(QStringLiteral("2") + s + QStringLiteral("25")));
    EXPECT_TRUE(regra.Avalia(QStringLiteral("1") + s + QStringLiteral("5")));
    EXPECT_FALSE(regra.Avalia(QStringLiteral("1") + s + QStringLiteral("49")));
    // The separator not in force makes the text unparsable, so 2,5 fails under a dot and 2.5 under
    // a comma.
    const QString outro = GetParam() == u'.' ? QStringLiteral("2,5") : QStringLiteral("2.5");
    EXPECT_FALSE(regra.Avalia(outro));
    regra.Operador = oprSufixo;
    // Suffix is a text operator and does not hold for a real, even on an identical string.
    EXPECT_FALSE(regra.Avalia(QStringLiteral("1") + s + QStringLiteral("5")));
}

INSTANTIATE_TEST_SUITE_P(Separadores, RegraReal, ::testing::Values(QChar(u'.'), QChar(u',')));

// Date-time operands are read in the process's date format and separators.
TEST(ItemComparacao, DatesFollowTheProcessDateFormat)
{
    // The current settings are copied and written back by Restaurar's destructor when the test
    // ends, so the formats set below do not reach later tests.
    const TFormatSettings antes = FormatSettings();
    struct Restaurar {
        TFormatSettings fs;
        ~Restaurar() { FormatSettings() = fs; }
    } restaurar{antes};

    TItemComparacao regra;
    regra.Tipo = tcDataHora;
    regra.Operador = oprIgualdade;

    // Year first with a dash: 2020-2-1 reads as the same day as 2020-02-01, and the slash form no
    // longer parses.
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    FormatSettings().DateSeparator = u'-';
    regra.Valor = QStringLiteral("2020-02-01");
    EXPECT_TRUE(regra.Avalia(QStringLiteral("2020-2-1")));
    EXPECT_FALSE(regra.Avalia(QStringLiteral("01/02/2020")));

    // Month first, with a dot between hours and minutes: the operand is 1 February 10:30, matched
    // by 2/1/2020 10.30.00.
    FormatSettings().ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    FormatSettings().DateSeparator = u'/';
    FormatSettings().TimeSeparator = u'.';
    regra.Valor = QStringLiteral("02/01/2020 10.30");
    EXPECT_TRUE(regra.Avalia(QStringLiteral("2/1/2020 10.30.00")));
    regra.Operador = oprMenor;
    // 01/31/2020 reads as 31 January, which sorts before the operand.
    EXPECT_TRUE(regra.Avalia(QStringLiteral("01/31/2020")));
    EXPECT_FALSE(regra.Avalia(QStringLiteral("31/01/2020")));  // no 31st month
}

TEST(ItemComparacao, AnUnknownTypeAcceptsEverything)
{
    TItemComparacao regra;
    // A value outside the enumerators used elsewhere makes Avalia hold whatever the operand and
    // text.
    regra.Tipo = static_cast<TTipoCampo>(9);
    regra.Valor = QStringLiteral("x");
    EXPECT_TRUE(regra.Avalia(QStringLiteral("y")));
}

// ------------------------------------------------------------------- TComparacao

namespace {
// Builds a heap rule for TComparacao::Add; the tests never delete rules they add, and a rule taken
// back with Extract is held by a unique_ptr instead.
TItemComparacao* Regra(const char* campo, TTipoCampo tipo, TOperadoresRelacionais op, const char* valor)
{
    auto* r = new TItemComparacao;
    r->Campo = QString::fromUtf8(campo);
    r->Tipo = tipo;
    r->Operador = op;
    r->Valor = QString::fromUtf8(valor);
    return r;
}
}  // namespace

TEST(Comparacao, OnlyTheFirstRuleOfAFieldCounts)
{
    TComparacao regras;
    regras.Add(Regra("Area", tcInteiro, oprMaior, "10"));
    regras.Add(Regra("AREA", tcInteiro, oprMenor, "5"));
    // Two rules name the same field ignoring case; IndexOf and Avalia both stop at the first, so
    // 20 passes Area > 10 though it fails AREA < 5.
    EXPECT_EQ(regras.IndexOf(QStringLiteral("area")), 0);
    EXPECT_TRUE(regras.Avalia(QStringLiteral("area"), QStringLiteral("20")));
    // A field that no rule names passes.
    EXPECT_TRUE(regras.Avalia(QStringLiteral("Outro"), QStringLiteral("qualquer")));
}

TEST(Comparacao, AllRulesMustHoldAndEveryRuledFieldMustBePresent)
{
    TComparacao regras;
    // With no rules, even an empty list of lines passes.
    EXPECT_TRUE(regras.Avalia(QStringList{}));
    regras.Add(Regra("Nome", tcString, oprPrefixo, "rio"));
    regras.Add(Regra("Area", tcInteiro, oprMaior, "10"));
    // Lines without a rule, such as x=1, are skipped, and field names match ignoring case.
    EXPECT_TRUE(regras.Avalia({QStringLiteral("x=1"), QStringLiteral("NOME=Rio Azul"), QStringLiteral("area=11")}));
    // Area has a rule but no line, which fails the whole set.
    EXPECT_FALSE(regras.Avalia({QStringLiteral("Nome=Rio Azul")}));
    EXPECT_FALSE(regras.Avalia({QStringLiteral("Nome=Lago"), QStringLiteral("Area=11")}));
}

TEST(Comparacao, AtLeastOnePassesOnTheFirstLineWithoutARule)
{
    TComparacao regras;
    // fgPeloMenosUm needs just one passing line; an empty list has none, so it fails.
    regras.Regra = fgPeloMenosUm;
    regras.Add(Regra("Area", tcInteiro, oprMaior, "10"));
    EXPECT_FALSE(regras.Avalia(QStringList{}));
    EXPECT_FALSE(regras.Avalia({QStringLiteral("Area=3")}));
    // Nome=x has no rule and so counts as passing, which is enough here though Area=3 fails.
    EXPECT_TRUE(regras.Avalia({QStringLiteral("Area=3"), QStringLiteral("Nome=x")}));
    EXPECT_TRUE(regras.Avalia({QStringLiteral("area=12")}));
}

TEST(Comparacao, ExtractFindsTheRuleByFieldAndLeavesItAlive)
{
    TComparacao regras;
    TItemComparacao* area = Regra("Area", tcInteiro, oprMaior, "10");
    regras.Add(Regra("Nome", tcString, oprIgualdade, "x"));
    regras.Add(area);
    TItemComparacao chave;
    chave.Campo = QStringLiteral("AREA");
    // Extract matches the key's Campo ignoring case and returns the stored pointer without
    // deleting it; the unique_ptr now owns it.
    std::unique_ptr<TItemComparacao> tirada(regras.Extract(&chave));
    EXPECT_EQ(tirada.get(), area);
    EXPECT_EQ(tirada->Valor, QStringLiteral("10"));
    EXPECT_EQ(regras.Count(), 1);
    // A second extract finds nothing and throws, unlike TObServerList::Extract, which returns
    // null.
    EXPECT_THROW(regras.Extract(&chave), EListError);
    // Remove returns the index the rule had.
    EXPECT_EQ(regras.Remove(regras.First()), 0);
    EXPECT_EQ(regras.Count(), 0);
    // On an empty set, both indexed access and end access throw.
    EXPECT_THROW(regras.Obter(0), EListError);
    EXPECT_THROW(regras.Last(), EListError);
}

// ------------------------------------------------------- TConfigurarInformacoes

namespace {
// Writes straight into Lista(), so lines go in as given, without Adicionar's trimming or name
// merging.
TInformacoes Lista(std::initializer_list<QString> linhas)
{
    TInformacoes info;
    info.Lista() = QStringList(linhas);
    return info;
}
}  // namespace

TEST(ConfigurarInformacoes, ShowsOneRowPerAttributeAndSizesColumns)
{
    TConfigurarInformacoes grade;
    // Even with no attributes the grid shows one blank row, with names in column 0 and values in
    // column 1.
    EXPECT_EQ(grade.rowCount(), 1);
    EXPECT_EQ(grade.columnCount(), 2);
    grade.AtribuirInformacoes(Lista({QStringLiteral("Nome=Rio"), QStringLiteral("Descricao=um texto bem mais comprido")}));
    ASSERT_EQ(grade.rowCount(), 2);
    EXPECT_EQ(grade.item(1, 0)->text(), QStringLiteral("Descricao"));
    EXPECT_EQ(grade.item(0, 1)->text(), QStringLiteral("Rio"));
    // Column widths are counted in widths of X, one more than the longest text: Descricao has 9
    // characters, so column 0 is 10 wide.
    const int x = QFontMetrics(grade.font()).horizontalAdvance(QLatin1Char('X'));
    EXPECT_EQ(grade.columnWidth(0), x * 10);
    EXPECT_EQ(grade.columnWidth(1), x * 27);  // 26 characters + 1

    grade.IncluirLinha(QStringLiteral("Id"), QStringLiteral("4"));
    EXPECT_EQ(grade.rowCount(), 3);
    // Clearing the list does not touch the grid until Atualizar rebuilds it, back to the single
    // blank row.
    grade.Informacoes().Limpar();
    grade.Atualizar();
    EXPECT_EQ(grade.rowCount(), 1);
    EXPECT_EQ(grade.item(0, 0)->text(), QString());
}

TEST(ConfigurarInformacoes, TypedTextRenamesOrSetsValuesButBlankTextChangesNothing)
{
    TConfigurarInformacoes grade;
    grade.AtribuirInformacoes(Lista({QStringLiteral("Nome=Rio")}));
    // The arguments are column then row: column 0 renames the attribute in that row, and column 1
    // sets its value.
    grade.SetEditText(0, 0, QStringLiteral("Titulo"));
    grade.SetEditText(1, 0, QStringLiteral("Lago"));
    EXPECT_EQ(grade.Informacoes().Lista(), QStringList{QStringLiteral("Titulo=Lago")});
    // Text made only of blanks leaves the attribute as it was, though the cell itself shows the
    // blanks.
    grade.SetEditText(1, 0, QStringLiteral("   "));
    EXPECT_EQ(grade.Informacoes().Lista(), QStringList{QStringLiteral("Titulo=Lago")});
    EXPECT_EQ(grade.item(0, 1)->text(), QStringLiteral("   "));
}

TEST(ConfigurarInformacoes, TheFirstRowOfAnEmptyListBecomesAnAttribute)
{
    TConfigurarInformacoes grade;
    // Naming the placeholder row of an empty grid adds an attribute with an empty value.
    grade.SetEditText(0, 0, QStringLiteral("Nome"));
    EXPECT_EQ(grade.Informacoes().Lista(), QStringList{QStringLiteral("Nome=")});
    grade.SetEditText(1, 0, QStringLiteral("Rio"));
    EXPECT_EQ(grade.Informacoes().Lista(), QStringList{QStringLiteral("Nome=Rio")});
}

TEST(ConfigurarInformacoes, KeysAddAndDropRows)
{
    TConfigurarInformacoes grade;
    grade.AtribuirInformacoes(Lista({QStringLiteral("A=1"), QStringLiteral("B=2")}));
    // The grid is shown and focused so QTest key clicks reach it; the cursor starts on the last
    // row's value cell.
    grade.show();
    grade.setFocus();
    grade.setCurrentCell(1, 1);

    // Down on a named last row opens a new, empty row.
    QTest::keyClick(&grade, Qt::Key_Down);
    EXPECT_EQ(grade.rowCount(), 3);
    EXPECT_EQ(grade.currentRow(), 2);
    // The new row is backed by an unnamed attribute, which counts in the total.
    EXPECT_EQ(grade.Informacoes().ObterTotal(), 3);

    // Down again on the unnamed last row adds nothing.
    QTest::keyClick(&grade, Qt::Key_Down);
    EXPECT_EQ(grade.rowCount(), 3);

    // Up on the unnamed last row drops it.
    QTest::keyClick(&grade, Qt::Key_Up);
    // Leaving the unnamed row upward removes it from both the grid and the list, and the cursor
    // moves to row 1.
    EXPECT_EQ(grade.rowCount(), 2);
    EXPECT_EQ(grade.currentRow(), 1);
    EXPECT_EQ(grade.Informacoes().Lista(), (QStringList{QStringLiteral("A=1"), QStringLiteral("B=2")}));

    // Ctrl+Delete with two rows only empties the last row's cells.
    QTest::keyClick(&grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grade.Informacoes().ObterTotal(), 2);
    EXPECT_EQ(grade.item(1, 0)->text(), QString());

    // With three rows it removes the current attribute.
    grade.AtribuirInformacoes(Lista({QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")}));
    // Row 1 holds B; after its removal, C moves up into that row.
    grade.setCurrentCell(1, 0);
    QTest::keyClick(&grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grade.Informacoes().Lista(), (QStringList{QStringLiteral("A=1"), QStringLiteral("C=3")}));
    EXPECT_EQ(grade.rowCount(), 2);
}

TEST(ConfigurarInformacoes, LeavingARowWithABlankValueRemovesIt)
{
    TConfigurarInformacoes grade;
    grade.AtribuirInformacoes(Lista({QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")}));
    grade.show();
    grade.setFocus();
    grade.setCurrentCell(1, 1);
    // The attribute keeps its name and stays counted until the cursor leaves the row.
    QTest::keyClick(&grade, Qt::Key_Delete);  // empties the value cell only
    EXPECT_EQ(grade.Informacoes().ObterTotal(), 3);
    // Moving down off a row whose value is blank removes that attribute, so B goes.
    QTest::keyClick(&grade, Qt::Key_Down);
    EXPECT_EQ(grade.Informacoes().Lista(), (QStringList{QStringLiteral("A=1"), QStringLiteral("C=3")}));
    EXPECT_EQ(grade.rowCount(), 2);
}

TEST(ConfigurarInformacoes, TabInsideTheCellEditorCommitsAndOpensANewRow)
{
    TConfigurarInformacoes grade;
    grade.AtribuirInformacoes(Lista({QStringLiteral("A=1")}));
    grade.show();
    grade.setFocus();
    grade.setCurrentCell(0, 1);
    // Editing opens a QLineEdit as the grid's child; TextoAnterior holds the cell's text from the
    // moment editing began.
    grade.editItem(grade.item(0, 1));
    auto* editor = grade.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grade.TextoAnterior(), QStringLiteral("1"));
    editor->setText(QStringLiteral("42"));
    // Tab inside the editor commits 42 to the attribute, and from the last row it opens a new row
    // and moves there.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grade.Informacoes().ObterValorCampo(0), QStringLiteral("42"));
    EXPECT_EQ(grade.rowCount(), 2);
    EXPECT_EQ(grade.currentRow(), 1);
}
