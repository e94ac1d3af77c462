/*
 * Monthly value series for stations, with the statistics used to fill their gaps. A TSequencia
 * owns a list of cells, each holding a date, a value and an origin that records how the value came
 * in. Cells are found by calendar month within the series' start and end dates, and a series can
 * be written into a QTableWidget row that keeps a pointer back to it. TEstatistica fits a straight
 * line and a correlation between two stored vectors. TEstatisticaAreaDrenagem estimates a target
 * series as a weighted sum of base series and measures the fit over months where every series
 * holds usable data.
 */
#include "torvelin/Sequencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QDate>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

// ---------------------------------------------------------------- origins

const TColor CoresOrigem[QuantidadeOrigens] = {
    0x000000,  // observed: black
    0x0000FF,  // typed: red
    0x008000,  // estimated: green
    0x808080,  // imported: grey
    0xFF0000,  // missing: blue
};

TColor CorDaOrigem(TOrigemCelula origem)
{
    const int i = static_cast<int>(origem);
    // An origin outside the table falls back to the first colour, so a corrupt value still draws.
    return i >= 0 && i < QuantidadeOrigens ? CoresOrigem[i] : CoresOrigem[0];
}

int CodigoGravadoDaOrigem(TOrigemCelula origem)
{
    // Only typed, estimated and imported origins have a stored code (3, 1 and 2); every other
    // origin maps to -1.
    switch (origem) {
    case ocDigitado: return 3;
    case ocEstimado: return 1;
    case ocImportado: return 2;
    default: return -1;
    }
}

// ---------------------------------------------------------------- cells

void TCelula::Atribuir(TOrigemCelula origem, double valor)
{
    Origem = origem;
    Valor = valor;
}

static void ChecarIndice(int i, int quantidade)
{
    // Shared bounds check for the lists and vectors below: any index outside 0..quantidade-1,
    // including any index into an empty container, throws EListError naming the index.
    if (i < 0 || i >= quantidade)
        throw EListError(QStringLiteral("Índice de lista fora dos limites (%1)").arg(i));
}

TCelula* TCelulaList::ObterItem(int i) const
{
    ChecarIndice(i, Count());
    return m_itens[static_cast<size_t>(i)].get();
}

void TCelulaList::Adicionar(TCelula* celula)
{
    // The list takes ownership of the cell; Limpar or the list's destruction frees it.
    m_itens.emplace_back(celula);
}

void TCelulaList::Limpar()
{
    m_itens.clear();
}

// ---------------------------------------------------------------- months

static QDate DataDoSerial(TDateTime serial)
{
    // NaN or infinite serials throw here instead of reaching the conversion.
    if (!std::isfinite(serial))
        throw EConvertError(QStringLiteral("Data inválida"));
    return SerialToDate(serial);
}

int ContarMeses(TDateTime inicio, TDateTime fim)
{
    const QDate a = DataDoSerial(inicio);
    const QDate b = DataDoSerial(fim);
    // Counts calendar months inclusively and ignores days: 15 Jan 2020 to 2 Mar 2020 gives 0*12 +
    // 3 - 1 + 1 = 3; an end month before the start month goes negative and is clamped to 0.
    const int meses = (b.year() - a.year()) * 12 + b.month() - a.month() + 1;
    return std::max(meses, 0);
}

// The first day of the k-th month after the month of `data`.
static TDateTime PrimeiroDiaDoMes(TDateTime data, int k)
{
    const QDate d = DataDoSerial(data);
    // Moving to day 1 before adding months keeps short months from shifting the result: 31 Jan
    // with k = 1 gives 1 Feb.
    return DateToSerial(QDate(d.year(), d.month(), 1).addMonths(k));
}

// The calendar month of a date as a count of months (year * 12 + month - 1);
// nothing for a value that is no date.
static std::optional<qint64> NumeroDoMes(TDateTime data)
{
    // Far beyond any calendar the date type can hold.
    if (!(std::fabs(data) < 1e9))
        return std::nullopt;
    const QDate d = SerialToDate(data);
    if (!d.isValid())
        return std::nullopt;
    // March 2020 gives 2020*12 + 2 = 24242, so consecutive months differ by 1, across year
    // boundaries too.
    return qint64(d.year()) * 12 + d.month() - 1;
}

// ---------------------------------------------------------------- series

TSequencia::TSequencia(const QString& nome, int quantidade) : Nome(nome)
{
    DefinirQuantidade(quantidade);
}

TSequencia::TSequencia(const QString& nome, TDateTime dataInicial, TDateTime dataFinal)
    : Nome(nome), DataInicial(dataInicial), DataFinal(dataFinal)
{
    // One cell per month of the period, dated the first of the month and marked missing with value
    // -1; an empty or reversed period gives no cells.
    const int n = ContarMeses(dataInicial, dataFinal);
    for (int k = 0; k < n; ++k) {
        auto* c = new TCelula;
        c->Data = PrimeiroDiaDoMes(dataInicial, k);
        c->Atribuir(ocAusente, -1.0);
        Celulas.Adicionar(c);
    }
}

void TSequencia::DefinirQuantidade(int n)
{
    // Every existing cell and its value is discarded and replaced by a default-constructed cell.
    Celulas.Limpar();
    for (int k = 0; k < n; ++k)
        Celulas.Adicionar(new TCelula);
}

void TSequencia::AtribuirCelula(int i, TOrigemCelula origem, double valor)
{
    ObterCelula(i)->Atribuir(origem, valor);
}

TCelula* TSequencia::LocalizarCelulaPorData(TDateTime data) const
{
    // Cells stand for whole months and carry any day of their month (the day
    // a row was stored with, or the first): the month decides, never the day.
    const auto mes = NumeroDoMes(data);
    // The bounds come from DataInicial and DataFinal, not from the cells, so a date outside them
    // gives null even if some cell carries that month.
    const auto inicio = NumeroDoMes(DataInicial);
    const auto fim = NumeroDoMes(DataFinal);
    if (!mes || !inicio || !fim || *mes < *inicio || *mes > *fim)
        return nullptr;
    const int n = Quantidade();
    if (n == 0)
        return nullptr;
    // One cell a month in month order: the month's cell lies at its distance
    // from the first cell's month.
    if (const auto primeiro = NumeroDoMes(Celulas.ObterItem(0)->Data)) {
        // With cells starting in Jan 2020, any day of Apr 2020 gives i = 3; the cell's own month
        // is still checked because the cells may not be consecutive.
        const qint64 i = *mes - *primeiro;
        if (i >= 0 && i < n) {
            TCelula* c = Celulas.ObterItem(int(i));
            if (NumeroDoMes(c->Data) == mes)
                return c;
        }
    }
    // A series whose cells are not all dated: the cell dated in the month.
    for (int i = 0; i < n; ++i) {
        TCelula* c = Celulas.ObterItem(i);
        if (NumeroDoMes(c->Data) == mes)
            return c;
    }
    // Null when no cell carries the month.
    return nullptr;
}

TCelula* TSequencia::AtribuirValorNaData(TDateTime data, TOrigemCelula origem, double valor)
{
    TCelula* c = LocalizarCelulaPorData(data);
    if (c) {
        // The cell keeps the caller's exact date, not the first of the month, which is why lookups
        // compare months only.
        c->Data = data;
        c->Atribuir(origem, valor);
    }
    // Null means the date fell outside the period or no cell carries its month, and nothing was
    // written.
    return c;
}

static void EscreverCelulaGrade(QTableWidget* grade, int linha, int coluna, const QString& texto)
{
    // Reusing an existing item keeps data set on it earlier, such as the series pointer in column
    // 0.
    if (QTableWidgetItem* item = grade->item(linha, coluna))
        item->setText(texto);
    else
        grade->setItem(linha, coluna, new QTableWidgetItem(texto));
}

void TSequencia::PreencherLinhaGrade(QTableWidget* grade, int linha, TDateTime dataInicial,
                                     TDateTime dataFinal)
{
    if (!grade || linha < 0)
        return;
    // Rows are only ever added; a grid that is already taller is left as it is.
    if (grade->rowCount() <= linha)
        grade->setRowCount(linha + 1);
    const int meses = ContarMeses(dataInicial, dataFinal);
    // Earlier rows may have widened the grid for longer periods.
    if (grade->columnCount() < meses + 1)
        grade->setColumnCount(meses + 1);

    EscreverCelulaGrade(grade, linha, 0, Nome);
    // The series address is stored as an integer under PapelSequenciaGrade so SequenciaDaLinha can
    // recover it; it stays valid only while this series exists.
    grade->item(linha, 0)->setData(PapelSequenciaGrade,
                                   QVariant::fromValue(reinterpret_cast<quintptr>(this)));

    // One column per calendar month, from the month of the start date.
    for (int k = 0; k < meses; ++k) {
        const TCelula* c = LocalizarCelulaPorData(PrimeiroDiaDoMes(dataInicial, k));
        QString texto;
        // Months outside the series or marked missing are written as empty text, clearing any
        // earlier value; others are written as fixed-point with two decimals.
        if (c && c->Origem != ocAusente)
            texto = FloatToStrF(c->Valor, TFloatFormat::ffFixed, 10, 2);
        EscreverCelulaGrade(grade, linha, k + 1, texto);
    }
}

TSequencia* SequenciaDaLinha(const QTableWidget* grade, int linha)
{
    if (!grade)
        return nullptr;
    const QTableWidgetItem* item = grade->item(linha, 0);
    if (!item)
        return nullptr;
    // An item without data under this role converts to 0, which yields null.
    return reinterpret_cast<TSequencia*>(item->data(PapelSequenciaGrade).value<quintptr>());
}

// ---------------------------------------------------------------- series list

TSeqList::~TSeqList()
{
    // Owning lists delete their series here; non-owning lists only forget them.
    Limpar();
}

TSequencia* TSeqList::ObterItem(int i) const
{
    ChecarIndice(i, Count());
    return m_itens[static_cast<size_t>(i)];
}

void TSeqList::Adicionar(TSequencia* s)
{
    m_itens.push_back(s);
}

void TSeqList::Remover(TSequencia* s)
{
    // Only the first occurrence is removed; a series not in the list is ignored and not deleted.
    auto it = std::find(m_itens.begin(), m_itens.end(), s);
    if (it == m_itens.end())
        return;
    m_itens.erase(it);
    if (m_proprietaria)
        delete s;
}

void TSeqList::Limpar()
{
    std::vector<TSequencia*> itens;
    // Swapping first leaves the list already empty while the series are deleted.
    itens.swap(m_itens);
    if (m_proprietaria)
        for (TSequencia* s : itens)
            delete s;
}

TSequencia* TSeqList::LocalizarPorNome(const QString& nome) const
{
    // Exact, case-sensitive match; the first series with the name wins.
    for (TSequencia* s : m_itens)
        if (s->Nome == nome)
            return s;
    return nullptr;
}

// ---------------------------------------------------------------- one base

void TEstatistica::DefinirTamanho(int n)
{
    // Negative sizes become 0; both vectors are refilled with zeros and N matches their length.
    if (n < 0)
        n = 0;
    X.assign(static_cast<size_t>(n), 0.0);
    Y.assign(static_cast<size_t>(n), 0.0);
    N = n;
}

void TEstatistica::AtribuirX(int i, double v)
{
    ChecarIndice(i, static_cast<int>(X.size()));
    X[static_cast<size_t>(i)] = v;
}

void TEstatistica::AtribuirY(int i, double v)
{
    ChecarIndice(i, static_cast<int>(Y.size()));
    Y[static_cast<size_t>(i)] = v;
}

double TEstatistica::Somatorio(const std::vector<double>& a)
{
    double s = 0.0;
    for (double v : a)
        s += v;
    return s;
}

static double Finito(double v, const QString& oque)
{
    if (!std::isfinite(v))
        throw EMathError(QStringLiteral("Resultado não finito no cálculo de %1").arg(oque));
    return v;
}

double TEstatistica::CalcularMedia(const std::vector<double>& a)
{
    if (a.empty())
        throw EMathError(QStringLiteral("Média de uma série sem valores"));
    // Empty input throws instead of dividing by zero; an overflowing sum throws through Finito.
    return Finito(Somatorio(a) / static_cast<double>(a.size()), QStringLiteral("média"));
}

double TEstatistica::CalcularVariancia(const std::vector<double>& a)
{
    const double media = CalcularMedia(a);
    double s = 0.0;
    for (double v : a)
        s += (media - v) * (media - v);
    // Population variance, dividing by n rather than n - 1: {1, 3} has mean 2 and variance (1 + 1)
    // / 2 = 1.
    return Finito(s / static_cast<double>(a.size()), QStringLiteral("variância"));
}

static bool TodosIguais(const std::vector<double>& a)
{
    return std::all_of(a.begin(), a.end(), [&](double v) { return v == a.front(); });
}

void TEstatistica::CalcularRegressaoLinear(double& a, double& b) const
{
    // Least-squares line Y = a*X + b over the first N pairs only; fewer than two pairs, or vectors
    // shorter than N, throw.
    if (N < 2 || X.size() < static_cast<size_t>(N) || Y.size() < static_cast<size_t>(N))
        throw EMathError(QStringLiteral("Regressão linear com menos de dois pares de valores"));
    const std::vector<double> x(X.begin(), X.begin() + N);
    if (TodosIguais(x))
        throw EMathError(
            QStringLiteral("Regressão linear impossível: todos os valores da estação base são iguais"));
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < N; ++i) {
        sx += X[i];
        sy += Y[i];
        sxy += X[i] * Y[i];
        sxx += X[i] * X[i];
    }
    // For X = {1, 2, 3} and Y = {2, 4, 6}: sx = 6, sy = 12, sxy = 28, sxx = 14, denominator 3*14 -
    // 36 = 6, so a = (84 - 72) / 6 = 2 and b = (12 - 2*6) / 3 = 0. The zero test catches rounding
    // cases that pass the all-equal check.
    const double denominador = N * sxx - sx * sx;
    if (denominador == 0.0)
        throw EMathError(
            QStringLiteral("Regressão linear impossível: todos os valores da estação base são iguais"));
    const double aa = Finito((N * sxy - sx * sy) / denominador, QStringLiteral("regressão linear"));
    const double bb = Finito((sy - aa * sx) / N, QStringLiteral("regressão linear"));
    // a and b are written only after both are computed, so a throw leaves the caller's values
    // unchanged.
    a = aa;
    b = bb;
}

double TEstatistica::CalcularCorrelacao() const
{
    if (X.size() != Y.size())
        throw EMathError(QStringLiteral("Correlação entre séries de tamanhos diferentes"));
    if (X.size() < 2)
        throw EMathError(QStringLiteral("Correlação com menos de dois pares de valores"));
    // Pearson coefficient over all entries of X and Y, not just the first N; a constant series
    // throws before any division.
    if (TodosIguais(X) || TodosIguais(Y))
        throw EMathError(QStringLiteral("Correlação impossível: uma das séries não varia"));
    const double n = static_cast<double>(X.size());
    const double mx = CalcularMedia(X), my = CalcularMedia(Y);
    double s = 0.0;
    for (size_t i = 0; i < X.size(); ++i)
        s += (X[i] - mx) * (Y[i] - my);
    // n times a population variance is the sum of squared deviations, so the denominator is
    // sqrt(Sxx*Syy): X = {1, 2, 3} and Y = {3, 2, 1} give s = -2, Sxx = Syy = 2 and a result of
    // -1.
    const double denominador = std::sqrt((n * CalcularVariancia(X)) * (n * CalcularVariancia(Y)));
    if (!(denominador > 0.0))
        throw EMathError(QStringLiteral("Correlação impossível: uma das séries não varia"));
    return Finito(s / denominador, QStringLiteral("correlação"));
}

// ---------------------------------------------------------------- several bases

void TEstatisticaAreaDrenagem::DefinirQuantidade(int n)
{
    if (n < 0)
        n = 0;
    // Resizing clears every coefficient and base, so they must be assigned again after each call.
    Coeficientes.assign(static_cast<size_t>(n), 0.0);
    Bases.assign(static_cast<size_t>(n), nullptr);
    Quantidade = n;
}

void TEstatisticaAreaDrenagem::AtribuirCoeficiente(int j, double c)
{
    ChecarIndice(j, static_cast<int>(Coeficientes.size()));
    Coeficientes[static_cast<size_t>(j)] = c;
}

void TEstatisticaAreaDrenagem::AtribuirSequencia(int j, TSequencia* s)
{
    ChecarIndice(j, static_cast<int>(Bases.size()));
    Bases[static_cast<size_t>(j)] = s;
}

double TEstatisticaAreaDrenagem::ObterCoeficiente(int j) const
{
    // Unlike the setters, out-of-range reads return 0 or null instead of throwing.
    if (j < 0 || j >= Quantidade || j >= static_cast<int>(Coeficientes.size()))
        return 0.0;
    return Coeficientes[static_cast<size_t>(j)];
}

TSequencia* TEstatisticaAreaDrenagem::ObterSequencia(int j) const
{
    if (j < 0 || j >= Quantidade || j >= static_cast<int>(Bases.size()))
        return nullptr;
    return Bases[static_cast<size_t>(j)];
}

static TSequencia* BaseExistente(const TEstatisticaAreaDrenagem& e, int j)
{
    TSequencia* s = e.ObterSequencia(j);
    if (!s)
        throw Exception(QStringLiteral("Estação base %1 não informada").arg(j + 1));
    return s;
}

double TEstatisticaAreaDrenagem::Estimar(int i) const
{
    double soma = 0.0;
    // Weighted sum of the bases' values at month i: coefficients {0.5, 2} with values {10, 3} give
    // 5 + 6 = 11. A missing base, or a base without month i, throws.
    for (int j = 0; j < Quantidade; ++j) {
        TSequencia* s = BaseExistente(*this, j);
        if (i < 0 || i >= s->Quantidade())
            throw Exception(QStringLiteral("A série da estação base %1 não tem o mês %2")
                                .arg(s->Nome)
                                .arg(i + 1));
        soma += ObterCoeficiente(j) * s->ObterValor(i);
    }
    return Finito(soma, QStringLiteral("estimativa"));
}

void TEstatisticaAreaDrenagem::CalcularSomas(double& syy, double& c) const
{
    // Reads the MesesValidos mask built by CalcularCorrelacaoMultipla, so it depends on that mask
    // being set first; months beyond either the target or the mask are ignored.
    if (!Alvo)
        throw Exception(QStringLiteral("Série a preencher não informada"));
    double s = 0.0, s2 = 0.0;
    int m = 0;
    const int n = std::min(Alvo->Quantidade(), static_cast<int>(MesesValidos.size()));
    for (int i = 0; i < n; ++i) {
        if (!MesesValidos[static_cast<size_t>(i)])
            continue;
        const double y = Alvo->ObterValor(i);
        s += y;
        s2 += y * y;
        ++m;
    }
    if (m == 0)
        throw EMathError(QStringLiteral("Nenhum mês válido comum às estações"));
    syy = s2;
    // syy - c is then the target's sum of squared deviations over the valid months: y = {1, 3}
    // gives syy = 10, c = 16 / 2 = 8, and a difference of 2.
    c = s * s / m;
}

static bool MesUsavel(const TSequencia* s, int i)
{
    const TOrigemCelula o = s->ObterOrigem(i);
    // Estimated values are left out, so earlier estimates do not feed the fit.
    return o != ocAusente && o != ocEstimado;
}

double TEstatisticaAreaDrenagem::CalcularCorrelacaoMultipla()
{
    // No target or no bases gives 0 without touching MesesValidos.
    if (!Alvo || Quantidade < 1)
        return 0.0;
    const int n = Alvo->Quantidade();
    for (int j = 0; j < Quantidade; ++j) {
        const TSequencia* s = BaseExistente(*this, j);
        // Bases shorter than the target throw before the mask is built.
        if (s->Quantidade() < n)
            throw Exception(
                QStringLiteral("A série da estação base %1 é mais curta que a série preenchida")
                    .arg(s->Nome));
    }

    // A month is valid only when the target and every base hold a usable value there; the mask
    // stays stored after the call.
    MesesValidos.assign(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i)
        MesesValidos[static_cast<size_t>(i)] = MesUsavel(Alvo, i);
    for (int j = 0; j < Quantidade; ++j)
        for (int i = 0; i < n; ++i)
            if (MesesValidos[static_cast<size_t>(i)] && !MesUsavel(Bases[static_cast<size_t>(j)], i))
                MesesValidos[static_cast<size_t>(i)] = false;

    double syy = 0.0, c = 0.0;
    CalcularSomas(syy, c);

    // Every valid month of the target equal: no variation to explain.
    bool varia = false;
    double primeiro = 0.0;
    bool temPrimeiro = false;
    for (int i = 0; i < n && !varia; ++i) {
        if (!MesesValidos[static_cast<size_t>(i)])
            continue;
        const double y = Alvo->ObterValor(i);
        if (!temPrimeiro) {
            primeiro = y;
            temPrimeiro = true;
        } else if (y != primeiro) {
            varia = true;
        }
    }
    if (!varia)
        throw EMathError(QStringLiteral("Correlação impossível: a série preenchida não varia"));

    // ssr adds each coefficient times the base-target cross product over the valid months, so the
    // coefficients must already be assigned.
    double ssr = 0.0;
    for (int j = 0; j < Quantidade; ++j) {
        const TSequencia* s = Bases[static_cast<size_t>(j)];
        double sxy = 0.0;
        for (int i = 0; i < n; ++i)
            if (MesesValidos[static_cast<size_t>(i)])
                sxy += s->ObterValor(i) * Alvo->ObterValor(i);
        ssr += Coeficientes[static_cast<size_t>(j)] * sxy;
    }
    const double denominador = std::fabs(syy - c);
    if (!(denominador > 0.0))
        throw EMathError(QStringLiteral("Correlação impossível: a série preenchida não varia"));
    // R = sqrt(|ssr - c| / |syy - c|); the absolute values keep the root's argument from going
    // negative.
    return Finito(std::sqrt(std::fabs(ssr - c) / denominador), QStringLiteral("correlação múltipla"));
}

// ---------------------------------------------------------------- points

QString RotuloTipoPonto(TTipoPonto tipo)
{
    switch (tipo) {
    case tpPosto: return QStringLiteral("Posto");
    case tpBarragem: return QStringLiteral("Barragem");
    case tpPoco: return QStringLiteral("Poço");
    case tpCaptacao: return QStringLiteral("Captação");
    case tpColetaSolo: return QStringLiteral("Coleta de Solo");
    case tpAmostraAgua: return QStringLiteral("Amostra de Água");
    }
    // An enumerator outside the listed cases yields an empty string.
    return QString();
}

TEstacaoDrenagem* TEstacaoDrenagemList::ObterItem(int i) const
{
    ChecarIndice(i, Count());
    return m_itens[static_cast<size_t>(i)].get();
}

void TEstacaoDrenagemList::Adicionar(TEstacaoDrenagem* p)
{
    // Takes ownership as TCelulaList::Adicionar does; Limpar or destruction frees the station.
    m_itens.emplace_back(p);
}

void TEstacaoDrenagemList::Limpar()
{
    m_itens.clear();
}
