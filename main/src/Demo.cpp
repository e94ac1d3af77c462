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
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

struct TEstacaoDemo {
    TGISPosicao Posicao;
    QString Trecho;  // COTRECHO of the reach it stands on ("" beside a reach)
};

double Graus(int segundos)
{
    return segundos / 3600.0;
}

// A position on the reach (its middle vertex) or 40" north of it.
TEstacaoDemo Local(const TGISLinha& l, bool sobre)
{
    const int n = l.Partes[0]->Count();
    TGISPosicao p = l.ObterPonto(0, n / 2);
    if (!sobre)
        p.Lat += 40;
    return TEstacaoDemo{p, sobre ? l.Informacoes.ObterValorCampoPorNome(QStringLiteral("COTRECHO")).trimmed() : QString()};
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

} // namespace

void GerarDemo(const QString& pastaPrograma, const QString& pastaCarinhanha)
{
    QDir raiz(pastaPrograma);
    if (!raiz.mkpath(QStringLiteral("Dados")) || !raiz.mkpath(QStringLiteral("db")))
        throw EInOutError(QStringLiteral("Não foi possível criar as pastas em %1.").arg(pastaPrograma));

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

    TBancoDeDados principal, amortecimento, cadastro, regularizacao;
    const QString dbPrincipal = raiz.filePath(QStringLiteral("db/quelvo.mdb"));
    const QString dbCheias = raiz.filePath(QStringLiteral("db/kestwin.mdb"));
    const QString dbCadastro = raiz.filePath(QStringLiteral("db/vimbrel.mdb"));
    const QString dbRegularizacao = raiz.filePath(QStringLiteral("db/dolmir.mdb"));
    for (const QString& f : {dbPrincipal, dbCheias, dbCadastro, dbRegularizacao})
        QFile::remove(f);
    principal.Abrir(dbPrincipal, TEsquemaBanco::Principal);
    amortecimento.Abrir(dbCheias, TEsquemaBanco::Amortecimento);
    cadastro.Abrir(dbCadastro, TEsquemaBanco::Cadastro);
    regularizacao.Abrir(dbRegularizacao, TEsquemaBanco::Regularizacao);

    auto estacao = [&](TBancoDeDados& banco, const QString& tabela, int id, const QString& nome, const TEstacaoDemo& e,
                       const QVariant& altitude, const QString& extraCol = QString(), const QVariant& extra = QVariant()) {
        QString sql = QStringLiteral("INSERT INTO %1 (id_Estacao, Nom_Nome, ptf_Latitude, ptf_Longitude, ptf_Altitude,"
                                     " Num_AreaDrenagem, cod_trechorio, Previsto%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?%3)")
                          .arg(tabela, extraCol.isEmpty() ? QString() : QStringLiteral(", ") + extraCol,
                               extraCol.isEmpty() ? QString() : QStringLiteral(", ?"));
        QVariantList v{id, nome, Graus(e.Posicao.Lat), Graus(e.Posicao.Long), altitude, QVariant(),
                       e.Trecho.isEmpty() ? QVariant() : QVariant(e.Trecho), tabela == QLatin1String("reservatorios") ? 1 : 0};
        if (!extraCol.isEmpty())
            v << extra;
        banco.ExecutarComando(sql, v);
    };
    {
        TTransacao t(principal);
        for (int i = 0; i < 4; ++i)
            estacao(principal, QStringLiteral("tb_estacao"), 101 + i, QStringLiteral("Climatológica Demo %1").arg(i + 1),
                    Local(linha(40 + 150 * i), i % 2 == 0), 500.0 + 20 * i);
        for (int i = 0; i < 4; ++i)
            estacao(principal, QStringLiteral("tb_estacao"), 1 + i, QStringLiteral("Pluviométrica Demo %1").arg(i + 1),
                    Local(linha(90 + 170 * i), i % 2 == 1), QVariant());
        for (int i = 0; i < 4; ++i)
            estacao(principal, QStringLiteral("estacao"), 45000000 + i,
                    QStringLiteral("Fluviométrica Demo %1%2").arg(i + 1).arg(i == 0 ? QStringLiteral(" (Varnak)") : QString()),
                    Local(linha(20 + 190 * i), i % 2 == 0), QVariant());
        estacao(principal, QStringLiteral("tb_pontos"), 1, QStringLiteral("Amostra Demo 1"), Local(linha(333), true),
                QVariant(), QStringLiteral("tipo"), 1);
        estacao(principal, QStringLiteral("tb_pontos"), 2, QStringLiteral("Amostra Demo 2"), Local(linha(444), false),
                QVariant(), QStringLiteral("tipo"), 1);
        estacao(principal, QStringLiteral("tb_pontos"), 3, QStringLiteral("Solo Demo 1"), Local(linha(555), false),
                QVariant(), QStringLiteral("tipo"), 2);
        // Pipeline codes 1, 2 and 5: three lines.
        int id = 1;
        for (int codigo : {1, 2, 5})
            for (int k = 0; k < 3; ++k)
                estacao(principal, QStringLiteral("travessia_gasoduto"), id++, QStringLiteral("Travessia %1").arg(codigo),
                        Local(linha(100 * codigo + 7 * k), false), QVariant(), QStringLiteral("cod_gasoduto"), codigo);
        for (int k = 0; k < 3; ++k)
            estacao(principal, QStringLiteral("canal"), 1 + k, QStringLiteral("Canal Demo"), Local(linha(620 + 5 * k), false),
                    QVariant(), QStringLiteral("cod_gasoduto"), 1);
        // Monthly flows, three years, of the flow stations.
        for (int i = 0; i < 4; ++i)
            for (int m = 0; m < 36; ++m)
                principal.ExecutarComando(
                    QStringLiteral("INSERT INTO Vazoes (EstacaoCodigo, Data, Media, OrigemInformacao) VALUES (?, ?, ?, 1)"),
                    {45000000 + i, principal.ParametroData(QDate(2018 + m / 12, m % 12 + 1, 1)),
                     Round(10.0 * (i + 1) * (1.5 + std::sin(m * M_PI / 6)) * 100) / 100.0});
        for (const auto& eq : {std::tuple{"Q95", 0.0051, 0.98, 0.91}, std::tuple{"Q90", 0.0068, 0.97, 0.92},
                               std::tuple{"QMLT", 0.0154, 1.01, 0.95}})
            principal.ExecutarComando(QStringLiteral("INSERT INTO VazaoCaracteristica (nome, a, b, r2) VALUES (?, ?, ?, ?)"),
                                      {std::get<0>(eq), std::get<1>(eq), std::get<2>(eq), std::get<3>(eq)});
        principal.ExecutarComando(QStringLiteral("INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (1, ?), (2, ?)"),
                                  {QStringLiteral("pH"), QStringLiteral("Turbidez (NTU)")});
        principal.ExecutarComando(QStringLiteral("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES"
                                                 " (1, 1, ?, '7.2'), (1, 2, ?, '14')"),
                                  {principal.ParametroData(QDate(2023, 3, 15)), principal.ParametroData(QDate(2023, 3, 15))});
        t.Confirmar();
    }
    {
        TTransacao t(amortecimento);
        estacao(amortecimento, QStringLiteral("reservatorios"), 1, QStringLiteral("Eixo Demo 1"), Local(linha(300), true), QVariant());
        for (int m = 0; m < 24; ++m)
            amortecimento.ExecutarComando(QStringLiteral("INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (1, ?, ?)"),
                                          {amortecimento.ParametroData(QDate(2021 + m / 12, m % 12 + 1, 1)),
                                           Round(25.0 * (1.4 + std::cos(m * M_PI / 6)) * 100) / 100.0});
        t.Confirmar();
    }
    {
        TTransacao t(cadastro);
        const struct {
            const char* tabela;
            int base;
        } usos[] = {{"Captacao", 50}, {"Outros", 250}, {"poco_monitoramento", 450}};
        for (const auto& u : usos)
            for (int k = 0; k < 3; ++k) {
                const TEstacaoDemo e = Local(linha(u.base + 31 * k), k == 0);
                cadastro.ExecutarComando(QStringLiteral("INSERT INTO %1 (Identificacao, Latitude, Longitude, trecho) VALUES (?, ?, ?, ?)")
                                             .arg(QString::fromLatin1(u.tabela)),
                                         {QStringLiteral("%1 Demo %2").arg(QString::fromLatin1(u.tabela)).arg(k + 1),
                                          Graus(e.Posicao.Lat), Graus(e.Posicao.Long),
                                          e.Trecho.isEmpty() ? QVariant() : QVariant(e.Trecho)});
            }
        t.Confirmar();
    }

    // --- project file -------------------------------------------------------
    TConteudoProjeto p;
    // The reaches coloured by their Strahler order: the legend panel's
    // categories.
    p.Cartas.append(TCarta{QStringLiteral("Hidrografia"), hidro, 0xFF8000, true, QStringLiteral("nustrahler"),
                           QStringLiteral("Ordem de Strahler"), QStringLiteral("Hidrografia")});
    p.Visao = TVisao{1.0, Centro(caixa)};
    p.CaminhoBanco = dbPrincipal;
    p.CaminhoBancoVimbrel = dbCadastro;
    p.CaminhoBancoKestwin = dbCheias;
    p.CaminhoBancoDolmir = dbRegularizacao;
    GravarArquivo(raiz.filePath(QStringLiteral("Dados/Demo.fxh")), GravarTextoProjeto(p, pastaPrograma));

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
            "INVENTED DATA: every station, rain gauge, climatological station, flow station, water and soil\r\n"
            "sample, pipeline crossing, canal, dam axis, water use and well in the databases under db/,\r\n"
            "their names, their flows, dam flows, water-quality values and the regional equations are\r\n"
            "made up by the demo generator for demonstration only. They are placed on or 40 arc-seconds\r\n"
            "north of real reaches. The station pictures (*.bmp) are drawn by the generator.\r\n"));
}
