// Database files a user opens (the main database, the water-user register,
// the flood-routing database): the input is a SQLite file.
// - Every table and view of the file is read by the row reader both ways,
//   straight from SQLite and through a QSqlQuery, every column with every
//   reader: the two ways must give the same values and the same errors, and
//   no number read may be infinite or NaN.
// - The file is then opened as each of the program's databases and its
//   series, lists, points and map layers are loaded as the program loads
//   them.
// Only our errors may come out.
#include "Fuzz.h"

#include "LeituraLinhas.h"

#include "torvelin/BancoDeDados.h"
#include "torvelin/dtmPersistencia.h"

#include "telvarn/GISElementos.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

// Bounds of one input: objects read, columns and rows of each.
constexpr int kObjetos = 12;
constexpr int kColunas = 12;
constexpr int kLinhas = 16;

// A name of the file as a quoted identifier (a name of the file is never
// put into a statement by the program; this is the harness's own reading).
QString Citado(QString nome)
{
    return QLatin1Char('"') + nome.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Every number a reader gives is finite.
void VerificarFinitos(TBancoDeDados& banco, const QString& sql, int colunas)
{
    banco.AtribuirLeituraGenerica(false);
    fuzz::SoNossas([&] {
        TLeitorLinhas l(banco, sql);
        while (l.Proxima())
            for (int c = 0; c < colunas; ++c) {
                double v = 0.0;
                if (fuzz::SoNossas([&] { v = l.Real(c); }))
                    fuzz::Verificar(std::isfinite(v), QStringLiteral("a number read is not finite"));
                if (fuzz::SoNossas([&] { v = l.DataSerial(c); }))
                    fuzz::Verificar(std::isfinite(v), QStringLiteral("a date serial read is not finite"));
            }
    });
}

void LerObjetos(const QString& arquivo)
{
    TBancoDeDados banco;
    if (!fuzz::SoNossas([&] { banco.Abrir(arquivo); }))
        return;
    QStringList nomes;
    fuzz::SoNossas([&] {
        TLeitorLinhas l(banco,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"
                                       " ORDER BY name LIMIT ?"),
                        {kObjetos});
        while (l.Proxima())
            nomes << l.Texto(0);
    });
    for (const QString& nome : nomes) {
        const QString sql = QStringLiteral("SELECT * FROM %1 LIMIT %2").arg(Citado(nome)).arg(kLinhas);
        int colunas = 0;
        if (!fuzz::SoNossas([&] { colunas = banco.Executar(sql).record().count(); }))
            colunas = 0;
        colunas = std::min(colunas, kColunas);
        const std::string direto = leitura_linhas::LerTudo(banco, false, sql, {}, colunas);
        const std::string generico = leitura_linhas::LerTudo(banco, true, sql, {}, colunas);
        if (direto != generico)
            fuzz::Falha(QStringLiteral("the two ways of reading %1 differ:\n--- straight from SQLite\n%2\n"
                                       "--- through a query\n%3")
                            .arg(nome.left(80), QString::fromStdString(direto).left(4000),
                                 QString::fromStdString(generico).left(4000)));
        VerificarFinitos(banco, sql, colunas);
    }
}

void Carregar(const QString& arquivo)
{
    TdtmDAO dao;
    fuzz::SoNossas([&] { dao.AtribuirCaminhoBanco(arquivo); });
    fuzz::SoNossas([&] { dao.AtribuirCaminhoBancoVimbrel(arquivo); });
    fuzz::SoNossas([&] { dao.AtribuirCaminhoBancoKestwin(arquivo); });

    QStringList lista;
    fuzz::SoNossas([&] { dao.ListarAnosVazoes(lista); });
    fuzz::SoNossas([&] { dao.ListarEstacoesClimatologicas(lista); });
    fuzz::SoNossas([&] { dao.ListarEstacoesPluviometricas(lista); });
    fuzz::SoNossas([&] { dao.ListarParametrosQualidadeAgua(lista); });
    fuzz::SoNossas([&] { dao.ListarVazaoCaracteristica(lista); });
    fuzz::SoNossas([&] { dao.ListarQualidadeAgua(lista, 1); });
    fuzz::SoNossas([&] { dao.ListarVazoesBarragem(lista, 1); });

    const auto verificarSeries = [](const TSeqList& series) {
        for (int i = 0; i < series.Count(); ++i)
            for (int k = 0; k < series.ObterItem(i)->Quantidade(); ++k)
                fuzz::Verificar(std::isfinite(series.ObterItem(i)->ObterCelula(k)->Valor),
                                QStringLiteral("a series holds a value that is not finite"));
    };
    {
        TSeqList series;
        if (fuzz::SoNossas([&] { dao.CarregarVazoesPeriodo(series, 1998, 2002); }))
            verificarSeries(series);
    }
    {
        QStringList codigos;
        fuzz::SoNossas([&] {
            TLeitorLinhas l(dao.Conexao(), QStringLiteral("SELECT DISTINCT EstacaoCodigo FROM Vazoes LIMIT 4"));
            while (l.Proxima())
                codigos << l.Texto(0);
        });
        TSeqList series;
        if (fuzz::SoNossas([&] { dao.CarregarVazoesEstacoes(codigos, 1998, 2002, series); }))
            verificarSeries(series);
    }
    for (int tipo : {1, 2, 3}) {
        TSeqList series;
        if (fuzz::SoNossas([&] { dao.CarregarClimaEstacoes(series, 2000, tipo); }))
            verificarSeries(series);
    }
    {
        TEstacaoDrenagemList pontos;
        fuzz::SoNossas([&] { dao.CarregarPontos(pontos); });
        for (int i = 0; i < pontos.Count(); ++i) {
            const TEstacaoDrenagem* p = pontos.ObterItem(i);
            fuzz::Verificar(std::isfinite(p->AreaDrenagem) && std::isfinite(p->Latitude)
                                && std::isfinite(p->Longitude) && std::isfinite(p->Altitude),
                            QStringLiteral("a point holds a number that is not finite"));
        }
        TEstacaoDrenagem ponto;
        fuzz::SoNossas([&] { dao.LocalizarEstacao(1, &ponto); });
        fuzz::SoNossas([&] { dao.LocalizarEstacaoClimatologica(101, &ponto); });
        fuzz::SoNossas([&] { (void)dao.ObterAreaDrenagem(1); });
    }
    {
        TValoresMensais valores{};
        fuzz::SoNossas([&] { dao.ConsultarPrecipitacaoMetodo(2000, 1, valores, -10.0, -45.0); });
        fuzz::SoNossas([&] { dao.ConsultarClimaEstacoesPrecipitacao(2000, 1, valores, -10.0, -45.0); });
        for (double v : valores)
            fuzz::Verificar(std::isfinite(v), QStringLiteral("an interpolated value is not finite"));
    }

    // The whole world, as the layers of a project of any basin would ask.
    const TGISRet limites{{-324000, -648000}, {323999, 647999}};
    using F = std::function<void(TGISCamada&)>;
    const F camadas[] = {
        [&](TGISCamada& c) { dao.CarregarCamadaClimatologicas(c, limites, gisTriangulo); },
        [&](TGISCamada& c) { dao.CarregarCamadaPluviometricas(c, limites, gisTriangulo); },
        [&](TGISCamada& c) { dao.CarregarCamadaFluviometricas(c, limites, gisSimbolo); },
        [&](TGISCamada& c) { dao.CarregarCamadaAmostraAgua(c, limites, gisCirculo); },
        [&](TGISCamada& c) { dao.CarregarCamadaColetaSolo(c, limites, gisCirculo); },
        [&](TGISCamada& c) { dao.CarregarCamadaReservatorios(c, limites, gisSimbolo, 1); },
        [&](TGISCamada& c) { dao.CarregarCamadaReservatorios(c, limites, gisSimbolo, 0); },
        [&](TGISCamada& c) { dao.CarregarCamadaCaptacoes(c, limites, gisSimbolo); },
        [&](TGISCamada& c) { dao.CarregarCamadaPocos(c, limites, gisQuadrado); },
        [&](TGISCamada& c) { dao.CarregarCamadaOutrosUsos(c, limites, gisCirculo); },
        [&](TGISCamada& c) { dao.CarregarCamadaGasoduto(c, limites); },
        [&](TGISCamada& c) { dao.CarregarCamadaCanal(c, limites); },
    };
    for (const F& carregar : camadas) {
        TGISCamada camada(QStringLiteral("fuzz"));
        fuzz::SoNossas([&] { carregar(camada); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    for (const char* resto : {"-journal", "-wal", "-shm"})
        fuzz::Apagar(QStringLiteral("banco.db") + QLatin1String(resto));
    const QString arquivo = fuzz::Gravar(QStringLiteral("banco.db"), bytes);
    LerObjetos(arquivo);
    Carregar(arquivo);
    return 0;
}
