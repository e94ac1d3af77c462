#include "torvelin/Demo.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISElementos.h"
#include "telvarn/TratadorDeShapeFile.h"
#include "torvelin/ArquivoProjeto.h"
#include "torvelin/BancoDeDados.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

struct TEstacaoDemo {
    TGISPosicao Posicao;
    QString Trecho;  // COTRECHO of the reach it stands on ("" beside a reach)
    double Area;     // area upstream of the reach's outlet, km2
};

double Graus(int segundos)
{
    return segundos / 3600.0;
}

// The area upstream of the reach's outlet, km2.
double AreaMontante(const TGISLinha& l)
{
    return double(StrToFloatPonto(l.Informacoes.ObterValorCampoPorNome(QStringLiteral("nuareamont")).trimmed()));
}

// A position on the reach (its middle vertex) or 40" north of it.
TEstacaoDemo Local(const TGISLinha& l, bool sobre)
{
    const int n = l.Partes[0]->Count();
    TGISPosicao p = l.ObterPonto(0, n / 2);
    if (!sobre)
        p.Lat += 40;
    return TEstacaoDemo{p, sobre ? l.Informacoes.ObterValorCampoPorNome(QStringLiteral("COTRECHO")).trimmed() : QString(),
                        AreaMontante(l)};
}

// A small generator of our own, so that every build writes the same invented
// numbers (the standard distributions differ between libraries).
class TSorteio {
public:
    explicit TSorteio(quint64 semente) : m_estado(semente) {}
    double Uniforme()  // (0, 1)
    {
        m_estado += 0x9E3779B97F4A7C15ULL;
        quint64 z = m_estado;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return (double(z >> 11) + 0.5) / 9007199254740992.0;
    }
    double Normal() { return std::sqrt(-2.0 * std::log(Uniforme())) * std::cos(2.0 * M_PI * Uniforme()); }
    // A factor of mean 1 whose logarithm has the deviation given.
    double Fator(double desvio) { return std::exp(desvio * Normal() - desvio * desvio / 2.0); }

private:
    quint64 m_estado;
};

// Monthly normals of a plateau basin at 14-15 degrees south, about 600 m up:
// a rainy summer (November to March) and a dry winter.
constexpr double kChuva[12] = {190, 150, 160, 60, 15, 3, 2, 5, 25, 90, 200, 220};  // mm, 1,120 a year
constexpr double kTemperatura[12] = {24.5, 24.7, 24.3, 23.6, 22.0, 20.6, 20.4, 21.8, 24.0, 25.2, 24.5, 24.2};
constexpr double kAmplitude[12] = {10, 10, 10, 11, 13, 14, 15, 15, 14, 12, 10, 10};    // Tmax - Tmin, C
constexpr double kUmidade[12] = {74, 72, 74, 70, 63, 58, 53, 47, 47, 56, 70, 75};       // %
constexpr double kVento[12] = {2.0, 1.9, 1.8, 1.9, 2.0, 2.2, 2.5, 2.8, 2.9, 2.6, 2.1, 2.0};  // m/s at 10 m
constexpr double kInsolacao[12] = {6.0, 6.5, 6.5, 7.5, 8.3, 8.6, 8.9, 9.0, 8.0, 6.8, 5.5, 5.2};  // h/day
constexpr double kTanque[12] = {150, 140, 140, 140, 150, 150, 175, 220, 240, 210, 150, 140};  // mm

// The rain of the whole region, month by month from January of `primeiroAno`:
// a factor of each year and one of each month, shared by every station so
// that their series correlate.
class TChuvaRegional {
public:
    TChuvaRegional(int primeiroAno, int ultimoAno) : m_primeiroAno(primeiroAno)
    {
        TSorteio s(20240611);
        for (int a = primeiroAno; a <= ultimoAno; ++a) {
            const double ano = s.Fator(0.17);
            for (int m = 0; m < 12; ++m)
                m_fatores.push_back(ano * s.Fator(0.38));
        }
    }
    int PrimeiroAno() const { return m_primeiroAno; }
    int Meses() const { return int(m_fatores.size()); }
    // Month `i` from the first January; `local` adds the station's own share.
    double Chuva(int i, double escala, TSorteio& local) const
    {
        // No month brings more than two and a half times its normal.
        return kChuva[i % 12] * escala * std::min(2.5, m_fatores[size_t(i)] * local.Fator(0.2));
    }

private:
    int m_primeiroAno;
    std::vector<double> m_fatores;
};

// Monthly mean flows (m3/s) of a drainage area from the regional rain: quick
// flow and a slow linear reservoir (the aquifer that keeps the rivers running
// through the dry winter), about 9 L/s/km2 on average.
std::vector<double> Vazoes(const TChuvaRegional& chuva, double areaKm2, quint64 semente)
{
    TSorteio local(semente);
    std::vector<double> q;
    double armazenado = 250.0;  // mm
    for (int i = 0; i < chuva.Meses(); ++i) {
        const double p = chuva.Chuva(i, 1.0, local);
        armazenado += 0.22 * p;
        const double lamina = 0.12 * armazenado + 0.03 * p;  // mm in the month
        armazenado -= 0.12 * armazenado;
        const int dias = QDate(chuva.PrimeiroAno() + i / 12, i % 12 + 1, 1).daysInMonth();
        q.push_back(lamina * areaKm2 * 1000.0 / (dias * 86400.0));
    }
    return q;
}

double Duas(double v)
{
    return double(Round(v * 100.0)) / 100.0;
}

void DesenharFigura(const QString& arquivo, QColor cor, int forma, bool selecionado)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(selecionado ? QColor(255, 0, 0) : QColor(0, 0, 0), 1));
    p.setBrush(cor);
    switch (forma) {
    case 0: p.drawEllipse(2, 2, 11, 11); break;                                           // station
    case 1: p.drawRect(2, 2, 11, 11); p.drawLine(2, 13, 13, 2); break;                     // telemetric
    case 2: { const QPoint t[3] = {{8, 1}, {14, 14}, {1, 14}}; p.drawPolygon(t, 3); break; } // water
    default: p.drawRect(1, 5, 13, 6); break;                                               // dam axis
    }
    p.end();
    if (!img.save(arquivo, "BMP"))
        throw EInOutError(QStringLiteral("Não foi possível gravar %1.").arg(arquivo));
}

// The statements of a SQL script: split at the semicolons outside quotes,
// "--" comments left out.
QStringList Comandos(const QString& script)
{
    QStringList comandos;
    QString atual;
    QChar aspa;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!aspa.isNull()) {
            atual += c;
            if (c == aspa)
                aspa = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspa = c;
            atual += c;
        } else if (c == QLatin1Char('-') && i + 1 < script.size() && script[i + 1] == QLatin1Char('-')) {
            while (i < script.size() && script[i] != QLatin1Char('\n'))
                ++i;
            atual += QLatin1Char('\n');
        } else if (c == QLatin1Char(';')) {
            if (!atual.trimmed().isEmpty())
                comandos << atual.trimmed();
            atual.clear();
        } else {
            atual += c;
        }
    }
    if (!atual.trimmed().isEmpty())
        comandos << atual.trimmed();
    return comandos;
}

} // namespace

void GerarDemo(const QString& pastaPrograma, const QString& pastaCarinhanha, const QString& scriptCadastro,
               const QString& mapaCadastro)
{
    QDir raiz(pastaPrograma);
    if (!raiz.mkpath(QStringLiteral("Dados")) || !raiz.mkpath(QStringLiteral("db")))
        throw EInOutError(QStringLiteral("Não foi possível criar as pastas em %1.").arg(pastaPrograma));
    QString cadastroSql;
    if (!scriptCadastro.isEmpty())
        cadastroSql = QString::fromUtf8(LerArquivo(scriptCadastro));
    // The register's basin map and its world file, read before anything is
    // written: a missing or unreadable one leaves the earlier demo as it was.
    QByteArray mapa, mundoMapa;
    if (!mapaCadastro.isEmpty()) {
        const QFileInfo info(mapaCadastro);
        mapa = LerArquivo(mapaCadastro);
        if (QImage::fromData(mapa).isNull())
            throw EInOutError(QStringLiteral("%1 não é uma imagem que se possa ler.").arg(mapaCadastro));
        mundoMapa = LerArquivo(info.dir().filePath(info.completeBaseName() + QStringLiteral(".bpw")));
    }

    // --- the reaches, as delivered, with the fields the tracer reads -------
    TGISObjetoList trechos;
    const QString origem = QDir(pastaCarinhanha).filePath(QStringLiteral("trechos.shp"));
    if (!trechos.Ler(origem, QString(TTratadorDeShapeFile::TIPO)))
        throw Exception(QStringLiteral("O tratador de shapefiles não está registrado."));
    if (trechos.isEmpty())
        throw Exception(QStringLiteral("%1 não tem trechos.").arg(origem));
    for (TGISObjeto* o : trechos) {
        TInformacoes& inf = o->Informacoes;
        for (int i = 0; i < inf.ObterTotal(); ++i) {
            const QString nome = inf.ObterNomeCampo(i).trimmed();
            const QString valor = inf.ObterValorCampo(i).trimmed();
            if (nome.compare(QLatin1String("nuareacont"), Qt::CaseInsensitive) == 0)
                inf.AtribuirValorCampo(i, FloatToStrPonto(StrToFloatPonto(valor) * 1000000.0));
            else if (nome.compare(QLatin1String("nucomptrec"), Qt::CaseInsensitive) == 0)
                inf.AtribuirValorCampo(i, FloatToStrPonto(StrToFloatPonto(valor) * 1000.0));
            if (nome.compare(QLatin1String("cobacia"), Qt::CaseInsensitive) == 0
                || nome.compare(QLatin1String("cotrecho"), Qt::CaseInsensitive) == 0
                || nome.compare(QLatin1String("nuareacont"), Qt::CaseInsensitive) == 0
                || nome.compare(QLatin1String("nucomptrec"), Qt::CaseInsensitive) == 0)
                inf.AtribuirNomeCampo(i, nome.toUpper());
        }
    }
    const QString hidro = raiz.filePath(QStringLiteral("Dados/Hidrografia.shp"));
    trechos.Gravar(hidro, QString(TTratadorDeShapeFile::TIPO));
    trechos.CalcularLimites();
    const TGISRet caixa = ConcertaRect(trechos.Limites);

    // --- stations beside and on real reaches (invented) --------------------
    auto linha = [&](int i) -> const TGISLinha& {
        const auto* l = dynamic_cast<const TGISLinha*>(trechos[i % trechos.Count()]);
        if (!l || l->Partes.isEmpty() || l->Partes[0]->Count() == 0)
            throw Exception(QStringLiteral("Trecho %1 sem geometria.").arg(i));
        return *l;
    };
    // The reaches by the area upstream of them, largest first: the flow
    // stations stand on the main river and on large tributaries.
    std::vector<int> porArea(size_t(trechos.Count()));
    for (int i = 0; i < trechos.Count(); ++i)
        porArea[size_t(i)] = i;
    std::stable_sort(porArea.begin(), porArea.end(),
                     [&](int x, int y) { return AreaMontante(linha(x)) > AreaMontante(linha(y)); });

    // The databases are written beside the ones of an earlier demo and take
    // their place only when all four are complete: a failure (a broken
    // register script, a full disk) leaves the earlier demo as it was.
    const QString dbPrincipal = raiz.filePath(QStringLiteral("db/quelvo.mdb"));
    const QString dbCheias = raiz.filePath(QStringLiteral("db/kestwin.mdb"));
    const QString dbCadastro = raiz.filePath(QStringLiteral("db/vimbrel.mdb"));
    const QString dbRegularizacao = raiz.filePath(QStringLiteral("db/dolmir.mdb"));
    const QString novo = QStringLiteral(".novo");
    struct TNovos {
        QStringList arquivos;
        ~TNovos()
        {
            for (const QString& f : arquivos)
                QFile::remove(f);
        }
    } novos;
    for (const QString& f : {dbPrincipal, dbCheias, dbCadastro, dbRegularizacao}) {
        novos.arquivos << f + novo;
        QFile::remove(f + novo);
    }
    // Closed before the unfinished files are removed.
    TBancoDeDados principal, amortecimento, cadastro, regularizacao;
    principal.Abrir(dbPrincipal + novo, TEsquemaBanco::Principal);
    amortecimento.Abrir(dbCheias + novo, TEsquemaBanco::Amortecimento);
    cadastro.Abrir(dbCadastro + novo, TEsquemaBanco::Cadastro);
    regularizacao.Abrir(dbRegularizacao + novo, TEsquemaBanco::Regularizacao);

    auto estacao = [&](TBancoDeDados& banco, const QString& tabela, int id, const QString& nome, const TEstacaoDemo& e,
                       const QVariant& altitude, const QString& extraCol = QString(), const QVariant& extra = QVariant(),
                       const QVariant& area = QVariant()) {
        QString sql = QStringLiteral("INSERT INTO %1 (id_Estacao, Nom_Nome, ptf_Latitude, ptf_Longitude, ptf_Altitude,"
                                     " Num_AreaDrenagem, cod_trechorio, Previsto%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?%3)")
                          .arg(tabela, extraCol.isEmpty() ? QString() : QStringLiteral(", ") + extraCol,
                               extraCol.isEmpty() ? QString() : QStringLiteral(", ?"));
        QVariantList v{id, nome, Graus(e.Posicao.Lat), Graus(e.Posicao.Long), altitude, area,
                       e.Trecho.isEmpty() ? QVariant() : QVariant(e.Trecho), tabela == QLatin1String("reservatorios") ? 1 : 0};
        if (!extraCol.isEmpty())
            v << extra;
        banco.ExecutarComando(sql, v);
    };
    auto mensal = [&](TBancoDeDados& banco, const QString& sql, const QVariant& chave, const QDate& data, double valor) {
        banco.ExecutarComando(sql, {chave, banco.ParametroData(data), valor});
    };

    // The regional rain from 1932 (the dam's series) to 2009.
    const TChuvaRegional regional(1932, 2009);
    auto mesRegional = [&](int ano, int mes) { return (ano - regional.PrimeiroAno()) * 12 + mes - 1; };
    {
        TTransacao t(principal);

        // Climatological stations: 29 complete years (to 2009, the year the
        // normals window opens on) of the eight variables the normals and the
        // evaporation models read. Their names are in capitals, as the rain
        // stations the normals window lists for precipitation have them.
        const struct {
            const char* nome;
            double altitude;
            double chuva;  // share of the regional normal
        } clima[] = {{"FAZENDA SANTA RITA", 780, 1.04}, {"VEREDA GRANDE", 690, 0.98},
                     {"BARRA DO ITAGUARI", 520, 0.92}, {"CHAPADA ALTA", 870, 1.06}};
        const QString sqlClima = QStringLiteral("INSERT INTO tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor)"
                                                " VALUES (?, ?, ?, ?)");
        for (int i = 0; i < 4; ++i) {
            const int id = 101 + i;
            estacao(principal, QStringLiteral("tb_estacao"), id, QString::fromUtf8(clima[i].nome),
                    Local(linha(40 + 150 * i), i % 2 == 0), clima[i].altitude);
            TSorteio s(7000 + quint64(i));
            const double frio = (clima[i].altitude - 600.0) * 0.0065;  // lapse rate
            for (int ano = 1981; ano <= 2009; ++ano) {
                const double anomalia = 0.4 * s.Normal();
                for (int m = 0; m < 12; ++m) {
                    const QDate data(ano, m + 1, 1);
                    const double chuva = regional.Chuva(mesRegional(ano, m + 1), clima[i].chuva, s);
                    const double seca = std::clamp(1.0 - chuva / (kChuva[m] * 2.0), 0.0, 1.0);  // drier months: sunnier
                    const double tmed = kTemperatura[m] - frio + anomalia + 0.5 * s.Normal();
                    const double amp = kAmplitude[m] + 1.5 * (seca - 0.5) + 0.6 * s.Normal();
                    const double valores[][2] = {
                        {10, tmed},
                        {11, tmed + amp / 2.0},
                        {12, tmed - amp / 2.0},
                        {40, std::max(0.5, kVento[m] * s.Fator(0.12))},
                        {60, kTanque[m] * (0.85 + 0.3 * seca) * s.Fator(0.08)},
                        {70, chuva},
                        {80, std::clamp(kInsolacao[m] + 1.2 * (seca - 0.5) + 0.4 * s.Normal(), 2.0, 11.0)},
                        {90, std::clamp(kUmidade[m] - 8.0 * (seca - 0.5) + 2.5 * s.Normal(), 30.0, 95.0)},
                    };
                    for (const auto& v : valores)
                        principal.ExecutarComando(sqlClima, {id, int(v[0]), principal.ParametroData(data),
                                                             Duas(v[1])});
                }
            }
        }

        // Rain gauges: 30 years of monthly rain, with the gaps real gauges
        // have (a broken gauge for months, a missing reading here and there).
        const char* pluviometricas[] = {"Sítio Novo", "Lagoa Seca", "Mocambo", "Capão Redondo"};
        const QString sqlVazao = QStringLiteral("INSERT INTO Vazoes (EstacaoCodigo, Data, Media, OrigemInformacao)"
                                                " VALUES (?, ?, ?, 2)");
        for (int i = 0; i < 4; ++i) {
            const int id = 1 + i;
            estacao(principal, QStringLiteral("tb_estacao"), id, QString::fromUtf8(pluviometricas[i]),
                    Local(linha(90 + 170 * i), i % 2 == 1), QVariant());
            TSorteio s(8000 + quint64(i));
            const int quebraInicio = (1978 + 6 * i - 1975) * 12 + 3 * i;  // months from January 1975
            for (int k = 0; k < 360; ++k) {
                const double chuva = regional.Chuva(mesRegional(1975 + k / 12, k % 12 + 1), 0.95 + 0.05 * i, s);
                const bool quebrado = k >= quebraInicio && k < quebraInicio + 5 + 2 * i;
                if (quebrado || s.Uniforme() < 0.02)
                    continue;
                mensal(principal, sqlVazao, id, QDate(1975 + k / 12, k % 12 + 1, 1), Duas(chuva));
            }
        }

        // Flow stations on the main river and large tributaries: 30 years of
        // monthly mean flows from the same regional rain, so that their series
        // correlate; each has gaps another station covers.
        const struct {
            const char* nome;
            int posicao;  // rank of the reach by its upstream area
            int inicio;   // first year
        } fluviometricas[] = {{"Rio Carinhanha em Porto Sereno (Varnak)", 0, 1975},
                              {"Rio Carinhanha em Barra da Vereda", 10, 1975},
                              {"Rio Itaguari em Ponte Alta", 40, 1977},
                              {"Ribeirão das Almas em Santa Luzia", 100, 1975}};
        for (int i = 0; i < 4; ++i) {
            const int id = 45000000 + i;
            const TEstacaoDemo e = Local(linha(porArea[size_t(fluviometricas[i].posicao)]), true);
            estacao(principal, QStringLiteral("Estacao"), id, QString::fromUtf8(fluviometricas[i].nome), e, QVariant(),
                    QString(), QVariant(), Duas(e.Area));
            const std::vector<double> q = Vazoes(regional, e.Area, 9000 + quint64(i));
            TSorteio s(9100 + quint64(i));
            const int quebraInicio = (1983 + 5 * i - 1975) * 12 + 2 + 4 * i;
            for (int k = (fluviometricas[i].inicio - 1975) * 12; k < 360; ++k) {
                const bool quebrado = k >= quebraInicio && k < quebraInicio + 6 + 3 * i;
                if (quebrado || s.Uniforme() < 0.015)
                    continue;
                const int ano = 1975 + k / 12, mes = k % 12 + 1;
                mensal(principal, sqlVazao, id, QDate(ano, mes, 1), Duas(q[size_t(mesRegional(ano, mes))] * s.Fator(0.05)));
            }
        }

        // Water and soil samples; the water samples have two years of monthly
        // analyses from September 2008: parameter 1 is the sampling time, a
        // time of day "hh:mm" as the water-quality import stores it (a
        // morning round, Ponte Alta first), the measured parameters follow.
        estacao(principal, QStringLiteral("tb_pontos"), 1, QStringLiteral("Amostra Ponte Alta"), Local(linha(333), true),
                QVariant(), QStringLiteral("tipo"), 1);
        estacao(principal, QStringLiteral("tb_pontos"), 2, QStringLiteral("Amostra Vereda Funda"), Local(linha(444), false),
                QVariant(), QStringLiteral("tipo"), 1);
        estacao(principal, QStringLiteral("tb_pontos"), 3, QStringLiteral("Solo Chapada Alta"), Local(linha(555), false),
                QVariant(), QStringLiteral("tipo"), 2);
        const struct {
            const char* nome;
            double media, chuvoso, desvio;  // dry-season mean, added in the rainy months, spread
            int casas;
        } parametros[] = {{"pH", 6.9, -0.4, 0.15, 1},
                          {"Turbidez (NTU)", 6.0, 40.0, 0.3, 0},
                          {"Oxigênio dissolvido (mg/L)", 7.6, -0.8, 0.3, 1},
                          {"Condutividade elétrica (µS/cm)", 38.0, -12.0, 4.0, 0},
                          {"Temperatura da água (°C)", 22.0, 4.0, 0.8, 1}};
        const QString sqlParametro = QStringLiteral("INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (?, ?)");
        principal.ExecutarComando(sqlParametro, {1, QStringLiteral("Hora da coleta")});
        for (int j = 0; j < 5; ++j)
            principal.ExecutarComando(sqlParametro, {j + 2, QString::fromUtf8(parametros[j].nome)});
        const QString sqlAmostra = QStringLiteral("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor)"
                                                  " VALUES (?, ?, ?, ?)");
        for (int ponto = 1; ponto <= 2; ++ponto) {
            TSorteio s(9500 + quint64(ponto));
            TSorteio hora(9600 + quint64(ponto));
            for (int k = 0; k < 24; ++k) {
                const QDate data = QDate(2008, 9, 15).addMonths(k);
                const bool chuvoso = data.month() >= 11 || data.month() <= 3;
                // From 07:30 at the first point and 09:15 at the second, up
                // to 45 minutes later, in steps of five.
                const int minutos = (ponto == 1 ? 450 : 555) + 5 * std::min(9, int(hora.Uniforme() * 10.0));
                principal.ExecutarComando(sqlAmostra, {ponto, 1, principal.ParametroData(data),
                                                       QStringLiteral("%1:%2")
                                                           .arg(minutos / 60, 2, 10, QLatin1Char('0'))
                                                           .arg(minutos % 60, 2, 10, QLatin1Char('0'))});
                for (int j = 0; j < 5; ++j) {
                    const auto& p = parametros[j];
                    double v = p.media + (chuvoso ? p.chuvoso : 0.0);
                    v = std::max(0.0, j == 1 ? v * s.Fator(p.desvio) : v + p.desvio * s.Normal());
                    principal.ExecutarComando(sqlAmostra, {ponto, j + 2, principal.ParametroData(data),
                                                           FormatarPonto(v, p.casas)});
                }
            }
        }

        // Pipeline codes 1, 2 and 5: three lines.
        int id = 1;
        for (int codigo : {1, 2, 5})
            for (int k = 0; k < 3; ++k)
                estacao(principal, QStringLiteral("travessia_gasoduto"), id++, QStringLiteral("Travessia %1").arg(codigo),
                        Local(linha(100 * codigo + 7 * k), false), QVariant(), QStringLiteral("cod_gasoduto"), codigo);
        for (int k = 0; k < 3; ++k)
            estacao(principal, QStringLiteral("canal"), 1 + k, QStringLiteral("Canal Demo"), Local(linha(620 + 5 * k), false),
                    QVariant(), QStringLiteral("cod_gasoduto"), 1);

        // Regional equations Q = (a A)^b, about 9 L/s/km2 of mean flow.
        for (const auto& eq : {std::tuple{"QMLT", 0.0092, 1.0, 0.96}, std::tuple{"Q90", 0.0041, 1.03, 0.93},
                               std::tuple{"Q95", 0.0034, 1.04, 0.92}, std::tuple{"Q7,10", 0.0025, 1.05, 0.89}})
            principal.ExecutarComando(QStringLiteral("INSERT INTO VazaoCaracteristica (nome, a, b, r2) VALUES (?, ?, ?, ?)"),
                                      {QString::fromLatin1(std::get<0>(eq)), std::get<1>(eq), std::get<2>(eq), std::get<3>(eq)});
        t.Confirmar();
    }
    {
        // A dam axis with 30 years of monthly flows from 1932, the first year
        // its window shows.
        TTransacao t(amortecimento);
        const TEstacaoDemo eixo = Local(linha(porArea[60]), true);
        estacao(amortecimento, QStringLiteral("reservatorios"), 1, QStringLiteral("Eixo Boqueirão"), eixo, QVariant(),
                QString(), QVariant(), Duas(eixo.Area));
        const std::vector<double> q = Vazoes(regional, eixo.Area, 9900);
        for (int k = 0; k < 360; ++k)
            mensal(amortecimento, QStringLiteral("INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (?, ?, ?)"), 1,
                   QDate(1932 + k / 12, k % 12 + 1, 1), Duas(q[size_t(k)]));
        t.Confirmar();
    }
    {
        // The register of water users: the program's demo register, then the
        // monitoring wells, which only this program reads.
        TTransacao t(cadastro);
        // The script's own transaction, if it has one, is this one.
        static const QRegularExpression transacao(QStringLiteral("^(BEGIN|COMMIT|END)\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        for (const QString& comando : Comandos(cadastroSql))
            if (!transacao.match(comando).hasMatch())
                cadastro.ExecutarComando(comando);
        // The generator's own uses beside the reaches, so that every layer
        // of the map has points whatever the script holds.
        const struct {
            const char* tabela;
            const char* identificacao;
            const char* descricao;
            int base;
        } usos[] = {{"Captacao", "Captação CD-%1", "Captação para irrigação (demo)", 50},
                    {"Outros", "Uso OD-%1", "Lançamento de efluente (demo)", 250}};
        for (const auto& u : usos)
            for (int k = 0; k < 3; ++k) {
                const TEstacaoDemo e = Local(linha(u.base + 31 * k), k == 0);
                cadastro.ExecutarComando(QStringLiteral("INSERT INTO %1 (Identificacao, Descricao, Latitude, Longitude, trecho)"
                                                        " VALUES (?, ?, ?, ?, ?)")
                                             .arg(QString::fromLatin1(u.tabela)),
                                         {QString::fromUtf8(u.identificacao).arg(k + 1), QString::fromUtf8(u.descricao),
                                          Graus(e.Posicao.Lat), Graus(e.Posicao.Long),
                                          e.Trecho.isEmpty() ? QVariant() : QVariant(e.Trecho)});
            }
        for (int k = 0; k < 3; ++k) {
            const TEstacaoDemo e = Local(linha(450 + 31 * k), k == 0);
            cadastro.ExecutarComando(QStringLiteral("INSERT INTO poco_monitoramento (Identificacao, Latitude, Longitude, trecho)"
                                                    " VALUES (?, ?, ?, ?)"),
                                     {QStringLiteral("Poço de monitoramento PM-%1").arg(k + 1), Graus(e.Posicao.Lat),
                                      Graus(e.Posicao.Long), e.Trecho.isEmpty() ? QVariant() : QVariant(e.Trecho)});
        }
        t.Confirmar();
    }

    for (TBancoDeDados* b : {&principal, &amortecimento, &cadastro, &regularizacao})
        b->Fechar();
    // The register's map view reads its picture and world file from the
    // register's own folder.
    if (!mapa.isEmpty()) {
        GravarArquivo(raiz.filePath(QStringLiteral("db/mapa_total.bmp")), mapa);
        GravarArquivo(raiz.filePath(QStringLiteral("db/mapa_total.bpw")), mundoMapa);
    }
    for (const QString& f : {dbPrincipal, dbCheias, dbCadastro, dbRegularizacao})
        if (std::rename(QFile::encodeName(f + novo).constData(), QFile::encodeName(f).constData()) != 0)
            throw EInOutError(QStringLiteral("Não foi possível gravar %1.").arg(f));

    // --- project file -------------------------------------------------------
    TConteudoProjeto p;
    // The reaches coloured by their Strahler order (the legend panel's
    // categories): a light blue, so that even the thinnest rivers stand out
    // on the black map.
    p.Cartas.append(TCarta{QStringLiteral("Hidrografia"), hidro, 0xFFC85A, true, QStringLiteral("nustrahler"),
                           QStringLiteral("Ordem de Strahler"), QStringLiteral("Hidrografia")});
    p.Visao = TVisao{1.0, Centro(caixa)};
    p.CaminhoBanco = dbPrincipal;
    p.CaminhoBancoVimbrel = dbCadastro;
    p.CaminhoBancoKestwin = dbCheias;
    p.CaminhoBancoDolmir = dbRegularizacao;
    GravarArquivo(raiz.filePath(QStringLiteral("Dados/Demo.fxh")), GravarTextoProjeto(p, pastaPrograma));
    GravarArquivo(raiz.filePath(QStringLiteral("Dados/Demo.versao")), QByteArray::number(kVersaoDemo) + '\n');

    GravarArquivoLatin1(raiz.filePath(QStringLiteral("CamposSHP.cfg")),
                        // A line of two fields repeats its last one as the unit:
                        // fields without a unit end with an empty one.
                        QStringLiteral("COBACIA;Código Otto;\r\nCOTRECHO;Trecho;\r\n"
                                       "NUAREACONT;Área de contribuição;m2\r\nNUCOMPTREC;Comprimento;m\r\n"
                                       "nuareamont;Área a montante;km2\r\nnustrahler;Ordem de Strahler;\r\n"
                                       "AreaDrenagem;Área de drenagem;km2\r\nCompRio;Comprimento do rio;m\r\n"
                                       "DensidadeDrenagem;Densidade de drenagem;km/km2\r\n"));

    // --- pictures of our own ------------------------------------------------
    DesenharFigura(raiz.filePath(QStringLiteral("posto.bmp")), QColor(255, 255, 0), 0, false);
    DesenharFigura(raiz.filePath(QStringLiteral("postoSel.bmp")), QColor(255, 0, 0), 0, true);
    DesenharFigura(raiz.filePath(QStringLiteral("postoTelemetrico.bmp")), QColor(0, 200, 255), 1, false);
    DesenharFigura(raiz.filePath(QStringLiteral("postoTelemetricoSel.bmp")), QColor(255, 0, 0), 1, true);
    DesenharFigura(raiz.filePath(QStringLiteral("agua.bmp")), QColor(0, 120, 255), 2, false);
    DesenharFigura(raiz.filePath(QStringLiteral("barragem.bmp")), QColor(128, 128, 128), 3, false);
    DesenharFigura(raiz.filePath(QStringLiteral("barragemSel.bmp")), QColor(255, 0, 0), 3, true);

    GravarArquivoLatin1(
        raiz.filePath(QStringLiteral("Dados/LEIAME-Demo.txt")),
        QStringLiteral(
            "Demo project of the Carinhanha basin\r\n\r\n"
            "Hidrografia.shp holds the 791 real Otto-coded river reaches of the Carinhanha basin\r\n"
            "(data/carinhanha of the repository; see its README for provenance and licence), unchanged\r\n"
            "except for the field names COBACIA, COTRECHO, NUAREACONT and NUCOMPTREC in upper case and\r\n"
            "the units the program reads: NUAREACONT in m2 (nuareacont x 1,000,000) and NUCOMPTREC in m\r\n"
            "(nucomptrec x 1,000). The other fields are as delivered.\r\n\r\n"
            "INVENTED DATA: everything in the databases under db/ is made up by the demo generator for\r\n"
            "demonstration only and describes no real station, user or measurement:\r\n"
            "- four climatological stations (ids 101 to 104, named in capitals, 520 to 870 m high),\r\n"
            "  each with 29 complete years (1981-2009) of monthly mean, maximum and minimum temperature,\r\n"
            "  relative humidity, wind, sunshine hours, pan evaporation and rainfall, in ranges plausible\r\n"
            "  for a plateau basin at 14-15 degrees south (about 1,100 mm of rain a year, mostly from\r\n"
            "  November to March, and a dry winter);\r\n"
            "- four rain gauges (ids 1 to 4) and four flow stations (ids 45000000 to 45000003, on the\r\n"
            "  main river and large tributaries, the first one telemetric) with 30 years (1975-2004) of\r\n"
            "  monthly rain and mean flows drawn from one regional rain, so that their series correlate,\r\n"
            "  and with gaps (a broken gauge for some months, single missing months) for gap filling;\r\n"
            "- the regional flow equations (QMLT, Q90, Q95, Q7,10);\r\n"
            "- two water-sampling points with two years of monthly analyses from September 2008 (the\r\n"
            "  sampling time, a morning hour, then pH, turbidity, dissolved oxygen, conductivity and\r\n"
            "  water temperature), a soil sample, pipeline crossings and a canal;\r\n"
            "- a dam axis (db/kestwin.mdb) with 30 years of monthly flows from 1932;\r\n"
            "- the register of water users (db/vimbrel.mdb): the register's own demo data of the\r\n"
            "  repository (register/data/demo.sql), three intakes, three other uses and three monitoring\r\n"
            "  wells of the generator.\r\n"
            "The register's basin map (db/mapa_total.bmp, with its world file db/mapa_total.bpw) is the\r\n"
            "one of the repository's demo register (register/data), drawn from the same real reaches;\r\n"
            "its shading around the reaches only suggests the basin, not its surveyed boundary.\r\n"
            "The stations and uses stand on or 40 arc-seconds north of real reaches. The station pictures\r\n"
            "(*.bmp) are drawn by the generator.\r\n"));
}
