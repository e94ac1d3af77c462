#include "ostrel/Usina.h"

#include <merrowin/Excecoes.h>
#include <merrowin/Numeros.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

QString TrocarVirgulaPorPonto(const QString& texto)
{
    QString r = texto;
    r.replace(QLatin1Char(','), QLatin1Char('.'));
    return r;
}

const char* const CurvaVolumeNivel = "Volume X NA reservatório";
const char* const CurvaNivelArea = "NA reservatório X Área";

QString NomeDoMes(int mes)
{
    static const char* const nomes[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                          "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    return mes >= 1 && mes <= 12 ? QString::fromLatin1(nomes[mes - 1]) : QString::number(mes);
}

QString RotuloVazao(int mes, int ano) { return QStringLiteral("Vazão de %1/%2").arg(NomeDoMes(mes)).arg(ano); }

QString RotuloEvaporacao(int mes) { return QStringLiteral("Evaporação de %1").arg(NomeDoMes(mes)); }

QString RotuloCoeficiente(const QString& curva, int k) { return QStringLiteral("%1 A%2").arg(curva).arg(k); }

namespace {

// A field of the wizard that a message names. The monthly fields (the flow
// of a month of the period, the evaporation depth of a calendar month) name
// their group and month apart, so that a message naming many of them can
// count them instead.
struct TCampo {
    TCampo(const QString& nome) : Nome(nome) {}
    TCampo(const QString& nome, const char* grupo, const QString& mes) : Nome(nome), Grupo(grupo), Mes(mes) {}
    QString Nome;
    const char* Grupo = nullptr;  // GrupoVazoes or GrupoEvaporacao for a monthly field
    QString Mes;                  // its month as the name shows it
};

const char* const GrupoVazoes = "Vazões";
const char* const GrupoEvaporacao = "Evaporação";

// A message lists up to this many fields of a group; more are given as
// "<group> de <n> meses (<first> a <last>)".
constexpr int MaximoCamposPorGrupo = 4;

// The fields behind one operand of a result, and the operand's size.
struct TParte {
    std::vector<TCampo> Campos;
    double Grandeza;
};

// The size of an operand: one that is not finite outweighs every finite one.
double Tamanho(double v) { return std::isfinite(v) ? std::fabs(v) : std::numeric_limits<double>::infinity(); }

// Whether an operand of size v weighs in a result whose largest operand has
// the size `maior`: within a factor of 8 of it.
bool Pesa(double v, double maior) { return maior > 0 && Tamanho(v) >= maior / 8; }

// The fields of the operands that weigh in the result: those that carry it
// out of the doubles.
std::vector<TCampo> Responsaveis(const std::vector<TParte>& partes)
{
    double maior = 0;
    for (const TParte& p : partes)
        maior = std::max(maior, Tamanho(p.Grandeza));
    std::vector<TCampo> r;
    QSet<QString> vistos;
    for (const TParte& p : partes)
        if (Pesa(p.Grandeza, maior))
            for (const TCampo& c : p.Campos)
                if (!vistos.contains(c.Nome)) {
                    vistos.insert(c.Nome);
                    r.push_back(c);
                }
    return r;
}

// The names of the fields in their order, each group of more than
// MaximoCamposPorGrupo monthly fields in its place as its count and its
// first and last months.
QStringList NomesDosCampos(const std::vector<TCampo>& campos)
{
    struct TGrupo {
        int Campos = 0;
        QString Primeiro, Ultimo;
        bool Escrito = false;
    };
    std::map<QString, TGrupo> grupos;
    for (const TCampo& c : campos)
        if (c.Grupo) {
            TGrupo& g = grupos[QString::fromUtf8(c.Grupo)];
            if (g.Campos++ == 0)
                g.Primeiro = c.Mes;
            g.Ultimo = c.Mes;
        }
    QStringList r;
    for (const TCampo& c : campos) {
        TGrupo* g = c.Grupo ? &grupos[QString::fromUtf8(c.Grupo)] : nullptr;
        if (!g || g->Campos <= MaximoCamposPorGrupo)
            r << c.Nome;
        else if (!g->Escrito) {
            r << QStringLiteral("%1 de %2 meses (%3 a %4)")
                     .arg(QString::fromUtf8(c.Grupo))
                     .arg(g->Campos)
                     .arg(g->Primeiro, g->Ultimo);
            g->Escrito = true;
        }
    }
    return r;
}

// The terms of a polynomial at x, as Polinomio computes them, each by the
// name of its coefficient.
std::vector<TParte> Termos(const std::vector<double>& coef, const QString& curva, double x)
{
    std::vector<TParte> r;
    for (size_t k = 0; k < coef.size() && k < 5; ++k) {
        double t = coef[k];
        for (size_t j = 0; j < k; ++j)
            t *= x;
        r.push_back({{RotuloCoeficiente(curva, int(k))}, t});
    }
    return r;
}

std::vector<TParte> operator+(std::vector<TParte> a, const std::vector<TParte>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "<fields>: este valor <verb> <rest>" (or "estes valores <verb in the
// plural>"), the fields those of Responsaveis.
QString TextoDosCampos(const std::vector<TParte>& partes, const char* verbo, const char* verboPlural,
                       const QString& resto)
{
    std::vector<TCampo> campos = Responsaveis(partes);
    if (campos.empty())
        campos.push_back(QStringLiteral("Dados da usina"));
    return QStringLiteral("%1: %2 %3")
        .arg(NomesDosCampos(campos).join(QStringLiteral(", ")),
             campos.size() == 1 ? QStringLiteral("este valor ") + QString::fromUtf8(verbo)
                                : QStringLiteral("estes valores ") + QString::fromUtf8(verboPlural),
             resto);
}

[[noreturn]] void ErroNaoFinito(const std::vector<TParte>& partes, const QString& grandeza)
{
    throw EMathError(
        TextoDosCampos(partes, "leva", "levam", QStringLiteral("a simulação a um número não finito (%1).").arg(grandeza)));
}

// The field that gives the start of the regularised flow.
const char* const CampoEngolimento = "Engolimento Máximo";

// Month i of the period as "Mar/2001".
QString MesDoPeriodo(const CUsina& u, size_t i)
{
    const int mes = u.MesInicio - 1 + int(i);
    return QStringLiteral("%1/%2").arg(NomeDoMes(mes % 12 + 1)).arg(u.AnoInicio + mes / 12);
}

// The flow field of month i of the period.
TCampo CampoVazaoDoMes(const CUsina& u, size_t i)
{
    const int mes = u.MesInicio - 1 + int(i);
    return {RotuloVazao(mes % 12 + 1, u.AnoInicio + mes / 12), GrupoVazoes, MesDoPeriodo(u, i)};
}

// The operands of the evaporation of month i, as CalcularEvaporacao takes
// them: the terms of the area curve at the level, the month's depth and, in
// the first month, the maximum level itself.
std::vector<TParte> PartesEvaporacao(const CUsina& u, size_t i)
{
    const int mes = (u.MesInicio - 1 + int(i)) % 12;
    const double nivel = u.NivelParaEvaporacao(int(i));
    std::vector<TParte> r = Termos(u.CoefNivelArea, QString::fromUtf8(CurvaNivelArea), nivel);
    r.push_back({{TCampo(RotuloEvaporacao(mes + 1), GrupoEvaporacao, NomeDoMes(mes + 1))}, u.Evaporacao[size_t(mes)]});
    if (i == 0)
        r.push_back({{QStringLiteral("Nível máximo")}, nivel});
    return r;
}

double Em(const std::vector<double>& serie, int i)
{
    if (i < 0 || size_t(i) >= serie.size())
        throw EListError(QStringLiteral("Índice de série fora dos limites (%1).").arg(i));
    return serie[size_t(i)];
}

void ExigirTamanho(const std::vector<double>& v, size_t n, const char* nome)
{
    if (v.size() < n)
        throw EListError(QStringLiteral("%1: são necessários %2 valores, recebidos %3.")
                             .arg(QString::fromUtf8(nome))
                             .arg(n)
                             .arg(v.size()));
}

}  // namespace

std::unique_ptr<CUsina> CUsina::Criar(const QString& nome)
{
    auto u = std::make_unique<CUsina>();
    u->NomeUsina = nome;
    return u;
}

void CUsina::DefinirDados(const QString& rio, const QString& nome, const QString& lat,
                          const QString& longitude, double potenciaInstalada,
                          double quedaReferencia, double volumeTotal, double volumeMorto,
                          double volumeUtil, double perdaHidraulica, double rendimentoPercentual,
                          double volumeUtilEngolimentoMaximo, double vmo, double nivelMinimo,
                          double nivelMaximo, double vazaoInicial,
                          const std::vector<double>& coefJusante,
                          const std::vector<double>& coefVolumeNivel,
                          const std::vector<double>& coefNivelArea,
                          const std::vector<double>& evaporacao,
                          const std::vector<double>& evaporacao2)
{
    ExigirTamanho(coefJusante, 5, "Coeficientes de jusante");
    ExigirTamanho(coefVolumeNivel, 5, "Coeficientes volume x nível");
    ExigirTamanho(coefNivelArea, 5, "Coeficientes nível x área");
    ExigirTamanho(evaporacao, 12, "Evaporação");
    ExigirTamanho(evaporacao2, 12, "Evaporação 2");
    Rio = rio;
    NomeUsina = nome;
    Lat = lat;
    Longitude = longitude;
    PotenciaInstalada = potenciaInstalada;
    QuedaReferencia = quedaReferencia;
    VolumeTotal = volumeTotal;
    VolumeMorto = volumeMorto;
    VolumeUtilInformado = volumeUtil;
    PerdaHidraulica = perdaHidraulica;
    Rendimento = rendimentoPercentual / 100.0;
    VolumeUtilEngolimentoMaximo = volumeUtilEngolimentoMaximo;
    VMO = vmo;
    NivelMinimo = nivelMinimo;
    NivelMaximo = nivelMaximo;
    VazaoRegularizada = vazaoInicial;
    CoefJusante.assign(coefJusante.begin(), coefJusante.begin() + 5);
    CoefVolumeNivel.assign(coefVolumeNivel.begin(), coefVolumeNivel.begin() + 5);
    CoefNivelArea.assign(coefNivelArea.begin(), coefNivelArea.begin() + 5);
    Evaporacao.assign(evaporacao.begin(), evaporacao.begin() + 12);
    Evaporacao2.assign(evaporacao2.begin(), evaporacao2.begin() + 12);
}

void CUsina::Simular(const std::vector<double>& vazoesNaturais, double vmo, double usosPercentual)
{
    // Everything a run writes. A refused run puts it back, so that the
    // next run starts from what this one started from (the search walks
    // the regularised flow in place) and the plant's upstream and
    // downstream neighbours see its last accepted results.
    const auto estado = [this] {
        return std::tie(VMO, FracaoUsos, VazoesNaturais, VolumeUtil, VazaoRegularizada, VazaoMLT,
                        VazoesIncrementais, VazoesDisponiveis, VazoesAfluentes, Balanco, VolumeEvaporado,
                        Armazenamento, PercentualUtil, VolumeAcumulado, NivelMontante, VazaoTurbinada,
                        NivelJusante, QuedaLiquida, Energia, VazaoDefluente, VazaoVertida, MesesDeficit);
    };
    auto antes = std::apply([](const auto&... campo) { return std::make_tuple(campo...); }, estado());
    try {
        VMO = vmo;
        FracaoUsos = usosPercentual / 100.0;
        VazoesNaturais = vazoesNaturais;
        VolumeUtil = VolumeTotal - VolumeMorto;
        CalcularVazoesDisponiveis();
        SimularMeses();
        CalcularVazaoRegularizada();
    } catch (...) {
        estado() = std::move(antes);
        throw;
    }
}

CUsina* CUsina::ProximaUsina() const
{
    if (!Pai)
        return nullptr;
    for (size_t i = 0; i < Pai->size(); ++i)
        if ((*Pai)[i].get() == this)
            return i + 1 < Pai->size() ? (*Pai)[i + 1].get() : nullptr;
    return nullptr;
}

int CUsina::ContarUsinas(const CUsinaArray& usinas)
{
    int n = 0;
    for (const auto& u : usinas)
        n += 1 + ContarUsinas(u->Afluentes);
    return n;
}

void CUsina::VisitarUsinas(CUsinaArray& usinas, const std::function<void(CUsina&)>& visitar)
{
    for (size_t i = usinas.size(); i-- > 0;) {
        CUsina& u = *usinas[i];
        VisitarUsinas(u.Afluentes, visitar);
        u.Pai = &usinas;
        visitar(u);
    }
}

void CUsina::CalcularVazoesIncrementais()
{
    const CUsina* montante = ProximaUsina();
    const CUsina* afluente = Afluentes.empty() ? nullptr : Afluentes.front().get();
    const int n = int(VazoesNaturais.size());
    VazoesIncrementais.assign(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double v = VazoesNaturais[size_t(i)];
        if (montante)
            v -= Em(montante->VazoesNaturais, i);
        if (afluente)
            v -= Em(afluente->VazoesNaturais, i);
        VazoesIncrementais[size_t(i)] = v;
    }
}

void CUsina::CalcularVazoesDisponiveis()
{
    MesesDeficit.clear();
    const CUsina* montante = ProximaUsina();
    const CUsina* afluente = Afluentes.empty() ? nullptr : Afluentes.front().get();
    if (montante)
        CalcularVazoesIncrementais();
    const double usos = FracaoUsos * VMO;
    const int n = int(VazoesNaturais.size());
    VazoesDisponiveis.assign(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double c;
        if (montante) {
            c = VazoesIncrementais[size_t(i)] + Em(montante->VazaoDefluente, i);
            if (afluente)
                c += Em(afluente->VazaoDefluente, i);
        } else {
            c = VazoesNaturais[size_t(i)];
        }
        const double d = c - usos;
        if (d <= 0) {
            MesesDeficit.push_back(i);
            VazoesDisponiveis[size_t(i)] = c;
        } else {
            VazoesDisponiveis[size_t(i)] = d;
        }
    }
}

void CUsina::PrepararAfluencias()
{
    VazoesAfluentes = VazoesDisponiveis;
    double soma = 0;
    for (double v : VazoesDisponiveis)
        soma += v;
    VazaoMLT = VazoesDisponiveis.empty() ? 0.0 : soma / double(VazoesDisponiveis.size());
}

double CUsina::Polinomio(const std::vector<double>& coef, double x)
{
    ExigirTamanho(coef, 5, "Coeficientes do polinômio");
    return coef[0] + coef[1] * x + coef[2] * x * x + coef[3] * x * x * x + coef[4] * x * x * x * x;
}

double CUsina::NivelParaEvaporacao(int mes) const
{
    if (mes == 0)
        return NivelMaximo;
    if (mes == 1)
        return Em(NivelMontante, 0);
    return (Em(NivelMontante, mes - 1) + Em(NivelMontante, mes - 2)) / 2.0;
}

void CUsina::CalcularEvaporacao(int mes)
{
    const int indice = (MesInicio - 1 + mes) % 12;
    if (MesInicio < 1 || MesInicio > 12 || indice < 0)
        throw EListError(QStringLiteral("Mês de início inválido (%1).").arg(MesInicio));
    ExigirTamanho(Evaporacao, 12, "Evaporação");
    const double area = Polinomio(CoefNivelArea, NivelParaEvaporacao(mes)) * 1000000.0;
    const double volume = area * Evaporacao[size_t(indice)] / 1000.0;
    if (mes < 0 || size_t(mes) >= VazoesAfluentes.size() || size_t(mes) >= VolumeEvaporado.size())
        throw EListError(QStringLiteral("Índice de série fora dos limites (%1).").arg(mes));
    VolumeEvaporado[size_t(mes)] = volume;
    VazoesAfluentes[size_t(mes)] -= volume / SegundosMesEvaporacao;
}

void CUsina::SimularMeses()
{
    ++Simulacoes;
    PrepararAfluencias();
    ExigirMediaFinita();
    const size_t n = VazoesAfluentes.size();
    for (auto* s : {&Balanco, &VolumeEvaporado, &Armazenamento, &PercentualUtil, &VolumeAcumulado,
                    &NivelMontante, &VazaoTurbinada, &NivelJusante, &QuedaLiquida, &Energia,
                    &VazaoDefluente, &VazaoVertida})
        s->assign(n, 0.0);
    const bool armazena = TemArmazenamento();
    const double q = VazaoRegularizada;
    for (size_t i = 0; i < n; ++i) {
        CalcularEvaporacao(int(i));
        const double afluencia = VazoesAfluentes[i];
        if (armazena) {
            Balanco[i] = (afluencia - q) * SegundosMesBalanco;
            const double anterior = i == 0 ? VolumeUtil : Armazenamento[i - 1];
            const double s = anterior + Balanco[i];
            Armazenamento[i] = s >= VolumeUtil ? VolumeUtil : s;
            PercentualUtil[i] = Armazenamento[i] / VolumeUtil * 100.0;
            VolumeAcumulado[i] = VolumeMorto + Armazenamento[i];
        }
        NivelMontante[i] = Polinomio(CoefVolumeNivel, VolumeAcumulado[i] / 1000000.0);
        if (armazena) {
            const double s = Armazenamento[i];
            VazaoTurbinada[i] = (s == 0 && afluencia < 0) ? afluencia : q;
            if (s >= VolumeUtil)
                VazaoDefluente[i] = std::max(q, afluencia);
            else if (s == 0)
                VazaoDefluente[i] = afluencia;
            else
                VazaoDefluente[i] = q;
        } else {
            VazaoTurbinada[i] = std::min(q, afluencia);
            VazaoDefluente[i] = afluencia;
        }
        VazaoVertida[i] = VazaoDefluente[i] - VazaoTurbinada[i];
        NivelJusante[i] = Polinomio(CoefJusante, VazaoDefluente[i]);
        QuedaLiquida[i] = NivelMontante[i] - NivelJusante[i] - PerdaHidraulica;
        Energia[i] = QuedaLiquida[i] * Gravidade * Rendimento * VazaoTurbinada[i] / 1000.0 * HorasMes;
        ExigirMesFinito(i);
    }
}

void CUsina::ExigirMediaFinita() const
{
    if (std::isfinite(VazaoMLT))
        return;
    std::vector<TParte> vazoes;
    for (size_t i = 0; i < VazoesDisponiveis.size(); ++i)
        vazoes.push_back({{CampoVazaoDoMes(*this, i)}, VazoesDisponiveis[i]});
    ErroNaoFinito(vazoes, QStringLiteral("vazão MLT"));
}

void CUsina::ExigirMesFinito(size_t i) const
{
    const std::vector<double>* serie[] = {&VazoesDisponiveis, &VolumeEvaporado, &VazoesAfluentes, &Balanco,
                                          &Armazenamento,     &PercentualUtil,  &VolumeAcumulado, &NivelMontante,
                                          &VazaoTurbinada,    &VazaoDefluente,  &VazaoVertida,    &NivelJusante,
                                          &QuedaLiquida,      &Energia};
    const char* const nomes[] = {"vazão disponível", "volume evaporado", "vazão afluente", "balanço",
                                 "armazenamento",    "percentual útil",  "volume acumulado", "nível de montante",
                                 "vazão turbinada",  "vazão defluente",  "vazão vertida",    "nível de jusante",
                                 "queda líquida",    "energia"};
    enum {
        Disponivel, Evaporado, Afluente, Balanco_, Armazenado, Percentual, Acumulado, Montante, Turbinada,
        Defluente, Vertida, Jusante, Queda, Energia_
    };
    // The first value that is not finite, in the order the month computes
    // them: the values before it are finite and show what carried it out.
    size_t k = 0;
    while (k < std::size(serie) && std::isfinite(Em(*serie[k], int(i))))
        ++k;
    if (k == std::size(serie))
        return;
    const TCampo vazao = CampoVazaoDoMes(*this, i);
    const QString engolimento = QString::fromUtf8(CampoEngolimento);
    const std::vector<TParte> evaporacao = PartesEvaporacao(*this, i);
    const std::vector<TParte> balanco = {{{vazao}, VazoesAfluentes[i]}, {{engolimento}, VazaoRegularizada}};
    const std::vector<TParte> volumes = {{{QStringLiteral("Volume total"), QStringLiteral("Volume morto")},
                                          std::fabs(VolumeUtil) < 1 ? std::numeric_limits<double>::infinity() : 0.0}};
    const std::vector<TParte> montante =
        Termos(CoefVolumeNivel, QString::fromUtf8(CurvaVolumeNivel), VolumeAcumulado[i] / 1000000.0);
    const std::vector<TParte> jusante = Termos(CoefJusante, QStringLiteral("Coeficientes de jusante"), VazaoDefluente[i]);
    const std::vector<TParte> queda =
        montante + jusante + std::vector<TParte>{{{QStringLiteral("Perda hidráulica")}, PerdaHidraulica}};
    std::vector<TParte> partes;
    switch (k) {
    case Disponivel: partes = {{{vazao}, 1.0}}; break;
    case Evaporado: partes = evaporacao; break;
    case Afluente: partes = evaporacao + std::vector<TParte>{{{vazao}, VazoesDisponiveis[i]}}; break;
    case Percentual: partes = volumes + balanco; break;
    case Acumulado: partes = std::vector<TParte>{{{QStringLiteral("Volume morto")}, VolumeMorto}} + balanco; break;
    case Montante: partes = montante; break;
    case Jusante: partes = jusante; break;
    case Queda: partes = queda; break;
    case Energia_: partes = queda + std::vector<TParte>{{{engolimento}, VazaoTurbinada[i]}}; break;
    default: partes = balanco; break;  // the balance, storage and the flows out
    }
    ErroNaoFinito(partes, QStringLiteral("%1 de %2").arg(QString::fromUtf8(nomes[k]), MesDoPeriodo(*this, i)));
}

double CUsina::Minimo(const std::vector<double>& serie)
{
    if (serie.empty())
        throw EListError(QStringLiteral("Série vazia: não há mínimo."));
    return *std::min_element(serie.begin(), serie.end());
}

void CUsina::CalcularVazaoRegularizada()
{
    if (!TemArmazenamento())
        return;
    // A flow low enough keeps the reservoir full every month, at the level of
    // the total volume: a minimum level above that is held by no flow, and
    // the search would only walk down until its bound.
    const double nivelCheio = Polinomio(CoefVolumeNivel, VolumeTotal / 1000000.0);
    if (VolumeUtil > 0 && nivelCheio < NivelMinimo)
        throw Exception(QStringLiteral("O nível mínimo de operação (%1 m) fica acima do nível do reservatório cheio "
                                       "(%2 m): nenhuma vazão o mantém.")
                            .arg(FloatToStr(NivelMinimo), FloatToStr(nivelCheio)));
    // Starting full below the empty reservoir, no flow is held: the search
    // would only walk down until its bound.
    if (VolumeUtil < 0)
        throw Exception(TextoDosCampos({{{QStringLiteral("Volume total"), QStringLiteral("Volume morto")}, 1.0}},
                                       "impede", "impedem",
                                       QStringLiteral("a busca da vazão regularizada de convergir: o volume total é "
                                                      "menor que o volume morto.")));
    CalcularVazoesDisponiveis();
    const double inicio = VazaoRegularizada;
    // A flow is held when the storage never goes negative and the level never
    // falls below the minimum operating level. The search walks from the
    // start, up while the flow is held and down while it is not, by steps
    // that shrink tenfold at each change of direction, and ends on the
    // largest flow it found held, whose series are those left in the plant:
    // no month of it lies below the minimum level.
    //
    // Less water let out leaves the reservoir at least as full in every
    // month, so a flow below a held one is held and a flow above one not
    // held is not held. The walk therefore simulates only a flow between the
    // largest flow simulated held and the smallest simulated not held; there
    // it looks ahead along the steps it would go on taking in the same
    // direction and finds, by doubling jumps and then halving, the first
    // step whose answer changes, which leaves that step and every one before
    // it known. So it takes the steps, and ends on the flow, of a walk that
    // simulated each of them, at a cost that grows with the logarithm of the
    // steps instead of their number; its bound on the steps is that walk's.
    // As every simulation falls between those two flows, what is known never
    // contradicts itself, and the flow the walk ends on is one simulated held
    // whatever the data (a level curve that dips below the minimum level
    // within the reservoir may hold flows above one that is not: the walk can
    // then end on another of them than the step-by-step walk).
    const auto mantidaAgora = [this] { return Minimo(Armazenamento) >= 0 && Minimo(NivelMontante) >= NivelMinimo; };
    double mantidaMaior = -std::numeric_limits<double>::infinity();
    double recusadaMenor = std::numeric_limits<double>::infinity();
    const auto simular = [&](double q) {
        VazaoRegularizada = q;
        SimularMeses();
        const bool m = mantidaAgora();
        if (m)
            mantidaMaior = std::max(mantidaMaior, q);
        else
            recusadaMenor = std::min(recusadaMenor, q);
        return m;
    };
    const auto conhecida = [&](double q) -> std::optional<bool> {
        if (q <= mantidaMaior)
            return true;
        if (q >= recusadaMenor)
            return false;
        return std::nullopt;
    };
    const auto mantida = [&](double q) {
        const std::optional<bool> c = conhecida(q);
        return c ? *c : simular(q);
    };
    // From the flow q, just answered m, with the step h and the direction n
    // before it: the steps the walk takes while the answer stays m (the
    // first by h, the later ones by h / 10 when the first turns the walk), at
    // most `restantes` of them, until the first whose answer differs is
    // known.
    const auto antecipar = [&](double q, double h, int n, bool m, int restantes) {
        const bool vira = m ? n < 0 : n > 0;
        const double depois = vira ? h / 10.0 : h;
        if (restantes < 1 || depois <= 0.000001)
            return;  // the walk ends with this step
        // The flow after j steps from the flow f after i steps, summed as the
        // walk sums them.
        const auto avancar = [&](int i, double f, int j) {
            for (; i < j; ++i)
                f = m ? f + (i == 0 ? h : depois) : f - (i == 0 ? h : depois);
            return f;
        };
        int igual = 0;  // the last step known to answer m, and its flow
        double fluxoIgual = q;
        int diferente = restantes + 1;  // the first known to answer otherwise
        // A flow already simulated with the other answer, ahead in the
        // direction of the steps, bounds them without a simulation.
        if (std::isfinite(m ? recusadaMenor : mantidaMaior)) {
            double f = q;
            for (int j = 1; j <= restantes; ++j) {
                f = avancar(j - 1, f, j);
                const std::optional<bool> c = conhecida(f);
                if (c && *c != m) {
                    diferente = j;
                    break;
                }
            }
        }
        if (diferente > restantes)
            for (int j = 1;; j = std::min(2 * j, restantes)) {
                const double f = avancar(igual, fluxoIgual, j);
                if (mantida(f) != m) {
                    diferente = j;
                    break;
                }
                igual = j;
                fluxoIgual = f;
                if (j == restantes)
                    break;
            }
        while (diferente - igual > 1 && diferente <= restantes) {
            const int meio = igual + (diferente - igual) / 2;
            const double f = avancar(igual, fluxoIgual, meio);
            if (mantida(f) == m) {
                igual = meio;
                fluxoIgual = f;
            } else {
                diferente = meio;
            }
        }
    };
    double q = inicio;
    double h = 1.0;
    int n = 0;
    int passos = 0;
    bool achou = false;
    double melhor = 0;
    do {
        if (++passos > MaximoPassosBusca)
            ErroBuscaSemConvergencia(inicio);
        std::optional<bool> m = conhecida(q);
        if (!m) {
            m = simular(q);
            antecipar(q, h, n, *m, MaximoPassosBusca - passos);
        }
        if (*m) {
            if (!achou || q > melhor)
                melhor = q;
            achou = true;
            q += h;
            if (n < 0)
                h /= 10.0;
            n = 1;
        } else {
            q -= h;
            if (n > 0)
                h /= 10.0;
            n = -1;
        }
    } while (h > 0.000001);
    VazaoRegularizada = melhor;
    SimularMeses();
}

void CUsina::ErroBuscaSemConvergencia(double inicio) const
{
    // The search moves the flow by at most 1 m3/s a step, and not at all
    // once the step is lost in the flow's rounding: it fails when the
    // flow held lies too far from its start. That distance comes from the
    // start itself, from a useful volume that sustains an enormous flow over
    // the period (its share per second of the period), from enormous inflows
    // or from an enormous evaporation, each measured as a flow.
    // The months of a long period are many: only those that weigh are named.
    const double segundos = double(VazoesDisponiveis.size()) * SegundosMesBalanco;
    const size_t meses = VazoesDisponiveis.size();
    const auto evaporada = [this](size_t i) {
        return i < VolumeEvaporado.size() ? VolumeEvaporado[i] / SegundosMesEvaporacao : 0.0;
    };
    std::vector<TParte> partes = {{{QString::fromUtf8(CampoEngolimento)}, inicio},
                                  {{QStringLiteral("Volume total")}, VolumeTotal / segundos},
                                  {{QStringLiteral("Volume morto")}, VolumeMorto / segundos}};
    double maior = 0;
    for (const TParte& p : partes)
        maior = std::max(maior, Tamanho(p.Grandeza));
    for (size_t i = 0; i < meses; ++i)
        maior = std::max({maior, Tamanho(VazoesDisponiveis[i]), Tamanho(evaporada(i))});
    for (size_t i = 0; i < meses; ++i) {
        if (Pesa(VazoesDisponiveis[i], maior))
            partes.push_back({{CampoVazaoDoMes(*this, i)}, VazoesDisponiveis[i]});
        if (Pesa(evaporada(i), maior))
            partes.push_back({Responsaveis(PartesEvaporacao(*this, i)), evaporada(i)});
    }
    throw Exception(TextoDosCampos(partes, "impede", "impedem",
                                   QStringLiteral("a busca da vazão regularizada de convergir (a vazão mantida "
                                                  "fica fora do seu alcance).")));
}

int CUsina::MesesDoPeriodo() const
{
    return (AnoFim - AnoInicio) * 12 + MesFim - MesInicio + 1;
}
