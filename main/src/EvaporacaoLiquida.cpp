/*
 * Computes monthly climate variables for one climate station and year: reference
 * evapotranspiration (ETo), lake evaporation (EwELa), actual evapotranspiration from a water
 * balance (ETR) and their difference (EL). The meMorton method uses the CRLE and CRAE models
 * instead. TEvaporacaoLiquida loads the eight monthly series through the data-access object,
 * checks them and fills twelve-month arrays in which −1 marks a month without a value. For an
 * arbitrary position, CalcularPonto reads values that Indexar stored earlier under method codes,
 * and interpolates per-station ETR by inverse squared distance. TForm3 is the dialog: it fills a
 * grid year by year and keeps a copy of the choices the grid was computed for, so that export can
 * refuse a grid that does not match the choices shown.
 */
#include "torvelin/EvaporacaoLiquida.h"

#include "torvelin/BalancoHidrico.h"
#include "torvelin/BancoDeDados.h"
#include "torvelin/Crae.h"
#include "torvelin/Crle.h"
#include "torvelin/ETo.h"
#include "torvelin/Exportar.h"
#include "torvelin/Funcoes.h"
#include "torvelin/Kohler.h"
#include "torvelin/Linacre.h"
#include "torvelin/TanqueClasseA.h"
#include "torvelin/dtmPersistencia.h"

#include "halvium/CursorEspera.h"
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QComboBox>
#include <QSet>
#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

TForm3* Form3 = nullptr;

// Entry k is the series code loaded into the member that Membro returns for k, so this array,
// Membro's table and IndiceSerie must keep the same order.
const int TSeriesClimaticas::Codigos[8] = {10, 11, 12, 40, 60, 70, 80, 90};

namespace {

// Indexes Codigos, TSeriesClimaticas::Incompleta and Membro's pointer table alike; sTanque (4)
// pairs with code 60.
enum IndiceSerie { sT, sTmax, sTmin, sVento, sTanque, sP, sInsolacao, sUR };

// Passed as Gsc to every radiation function in UnETo.
constexpr long double Gsc = 0.082L;
// Used only as the albedo of the Penman-Monteith net radiation.
constexpr long double AlbedoReferencia = 0.23L;

// Builds the pointer table on each call. k is not checked, so it must be 0..7.
TSeriesClimaticas::TMeses& Membro(TSeriesClimaticas& s, int k)
{
    TSeriesClimaticas::TMeses* m[8] = {&s.T, &s.Tmax, &s.Tmin, &s.Vento, &s.Tanque, &s.P, &s.Insolacao, &s.UR};
    return *m[k];
}

// The method codes under which the water balance on each ETo is stored.
constexpr int CodigoETR[3] = {3, 9, 10};

// Narrows to double for storage; ParaLongo widens values read back.
TValoresMensais ParaDouble(const TEvaporacaoLiquida::TMeses& m)
{
    TValoresMensais v{};
    for (int k = 0; k < 12; ++k)
        v[k] = static_cast<double>(m[k]);
    return v;
}

TEvaporacaoLiquida::TMeses ParaLongo(const TValoresMensais& v)
{
    TEvaporacaoLiquida::TMeses m{};
    for (int k = 0; k < 12; ++k)
        m[k] = v[k];
    return m;
}

}  // namespace

// ======================================================================
// Engine

TEvaporacaoLiquida::TEvaporacaoLiquida(TdtmDAO* dao) : m_dao(dao) {}

TdtmDAO* TEvaporacaoLiquida::DAO() const
{
    // An engine built without a DAO falls back to the global dtmDAO. When both are null every
    // engine method throws here, before doing any work.
    TdtmDAO* d = m_dao ? m_dao : dtmDAO;
    if (!d)
        throw Exception(QStringLiteral("O módulo de dados não foi criado."));
    return d;
}

void TEvaporacaoLiquida::CarregarSeries(int idEstacao, int ano, TSeriesClimaticas& series)
{
    TdtmDAO* dao = DAO();
    // Each series is loaded separately; only the first sequence in the list is used.
    for (int k = 0; k < 8; ++k) {
        TSeqList lista;
        dao->CarregarClimaEstacao(lista, ano, TSeriesClimaticas::Codigos[k], idEstacao);
        TSeriesClimaticas::TMeses& m = Membro(series, k);
        // Months start as −1, so months that are not read keep that mark.
        m.fill(-1.0L);
        bool incompleta = lista.Count() == 0;
        if (!incompleta) {
            const TSequencia* s = lista.ObterItem(0);
            for (int mes = 0; mes < 12; ++mes) {
                // A month past the sequence's length, or one with origin ocAusente, keeps −1 and
                // flags the series. A sequence of 10 values thus leaves November and December at
                // −1. An empty list flags the series with all months at −1.
                if (mes >= s->Quantidade() || s->ObterOrigem(mes) == ocAusente) {
                    incompleta = true;
                    continue;
                }
                m[mes] = s->ObterValor(mes);
            }
        }
        series.Incompleta[k] = incompleta;
    }
}

bool TEvaporacaoLiquida::CalcularVariaveis(int idEstacao, int ano, long double altitude, long double latitude,
                                           int metodo, int metodoETo, int metodoELa)
{
    TSeriesClimaticas series;
    CarregarSeries(idEstacao, ano, series);
    return CalcularSeries(series, ano, altitude, latitude, metodo, metodoETo, metodoELa);
}

bool TEvaporacaoLiquida::CalcularSeries(const TSeriesClimaticas& s, int ano, long double altitude,
                                        long double latitude, int metodo, int metodoETo, int metodoELa)
{
    // A missing month would enter the formulas as -1 °C, -1 % or -1 h.
    for (int k = 0; k < 8; ++k) {
        // All seven non-tank series are required whatever the method, even those a formula does
        // not read. The tank series is required only for elaTanqueClasseA.
        const bool necessaria = k != sTanque || metodoELa == elaTanqueClasseA;
        if (necessaria && s.Incompleta[k])
            return false;
    }

    const bool morton = metodo == meMorton;
    // eto starts from the current ETo member so that the meMorton path leaves it unchanged. PA,
    // the year's precipitation sum, is used only by CRAE.
    TMeses p = s.P, ewela{}, etr{}, el{}, eto = ETo;
    long double PA = 0.0L;
    for (long double v : s.P)
        PA += v;
    const long double phi = UnFuncoes::GrausParaRadianos(latitude);
    // The previous month starts as January itself, so January's soil heat flux is 0.
    long double TmaxAnterior = s.Tmax[0], TminAnterior = s.Tmin[0];

    for (int m = 1; m <= 12; ++m) {
        const int k = m - 1;
        // The 15th stands for the whole month. Daily rates are multiplied by dias; for February
        // 2001 that is 28 days with J = 46.
        const QDate data(ano, m, 15);
        const int dias = data.daysInMonth();
        const int J = data.dayOfYear();
        const long double Rs = UnETo::RadiacaoSolar(s.Insolacao[k], phi, J, Gsc);
        // The wind series is taken as measured at 10 m, giving a factor of about 0.748.
        const long double u2 = UnETo::VelocidadeVento2m(s.Vento[k], 10);
        if (morton) {
            // The meMorton path takes both terms from its own models and needs no water balance.
            ewela[k] = UnCrle::CalcularCRLE(m, J, altitude, s.UR[k], s.T[k], s.Insolacao[k], latitude) * dias;
            etr[k] = UnCrae::CalcularCRAE(m, J, altitude, s.UR[k], s.T[k], s.Insolacao[k], latitude, PA) * dias;
            el[k] = ewela[k] - etr[k];
        } else {
            switch (metodoETo) {
            case etoBlaneyCriddle:
                eto[k] = UnETo::CalcularEToBlaneyCriddle(s.Tmax[k], s.Tmin[k], s.Insolacao[k], s.UR[k], u2, phi, J);
                break;
            case etoHargreavesSamani:
                eto[k] = UnETo::CalcularEToHargreavesSamani(s.Tmax[k], s.Tmin[k], phi, J, Gsc);
                break;
            default:
                eto[k] = UnETo::CalcularEToPenmanMonteith(s.Tmax[k], s.Tmin[k], s.Insolacao[k], s.UR[k], u2, phi,
                                                          altitude, J, Rs, TmaxAnterior, TminAnterior, Gsc,
                                                          AlbedoReferencia);
                break;
            }
            eto[k] *= dias;
            switch (metodoELa) {
            case elaLinacre:
                ewela[k] = p[k] == -1.0L ? -1.0L
                                         : UnLinacre::CalcularEvaporacaoLinacre(J, s.T[k], s.Tmax[k], s.Tmin[k],
                                                                                s.UR[k], altitude, p[k], u2, latitude)
                                               * dias;
                break;
            case elaTanqueClasseA:
                // Uses the month's tank value with CoeficienteTanque directly, without the dias
                // factor the other branches apply.
                ewela[k] = UnTanqueClasseA::CalcularEvaporacaoTanque(CoeficienteTanque, s.Tanque[k]);
                break;
            default:
                ewela[k] = UnKohler::CalcularEvaporacaoKohler(s.T[k], s.Tmax[k], s.Tmin[k], s.UR[k], u2, 100.0L * Rs,
                                                              altitude)
                           * dias;
                break;
            }
        }
        TmaxAnterior = s.Tmax[k];
        TminAnterior = s.Tmin[k];
    }

    // The balance works on copies, so the members change only after it succeeds. A balance that
    // does not close throws, and the message reports CAD.
    TMeses nac = NAc, arm = ARM, exc = EXC, def = DEF;
    if (!morton) {
        if (!UnBalancoHidrico::CalcularBalancoHidrico(etr, nac, arm, exc, def, eto, p, CAD))
            throw EMathError(QStringLiteral("O balanço hídrico não fechou em 100000 passagens (CAD = %1 mm).")
                                 .arg(static_cast<double>(CAD)));
        for (int k = 0; k < 12; ++k)
            el[k] = ewela[k] == -1.0L || etr[k] == -1.0L ? -1.0L : ewela[k] - etr[k];
    }

    // Members are written only here. An exception raised earlier leaves the previous results in
    // place. In meMorton mode, ETo and the balance arrays keep their earlier values.
    P = p;
    EwELa = ewela;
    ETR = etr;
    EL = el;
    if (!morton) {
        ETo = eto;
        NAc = nac;
        ARM = arm;
        EXC = exc;
        DEF = def;
    }
    return true;
}

void TEvaporacaoLiquida::CalcularPonto(int ano, long double latitude, long double longitude, int metodo,
                                       int metodoETo, int metodoELa, const QStringList& estacoes)
{
    TdtmDAO* dao = DAO();
    const double lat = static_cast<double>(latitude), lon = static_cast<double>(longitude);
    // Zeroed first, so classical elaKohler and elaLinacre overwrite EwELa with stored values,
    // while elaTanqueClasseA overwrites it in the final loop.
    EL.fill(0.0L);
    EwELa.fill(0.0L);
    TValoresMensais v{};
    if (metodo == meMorton) {
        // Codes 7 and 6 are the ones Indexar writes for the meMorton ETR and EwELa.
        dao->ConsultarPrecipitacaoMetodo(ano, 7, v, lat, lon);
        ETR = ParaLongo(v);
        dao->ConsultarPrecipitacaoMetodo(ano, 6, v, lat, lon);
        EwELa = ParaLongo(v);
    } else {
        // ETo is read under the method's own code, as Indexar writes it. ETR is not read but
        // rebuilt from each station below.
        dao->ConsultarPrecipitacaoMetodo(ano, metodoETo, v, lat, lon);
        const TMeses eto = ParaLongo(v);
        // Every station's own balance, computed apart so that the point's
        // arrays keep the interpolated values.
        std::vector<TEstacaoValorAnual> registros;
        // A separate engine computes the stations, so this object's arrays are not touched during
        // the loop. It copies CAD and CoeficienteTanque so the stations use the same balance and
        // tank settings.
        TEvaporacaoLiquida estacao(dao);
        estacao.CAD = CAD;
        estacao.CoeficienteTanque = CoeficienteTanque;
        for (const QString& id : estacoes) {
            TEstacaoValorAnual r;
            r.Estacao = id;
            r.Valores.fill(-1.0L);  // a station without a result weighs nothing
            TEstacaoDrenagem ponto;
            bool ok = false;
            const int numero = id.trimmed().toInt(&ok);
            // A non-numeric id, an unknown station or incomplete series leaves the row at −1,
            // which InterpolarEstacoes skips. Each station is computed at its own latitude and
            // altitude.
            if (ok && dao->LocalizarEstacaoClimatologica(numero, &ponto)
                && estacao.CalcularVariaveis(numero, ano, ponto.Altitude, ponto.Latitude, metodo, metodoETo,
                                             metodoELa))
                r.Valores = estacao.ETR;
            registros.push_back(r);
        }
        ETo = eto;
        ETR = InterpolarEstacoes(registros, latitude, longitude);
        if (metodoELa == elaKohler || metodoELa == elaLinacre) {
            // Kohler and Linacre lake evaporation are stored under the method value plus 4,
            // matching Indexar.
            dao->ConsultarPrecipitacaoMetodo(ano, metodoELa + 4, v, lat, lon);
            EwELa = ParaLongo(v);
        }
    }
    TValoresMensais tanque{};
    tanque.fill(-1.0);
    if (metodo != meMorton && metodoELa == elaTanqueClasseA)
        dao->ConsultarClimaEstacoesPrecipitacao(ano, 60, tanque, lat, lon);
    for (int k = 0; k < 12; ++k) {
        if (metodo != meMorton && metodoELa == elaTanqueClasseA)
            EwELa[k] = tanque[k] == -1.0 ? -1.0L : UnTanqueClasseA::CalcularEvaporacaoTanque(CoeficienteTanque, tanque[k]);
        EL[k] = EwELa[k] == -1.0L || ETR[k] == -1.0L ? -1.0L : EwELa[k] - ETR[k];
    }
}

// Weights each station by 1/d² for each month. A station with a value of −1 or a negative distance
// is skipped. Stations at distance 0 override the weighting, and their mean is used. Example: 10
// at d² = 1 and 40 at d² = 4 give soma = 10 + 10 = 20 and pesos = 1.25, so the result is 16. With
// no usable station the month is −1.
TEvaporacaoLiquida::TMeses TEvaporacaoLiquida::InterpolarEstacoes(const std::vector<TEstacaoValorAnual>& registros,
                                                                  long double latitude, long double longitude)
{
    TdtmDAO* dao = DAO();
    std::vector<double> d2(registros.size());
    for (size_t r = 0; r < registros.size(); ++r)
        d2[r] = dao->CalcularDistanciaQuadrada(registros[r].Estacao, double(latitude), double(longitude));
    TMeses resultado{};
    for (int k = 0; k < 12; ++k) {
        long double pesos = 0, soma = 0, noPonto = 0;
        int nNoPonto = 0;
        for (size_t r = 0; r < registros.size(); ++r) {
            const long double v = registros[r].Valores[k];
            if (v == -1.0L || d2[r] < 0.0)
                continue;
            if (d2[r] == 0.0) {
                noPonto += v;
                ++nNoPonto;
            } else {
                pesos += 1.0L / d2[r];
                soma += v / d2[r];
            }
        }
        if (nNoPonto > 0)
            resultado[k] = noPonto / nNoPonto;
        else if (pesos > 0)
            resultado[k] = soma / pesos;
        else
            resultado[k] = -1.0L;
    }
    return resultado;
}

TEvaporacaoLiquida::TResumoIndexacao TEvaporacaoLiquida::Indexar(const QStringList& estacoes, const QList<int>& anos,
                                                                 const std::function<void(int, int)>& progresso)
{
    TResumoIndexacao resumo;
    QSet<int> estacoesGravadas, anosGravados;
    TdtmDAO* dao = DAO();
    struct Posicao {
        int id;
        TEstacaoDrenagem ponto;
    };
    std::vector<Posicao> posicoes;
    // Ids that do not parse or are not found are dropped here and are not counted in total.
    for (const QString& texto : estacoes) {
        bool ok = false;
        const int id = texto.trimmed().toInt(&ok);
        Posicao p{id, {}};
        if (ok && dao->LocalizarEstacaoClimatologica(id, &p.ponto))
            posicoes.push_back(p);
    }

    // All deletions and writes share one transaction, which is confirmed only after every station
    // and year. An exception skips Confirmar.
    TTransacao transacao(dao->Conexao());
    // Stored results are cleared before they are rewritten.
    dao->ApagarPrecipitacaoEstacao();
    const int total = static_cast<int>(anos.size() * posicoes.size());
    int feitos = 0;
    // One engine is reused for every pass. Each CalcularSeries overwrites the arrays that the
    // writes right after it read.
    TEvaporacaoLiquida calculo(dao);
    calculo.CAD = CAD;
    for (int ano : anos) {
        for (const Posicao& p : posicoes) {
            const QString id = QString::number(p.id);
            TSeriesClimaticas series;
            calculo.CarregarSeries(p.id, ano, series);
            const long double alt = p.ponto.Altitude, lat = p.ponto.Latitude;
            bool gravou = false;
            if (calculo.CalcularSeries(series, ano, alt, lat, meMorton, etoPenmanMonteith, elaKohler)) {
                dao->GravarPrecipitacaoEstacao(id, ano, 7, ParaDouble(calculo.ETR));
                dao->GravarPrecipitacaoEstacao(id, ano, 6, ParaDouble(calculo.EwELa));
                gravou = true;
            }
            // Each ETo method writes ETo under its own value and its balance ETR under CodigoETR.
            // Only the Penman-Monteith pass also writes Kohler's EwELa.
            for (int k = etoPenmanMonteith; k <= etoHargreavesSamani; ++k) {
                if (!calculo.CalcularSeries(series, ano, alt, lat, meClassico, k, elaKohler))
                    continue;
                gravou = true;
                dao->GravarPrecipitacaoEstacao(id, ano, k, ParaDouble(calculo.ETo));
                dao->GravarPrecipitacaoEstacao(id, ano, CodigoETR[k], ParaDouble(calculo.ETR));
                if (k == etoPenmanMonteith)  // the Kohler lake evaporation of the same pass
                    dao->GravarPrecipitacaoEstacao(id, ano, elaKohler + 4, ParaDouble(calculo.EwELa));
            }
            // A separate pass is needed because Linacre's EwELa differs from Kohler's while the
            // ETo method stays the same. Tank evaporation is never indexed.
            if (calculo.CalcularSeries(series, ano, alt, lat, meClassico, etoPenmanMonteith, elaLinacre)) {
                dao->GravarPrecipitacaoEstacao(id, ano, elaLinacre + 4, ParaDouble(calculo.EwELa));
                gravou = true;
            }
            if (gravou) {
                ++resumo.EstacoesAno;
                estacoesGravadas.insert(p.id);
                anosGravados.insert(ano);
                // PrimeiroAno 0 means no year recorded yet, so the first year written replaces it.
                resumo.PrimeiroAno = resumo.PrimeiroAno == 0 ? ano : std::min(resumo.PrimeiroAno, ano);
                resumo.UltimoAno = std::max(resumo.UltimoAno, ano);
            }
            ++feitos;
            // Called after each station-year pair with the count done and the total of years ×
            // resolved stations.
            if (progresso)
                progresso(feitos, total);
        }
    }
    transacao.Confirmar();
    resumo.Estacoes = int(estacoesGravadas.size());
    resumo.Anos = int(anosGravados.size());
    return resumo;
}

QString TEvaporacaoLiquida::TextoResumo(const TResumoIndexacao& r)
{
    // EstacoesAno 0 means no station-year produced a result.
    if (r.EstacoesAno == 0)
        return QStringLiteral("Nada foi indexado: nenhuma estação climatológica tem um ano com todas as séries "
                              "que os métodos usam.");
    return QStringLiteral("Indexação concluída: %1 estação(ões) climatológica(s), %2 ano(s) entre %3 e %4, "
                          "%5 ano(s)-estação com resultados gravados.")
        .arg(r.Estacoes)
        .arg(r.Anos)
        .arg(r.PrimeiroAno)
        .arg(r.UltimoAno)
        .arg(r.EstacoesAno);
}

// ======================================================================
// Choices

TGrupoOpcoes::TGrupoOpcoes(const QString& titulo, const QStringList& itens, QWidget* parent)
    : QWidget(parent), m_titulo(titulo), m_itens(itens)
{
    auto* caixa = new QGroupBox(titulo, this);
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    externo->addWidget(caixa);
    auto* layout = new QVBoxLayout(caixa);
    for (const QString& item : itens) {
        // Radio buttons sharing the group box are exclusive, so at most one stays checked. Each
        // click is forwarded as Clicado.
        auto* botao = new QRadioButton(item, caixa);
        layout->addWidget(botao);
        m_botoes.push_back(botao);
        connect(botao, &QRadioButton::clicked, this, &TGrupoOpcoes::Clicado);
    }
}

// Returns the first checked button, or −1 when none is checked.
int TGrupoOpcoes::ItemIndex() const
{
    for (size_t i = 0; i < m_botoes.size(); ++i)
        if (m_botoes[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

void TGrupoOpcoes::DefinirItemIndex(int i)
{
    // An out-of-range index leaves the choice unchanged.
    if (i >= 0 && i < static_cast<int>(m_botoes.size()))
        m_botoes[i]->setChecked(true);
}

QString TGrupoOpcoes::ItemTexto() const
{
    const int i = ItemIndex();
    // Returns an empty string when nothing is checked.
    return i < 0 ? QString() : m_itens.value(i);
}

// ======================================================================
// Window

TForm3::TForm3(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_motor(dao), m_dao(dao)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Variáveis Climatológicas"));

    // Every dialog the window opens goes through these members, so replacing them changes every
    // prompt, message and file choice without touching the commands.
    Mostrar = [this] { return exec(); };
    Confirmar = [](const QString& texto) {
        return MessageDlg(texto, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
    };
    Informar = [](const QString& texto) { MessageDlg(texto, mtInformation, mbOK, 0); };
    MostrarErro = [](const QString& texto) { MessageDlg(texto, mtError, mbOK, 0); };
    EscolherArquivo = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(),
                                            QStringLiteral("Arquivos do Excel (*.xlsx);;Todos os arquivos (*.*)"));
    };

    auto nomear = [](QWidget* w, const char* nome) {
        w->setObjectName(QString::fromLatin1(nome));
        return w;
    };

    // Configuração: station, position, period.
    auto* configuracao = new QGroupBox(QStringLiteral("Configuração"), this);
    auto* cfg = new QGridLayout(configuracao);
    CBestacao = static_cast<QComboBox*>(nomear(new QComboBox(configuracao), "CBestacao"));
    cfg->addWidget(new QLabel(QStringLiteral("Estação Climatológica"), configuracao), 0, 0);
    cfg->addWidget(CBestacao, 1, 0);

    auto* posicao = new QGroupBox(QStringLiteral("Posição"), configuracao);
    auto* pos = new QGridLayout(posicao);
    EDlat = static_cast<QLineEdit*>(nomear(new QLineEdit(posicao), "EDlat"));
    EDlong = static_cast<QLineEdit*>(nomear(new QLineEdit(posicao), "EDlong"));
    EDalt = static_cast<QLineEdit*>(nomear(new QLineEdit(posicao), "EDalt"));
    pos->addWidget(new QLabel(QStringLiteral("Latitude"), posicao), 0, 0);
    pos->addWidget(new QLabel(QStringLiteral("Longitude"), posicao), 0, 1);
    pos->addWidget(new QLabel(QStringLiteral("Altitude"), posicao), 0, 2);
    pos->addWidget(EDlat, 1, 0);
    pos->addWidget(EDlong, 1, 1);
    pos->addWidget(EDalt, 1, 2);
    cfg->addWidget(posicao, 2, 0);

    auto* periodo = new QGroupBox(QStringLiteral("Período"), configuracao);
    auto* per = new QGridLayout(periodo);
    CBanoInicio = static_cast<QComboBox*>(nomear(new QComboBox(periodo), "CBanoInicio"));
    CBAnoFim = static_cast<QComboBox*>(nomear(new QComboBox(periodo), "CBAnoFim"));
    // Both combos hold the same years in the same order, so an index maps to a year by offset;
    // BitBtn1Click relies on this through inicio + b.
    for (int ano = 1950; ano <= 2004; ++ano) {
        CBanoInicio->addItem(QString::number(ano));
        CBAnoFim->addItem(QString::number(ano));
    }
    per->addWidget(new QLabel(QStringLiteral("Início"), periodo), 0, 0);
    per->addWidget(new QLabel(QStringLiteral("Fim"), periodo), 0, 1);
    per->addWidget(CBanoInicio, 1, 0);
    per->addWidget(CBAnoFim, 1, 1);
    cfg->addWidget(periodo, 3, 0);
    cfg->setRowStretch(4, 1);

    // The method choices exist but are never shown: the code sets them.
    auto* ocultos = new QWidget(this);
    ocultos->setObjectName(QStringLiteral("PainelMetodos"));
    ocultos->hide();
    auto* oc = new QVBoxLayout(ocultos);
    RGmetodo = new TGrupoOpcoes(QStringLiteral("Método"), {QStringLiteral("Morton"), QStringLiteral("Clássico")}, ocultos);
    RGETo = new TGrupoOpcoes(QStringLiteral("ETo"),
                             {QStringLiteral("Penman - Montheith (FAO)"), QStringLiteral("Blaney - Cridle"),
                              QStringLiteral("Hargreaves - Samani")},
                             ocultos);
    RGETLa = new TGrupoOpcoes(QStringLiteral("ELa"),
                              {QStringLiteral("Koehler"), QStringLiteral("Linacre"), QStringLiteral("Tanque Classe A")},
                              ocultos);
    RGETR = new TGrupoOpcoes(QStringLiteral("ETR"), {QStringLiteral("Balanço Hídrico")}, ocultos);
    RGmetodo->setObjectName(QStringLiteral("RGmetodo"));
    RGETo->setObjectName(QStringLiteral("RGETo"));
    RGETLa->setObjectName(QStringLiteral("RGETLa"));
    RGETR->setObjectName(QStringLiteral("RGETR"));
    EdCAD = static_cast<QLineEdit*>(nomear(new QLineEdit(QStringLiteral("100"), ocultos), "EdCAD"));
    LabelCAD = new QLabel(QStringLiteral("CAD"), ocultos);
    LabelMm = new QLabel(QStringLiteral("mm"), ocultos);
    EDcoef = static_cast<QLineEdit*>(nomear(new QLineEdit(ocultos), "EDcoef"));
    LabelCoef = new QLabel(QStringLiteral("Coef. do tanque"), ocultos);
    for (QWidget* w : {static_cast<QWidget*>(RGmetodo), static_cast<QWidget*>(RGETo), static_cast<QWidget*>(RGETLa),
                       static_cast<QWidget*>(RGETR), static_cast<QWidget*>(LabelCAD), static_cast<QWidget*>(EdCAD),
                       static_cast<QWidget*>(LabelMm), static_cast<QWidget*>(LabelCoef),
                       static_cast<QWidget*>(EDcoef)})
        oc->addWidget(w);
    connect(RGmetodo, &TGrupoOpcoes::Clicado, this, [this] { RGmetodoClick(); });
    connect(RGETLa, &TGrupoOpcoes::Clicado, this, [this] { RGETLaClick(); });

    // Row 0 holds the headers and rows 1..12 the months. The column count is reset to 4 or 5 when
    // the grid is filled.
    StringGrid1 = static_cast<QTableWidget*>(nomear(new QTableWidget(13, 4, this), "StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(80);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    configuracao->setMaximumWidth(330);

    auto* topo = new QHBoxLayout;
    topo->addWidget(configuracao);
    topo->addWidget(StringGrid1, 1);

    BitBtn1 = static_cast<QPushButton*>(nomear(new QPushButton(QStringLiteral("Visualizar"), this), "BitBtn1"));
    BitBtn3 = static_cast<QPushButton*>(nomear(new QPushButton(QStringLiteral("Indexar"), this), "BitBtn3"));
    BitBtn4 = static_cast<QPushButton*>(nomear(new QPushButton(QStringLiteral("Exportar"), this), "BitBtn4"));
    BitBtn2 = static_cast<QPushButton*>(nomear(new QPushButton(QStringLiteral("Fechar"), this), "BitBtn2"));
    BitBtn1->setDefault(true);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    // With autoDefault off on the others, only Visualizar answers Enter.
    for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn4, BitBtn2}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    BitBtn1->setAutoDefault(true);

    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo, 1);
    principal->addLayout(botoes);
    principal->addWidget(ocultos);
    resize(780, 460);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(CBestacao, qOverload<int>(&QComboBox::activated), this, [this] { CBestacaoChange(); });

    // Sets the starting choices and the matching visibility. Executar repeats this on each
    // opening.
    RGmetodo->DefinirItemIndex(meMorton);
    RGETo->DefinirItemIndex(etoPenmanMonteith);
    RGETLa->DefinirItemIndex(elaKohler);
    RGETR->DefinirItemIndex(0);
    RGmetodoClick();
}

TForm3::~TForm3() = default;

// Runs a command; an error ends it and is shown, the window stays.
template <class F>
static void Comando(TForm3* f, F&& acao)
{
    // Only Exception is caught; anything else leaves the command and the handler.
    try {
        acao();
    } catch (const Exception& e) {
        if (f->MostrarErro)
            f->MostrarErro(e.Mensagem());
    }
}

int TForm3::Executar()
{
    // Sets the separator before any text in the window is parsed.
    AtribuirSeparadorDecimal(QLatin1Char(','));
    RGmetodo->DefinirItemIndex(meMorton);
    RGETLa->DefinirItemIndex(elaKohler);
    RGETo->DefinirItemIndex(etoPenmanMonteith);
    RGETR->DefinirItemIndex(0);
    RGmetodoClick();
    RGETLaClick();

    QStringList estacoes;
    // If listing the stations fails, the error is shown and the window still opens with "Nenhuma"
    // alone.
    Comando(this, [&] {
        TdtmDAO* d = m_dao ? m_dao : dtmDAO;
        if (d)
            d->ListarEstacoesClimatologicas(estacoes);
    });
    CBestacao->clear();
    // Index 0, "Nenhuma", selects point mode; every other item is a station id.
    CBestacao->addItem(QStringLiteral("Nenhuma"));
    CBestacao->addItems(estacoes);
    CBestacao->setCurrentIndex(0);
    CBestacaoChange();

    EsvaziarGrade();
    Limpar();
    return Mostrar ? Mostrar() : 0;
}

void TForm3::EsvaziarGrade()
{
    // Restores the 13 × 4 layout with month labels, and forgets which choices the grid belonged
    // to.
    StringGrid1->clear();
    StringGrid1->setRowCount(13);
    StringGrid1->setColumnCount(4);
    static const char* const meses[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                          "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    CelulaFixa(0, 0, QString());
    for (int m = 0; m < 12; ++m)
        CelulaFixa(m + 1, 0, QString::fromLatin1(meses[m]));
    m_escolhasDaGrade.reset();
}

void TForm3::Limpar()
{
    EDlat->clear();
    EDlong->clear();
    EDalt->clear();
    // The period is reset to the full range, first year to last.
    CBanoInicio->setCurrentIndex(0);
    CBAnoFim->setCurrentIndex(CBAnoFim->count() - 1);
    for (int l = 1; l < StringGrid1->rowCount(); ++l)
        for (int c = 1; c < StringGrid1->columnCount(); ++c)
            if (QTableWidgetItem* item = StringGrid1->item(l, c))
                item->setText(QString());
    m_escolhasDaGrade.reset();
}

TForm3::TEscolhas TForm3::EscolhasMostradas() const
{
    TEscolhas e;
    e.Estacao = CBestacao->currentText();
    e.Latitude = EDlat->text();
    e.Longitude = EDlong->text();
    e.Altitude = EDalt->text();
    e.Inicio = CBanoInicio->currentText();
    e.Fim = CBAnoFim->currentText();
    e.Metodo = RGmetodo->ItemIndex();
    // The Morton models take none of the classical inputs.
    if (e.Metodo == meClassico) {
        e.MetodoETo = RGETo->ItemIndex();
        e.MetodoELa = RGETLa->ItemIndex();
        e.CAD = EdCAD->text().trimmed();
        if (e.MetodoELa == elaTanqueClasseA)
            e.Coeficiente = EDcoef->text().trimmed();
    }
    return e;
}

bool TForm3::GradeDasEscolhas() const
{
    // No stored copy, which happens after emptying, clearing or a failed run, never matches.
    return m_escolhasDaGrade && *m_escolhasDaGrade == EscolhasMostradas();
}

void TForm3::RGmetodoClick()
{
    const bool classico = RGmetodo->ItemIndex() == meClassico;
    for (QWidget* w : {static_cast<QWidget*>(EdCAD), static_cast<QWidget*>(LabelCAD), static_cast<QWidget*>(LabelMm),
                       static_cast<QWidget*>(RGETo), static_cast<QWidget*>(RGETLa), static_cast<QWidget*>(RGETR)})
        w->setVisible(classico);
    const bool tanque = classico && RGETLa->ItemIndex() == elaTanqueClasseA;
    EDcoef->setVisible(tanque);
    LabelCoef->setVisible(tanque);
}

void TForm3::RGETLaClick()
{
    const bool tanque = RGETLa->ItemIndex() == elaTanqueClasseA;
    EDcoef->setVisible(tanque);
    LabelCoef->setVisible(tanque);
}

void TForm3::CBestacaoChange()
{
    MostrarPosicaoEstacao();
}

void TForm3::MostrarPosicaoEstacao()
{
    // With a station chosen, the position is read-only and comes from the data. In point mode the
    // typed text stays editable and is not overwritten.
    const bool estacao = CBestacao->currentIndex() > 0;
    for (QLineEdit* e : {EDlat, EDlong, EDalt})
        e->setReadOnly(estacao);
    if (!estacao)
        return;
    Comando(this, [&] {
        TdtmDAO* d = m_dao ? m_dao : dtmDAO;
        bool ok = false;
        const int id = CBestacao->currentText().trimmed().toInt(&ok);
        TEstacaoDrenagem ponto;
        if (d && ok && d->LocalizarEstacaoClimatologica(id, &ponto)) {
            EDlat->setText(FloatToStr(ponto.Latitude));
            EDlong->setText(FloatToStr(ponto.Longitude));
            EDalt->setText(FloatToStr(ponto.Altitude));
            MostrarInicioPosicao();
        }
    });
}

// A position longer than its box shows its sign and degrees, not its last
// decimals.
void TForm3::MostrarInicioPosicao()
{
    for (QLineEdit* e : {EDlat, EDlong, EDalt})
        e->setCursorPosition(0);
}

void TForm3::PrepararEntradasClassicas()
{
    const QString cad = EdCAD->text().trimmed();
    // An empty CAD defaults to 100 mm. The coefficient is read only for the tank method.
    m_motor.CAD = cad.isEmpty() ? 100.0L : StrToFloatLivre(cad);
    if (RGETLa->ItemIndex() == elaTanqueClasseA)
        m_motor.CoeficienteTanque = StrToFloatLivre(EDcoef->text());
}

bool TForm3::CalcularVariaveis(int idEstacao, int ano, long double altitude, long double latitude, int metodo,
                               int metodoETo, int metodoELa)
{
    if (metodo == meClassico)
        PrepararEntradasClassicas();
    return m_motor.CalcularVariaveis(idEstacao, ano, altitude, latitude, metodo, metodoETo, metodoELa);
}

bool TForm3::CalcularEstacao(int ano)
{
    // The station id is the combo's text, and the altitude and latitude are those shown in the
    // read-only edits.
    const int id = StrToInt(CBestacao->currentText().trimmed());
    const long double altitude = StrToFloatLivre(EDalt->text());
    const long double latitude = StrToFloatLivre(EDlat->text());
    return CalcularVariaveis(id, ano, altitude, latitude, RGmetodo->ItemIndex(), RGETo->ItemIndex(),
                             RGETLa->ItemIndex());
}

QStringList TForm3::Estacoes() const
{
    QStringList lista;
    // Skips index 0, "Nenhuma", so only station ids are returned.
    for (int i = 1; i < CBestacao->count(); ++i)
        lista << CBestacao->itemText(i);
    return lista;
}

void TForm3::CalcularPonto(int ano)
{
    // The typed texts come back as they were, the altitude included.
    const QString lat = EDlat->text(), lon = EDlong->text(), alt = EDalt->text();
    const long double latitude = StrToFloatLivre(lat);
    const long double longitude = StrToFloatLivre(lon);
    const int metodo = RGmetodo->ItemIndex();
    if (metodo == meClassico)
        PrepararEntradasClassicas();
    m_motor.CalcularPonto(ano, latitude, longitude, metodo, RGETo->ItemIndex(), RGETLa->ItemIndex(), Estacoes());
    EDlat->setText(lat);
    EDlong->setText(lon);
    EDalt->setText(alt);
    MostrarInicioPosicao();
    // Leaves the window in point mode with editable position edits, which hold the restored text.
    CBestacao->setCurrentIndex(0);
    MostrarPosicaoEstacao();
}

TEvaporacaoLiquida::TMeses TForm3::InterpolarEstacoes(const std::vector<TEstacaoValorAnual>& registros,
                                                      long double latitude, long double longitude)
{
    return m_motor.InterpolarEstacoes(registros, latitude, longitude);
}

void TForm3::CelulaFixa(int linha, int coluna, const QString& texto)
{
    auto* item = new QTableWidgetItem(texto);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette().button());
    StringGrid1->setItem(linha, coluna, item);
}

void TForm3::Celula(int linha, int coluna, long double valor)
{
    // −1 shows as an empty cell; other values show with one decimal.
    const QString texto = valor == -1.0L ? QString() : FloatToStrF(valor, TFloatFormat::ffNumber, 5, 1);
    auto* item = new QTableWidgetItem(texto);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StringGrid1->setItem(linha, coluna, item);
}

void TForm3::PreencherAno(int bloco, int ano)
{
    // Point mode always counts as computed, since missing months come back as −1 and show empty.
    const bool ok = CBestacao->currentIndex() > 0 ? CalcularEstacao(ano) : (CalcularPonto(ano), true);
    const bool morton = RGmetodo->ItemIndex() == meMorton;
    const auto& m = m_motor;
    for (int mes = 1; mes <= 12; ++mes) {
        // Year block b takes rows 12b + 1 to 12b + 12; block 1, March, is row 15.
        const int linha = bloco * 12 + mes;
        const int k = mes - 1;
        CelulaFixa(linha, 0, QStringLiteral("%1/%2").arg(mes).arg(ano));
        // Cells are reset to empty items first, so a year that fails shows blank values.
        for (int c = 1; c < StringGrid1->columnCount(); ++c)
            StringGrid1->setItem(linha, c, new QTableWidgetItem);
        if (!ok)
            continue;
        if (morton) {
            Celula(linha, 1, m.EwELa[k]);
            Celula(linha, 2, m.ETR[k]);
            Celula(linha, 3, m.EL[k]);
        } else {
            Celula(linha, 1, m.ETo[k]);
            Celula(linha, 2, m.ETR[k]);
            Celula(linha, 3, m.EwELa[k]);
            // Column 4 exists only in classical mode, where the four titles make five columns.
            Celula(linha, 4, m.EL[k]);
        }
    }
}

void TForm3::BitBtn1Click()
{
    TCursorEspera espera;
    // A grid left half filled by an error belongs to no choice.
    m_escolhasDaGrade.reset();
    Comando(this, [&] {
        const bool morton = RGmetodo->ItemIndex() == meMorton;
        const QStringList titulos = morton ? QStringList{QStringLiteral("Ew"), QStringLiteral("ETR"), QStringLiteral("EL")}
                                           : QStringList{QStringLiteral("ETo"), QStringLiteral("ETR"),
                                                         QStringLiteral("ELa"), QStringLiteral("EL")};
        StringGrid1->setColumnCount(titulos.size() + 1);
        CelulaFixa(0, 0, QString());
        for (int c = 0; c < titulos.size(); ++c)
            CelulaFixa(0, c + 1, titulos[c]);
        // Shown before the years are checked.
        if (CBanoInicio->currentIndex() < 0 || CBAnoFim->currentIndex() < 0) {
            Informar(QStringLiteral("Selecione o período para cálculo"));
            return;
        }
        const QString periodo = ErroPeriodo();
        if (!periodo.isEmpty()) {
            // Leaves only the header row, so no old values remain under the new headers.
            StringGrid1->setRowCount(1);
            if (MostrarErro)
                MostrarErro(periodo);
            return;
        }
        const int inicio = CBanoInicio->currentIndex(), fim = CBAnoFim->currentIndex();
        // Relies on both combos listing the same years, so the index difference counts the years.
        const int anos = fim - inicio + 1;
        StringGrid1->setRowCount(anos * 12 + 1);
        for (int b = 0; b < anos; ++b)
            PreencherAno(b, CBanoInicio->itemText(inicio + b).toInt());
        // Taken after the computation: a point's computation writes its
        // position back as it was typed.
        m_escolhasDaGrade = EscolhasMostradas();
    });
}

void TForm3::BitBtn3Click()
{
    if (!Confirmar(QStringLiteral("Este processo pode demorar para ser executado e não pode ser interrompido. "
                                  "Ele é recomendado apenas quando ocorre atualização de dados. "
                                  "Deseja prosseguir assim mesmo?")))
        return;
    TCursorEspera espera;
    Comando(this, [&] {
        const QString cad = EdCAD->text().trimmed();
        m_motor.CAD = cad.isEmpty() ? 100.0L : StrToFloatLivre(cad);
        QList<int> anos;
        // Indexes every year in the list, not just the selected period.
        for (int i = 0; i < CBanoInicio->count(); ++i)
            anos << CBanoInicio->itemText(i).toInt();
        // Only CAD is taken from the window; the method choices do not matter, since Indexar runs
        // all its passes.
        const TEvaporacaoLiquida::TResumoIndexacao resumo = m_motor.Indexar(Estacoes(), anos);
        // The window is left on the last pass's choices.
        RGmetodo->DefinirItemIndex(meClassico);
        RGETo->DefinirItemIndex(etoPenmanMonteith);
        RGETLa->DefinirItemIndex(elaLinacre);
        RGmetodoClick();
        CBanoInicio->setCurrentIndex(CBanoInicio->count() - 1);
        // Selects the last station, so the position edits show that station's data.
        CBestacao->setCurrentIndex(CBestacao->count() - 1);
        MostrarPosicaoEstacao();
        // The grid was computed for other choices than those now shown: it
        // is emptied, and "Visualizar" computes it for these.
        EsvaziarGrade();
        Informar(TEvaporacaoLiquida::TextoResumo(resumo));
    });
}

QString TForm3::LinhaMetodo() const
{
    if (RGmetodo->ItemIndex() == meMorton)
        return QStringLiteral("Método: ") + RGmetodo->ItemTexto();
    return QStringLiteral("Método: ") + RGmetodo->ItemTexto() + QStringLiteral(" ETo: ") + RGETo->ItemTexto()
           + QStringLiteral(" ETR: ") + RGETR->ItemTexto() + QStringLiteral(" ELa: ") + RGETLa->ItemTexto();
}

QString TForm3::ErroPeriodo() const
{
    if (CBanoInicio->currentIndex() < 0 || CBAnoFim->currentIndex() < 0)
        return QString();
    // Compares the years as numbers; an unselected combo is not reported here.
    const int inicio = CBanoInicio->currentText().toInt(), fim = CBAnoFim->currentText().toInt();
    if (inicio <= fim)
        return QString();
    return QStringLiteral("O período escolhido começa em %1, depois do seu fim em %2. Escolha em \"Início\" um ano "
                          "anterior ou igual ao de \"Fim\".")
        .arg(inicio)
        .arg(fim);
}

bool TForm3::GradeTemValores() const
{
    // True at the first non-empty data cell; row 0 and column 0 hold only labels.
    for (int l = 1; l < StringGrid1->rowCount(); ++l)
        for (int c = 1; c < StringGrid1->columnCount(); ++c)
            if (const QTableWidgetItem* item = StringGrid1->item(l, c); item && !item->text().isEmpty())
                return true;
    return false;
}

bool TForm3::Exportar()
{
    // Returning false keeps the window open; returning true lets BitBtn4Click close it.
    const QString periodo = ErroPeriodo();
    if (!periodo.isEmpty()) {
        if (MostrarErro)
            MostrarErro(periodo);
        return false;
    }
    // The report writes the position shown beside the grid's values: they
    // must be of the same station, period and methods.
    if (!GradeDasEscolhas()) {
        if (MostrarErro)
            MostrarErro(m_escolhasDaGrade
                            ? QStringLiteral("Os valores da tabela não foram calculados para a estação, a posição, "
                                             "o período e os métodos mostrados. Pressione \"Visualizar\" para "
                                             "calculá-los antes de exportar.")
                            : QStringLiteral("A tabela não tem valores calculados. Pressione \"Visualizar\" para "
                                             "calculá-los antes de exportar."));
        return false;
    }
    // Computed for those choices, yet without a value: a report of labels
    // only is not written.
    if (!GradeTemValores()) {
        if (MostrarErro)
            MostrarErro(QStringLiteral("Nenhum valor foi calculado para a estação, a posição, o período e os métodos "
                                       "mostrados: faltam séries climatológicas da estação nesses anos ou, para um "
                                       "ponto, resultados guardados por \"Indexar\". Nada foi exportado."));
        return false;
    }
    const QString arquivo = EscolherArquivo ? EscolherArquivo() : QString();
    if (arquivo.isEmpty())
        return true;
    TExportar exportar;
    // Uses the global exporter when one exists, and otherwise a local one.
    TExportar* e = ::Exportar ? ::Exportar : &exportar;
    if (e->ExportarVariaveisClimatologicas(arquivo, LinhaMetodo(), CBestacao->currentText(),
                                           StrToFloatLivre(EDlat->text()), StrToFloatLivre(EDlong->text()),
                                           StrToFloatLivre(EDalt->text()), StringGrid1))
        Informar(QStringLiteral("Arquivo exportado"));
    return true;
}

void TForm3::BitBtn4Click()
{
    // A refused grid leaves the window open, so that "Visualizar" can
    // compute it as the message asks; otherwise the button's modal result
    // closes the window, also when the file dialog was cancelled.
    bool fechar = true;
    // An exception leaves fechar true, so the window also closes after the error is shown.
    Comando(this, [&] { fechar = Exportar(); });
    if (fechar)
        done(8);
}

void TForm3::BitBtn2Click()
{
    // Closing returns the rejected result from the modal exec.
    reject();
}
