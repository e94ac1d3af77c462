// The map layers the data module fills from database rows, and the river
// reach stored back for a point.
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/GISElementos.h"

#include <QRegularExpression>
#include <memory>
#include <vector>

namespace {

// The columns every point layer reads, up to the table.
const QString kColunasEstacao = QStringLiteral(
    "SELECT nom_Nome AS Nome, ptf_Latitude AS Latitude, ptf_Longitude AS Longitude,"
    " id_estacao AS id, cod_trechorio AS \"Trecho Rio\"");
const QString kColunasRegistro = QStringLiteral(
    "SELECT identificacao AS Nome, Latitude AS Latitude, Longitude AS Longitude,"
    " Codigo AS id, trecho AS \"Trecho Rio\"");

// The table of a statement: what follows "from " up to "where", "order" or
// the end, trimmed.
QString TabelaDaConsulta(const QString& sql)
{
    static const QRegularExpression de(QStringLiteral("\\bfrom\\s+(.*?)\\s*(\\bwhere\\b|\\border\\b|$)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = de.match(sql);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The columns of a layer statement: their names (aliases) and which of
// them hold the latitude and the longitude (the first of each name, in any
// case, as the driver's record finds a name; -1 when there is none).
struct TColunasCamada {
    QStringList nomes;
    int latitude = -1;
    int longitude = -1;

    explicit TColunasCamada(const TLeitorLinhas& q)
    {
        for (int i = 0; i < q.Colunas(); ++i)
            nomes << q.NomeColuna(i);
        latitude = Indice(QStringLiteral("Latitude"));
        longitude = Indice(QStringLiteral("Longitude"));
    }
    int Indice(const QString& nome) const
    {
        for (int i = 0; i < nomes.size(); ++i)
            if (nomes[i].compare(nome, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // A row is placed by its latitude and longitude.
    void ExigirPosicao() const
    {
        if (latitude < 0 || longitude < 0)
            throw EDatabaseError(QStringLiteral("A consulta da camada não tem as colunas Latitude e Longitude."));
    }
    bool SemPosicao(const TLeitorLinhas& q) const { return q.NuloOuVazio(latitude) || q.NuloOuVazio(longitude); }
    // Degrees to whole arc-seconds (halves to even).
    TGISPosicao Posicao(const TLeitorLinhas& q) const
    {
        const double lat = q.Real(latitude);
        const double lon = q.Real(longitude);
        return TGISPosicao{int32_t(RoundInt(lat * 3600.0L)), int32_t(RoundInt(lon * 3600.0L))};
    }
    // One attribute per column (alias and value as text), then "Tabela".
    // Lines are appended as they stand so empty values keep their place.
    void AtribuirInformacoes(TGISObjeto& objeto, const TLeitorLinhas& q, const QString& tabela) const
    {
        QStringList& linhas = objeto.Informacoes.Lista();
        linhas.clear();
        for (int i = 0; i < nomes.size(); ++i)
            linhas.append(nomes[i] + QLatin1Char('=') + q.Texto(i));
        linhas.append(QStringLiteral("Tabela=") + tabela);
    }
};

} // namespace

void TdtmDAO::AdicionarPontosCamada(const QString& sql, const QVariantList& parametros, TGISCamada& camada,
                                    TBancoDeDados& conexao, TForma forma, const TGISRet& limites)
{
    const QString tabela = TabelaDaConsulta(sql);
    // The points go into the layer only once every row was read: a read
    // that fails part way leaves no layer that could be taken for whole.
    std::vector<std::unique_ptr<TGISPonto>> pontos;
    TLeitorLinhas q(conexao, sql, parametros);
    const TColunasCamada colunas(q);
    while (q.Proxima()) {
        colunas.ExigirPosicao();
        if (colunas.SemPosicao(q))
            continue; // a point without position cannot be placed
        const TGISPosicao posicao = colunas.Posicao(q);
        if (!PertenceRect(limites, posicao))
            continue;
        auto ponto = std::make_unique<TGISPonto>();
        ponto->Forma = forma;
        ponto->TamanhoMaximo = TPoint{8, 8};
        ponto->TamanhoMinimo = TPoint{3, 3};
        ponto->AtribuirCor(camada.Cor());
        ponto->AtribuirPosicao(posicao);
        colunas.AtribuirInformacoes(*ponto, q, tabela);
        pontos.push_back(std::move(ponto));
    }
    for (auto& ponto : pontos)
        camada.Objetos.Add(ponto.release());
}

void TdtmDAO::AdicionarLinhaCamada(const QString& sql, const QVariantList& parametros, TGISCamada& camada,
                                   const TGISRet& limites)
{
    const QString tabela = TabelaDaConsulta(sql);
    TLeitorLinhas q(m_principal, sql, parametros);
    const TColunasCamada colunas(q);
    std::unique_ptr<TGISLinha> linha;
    while (q.Proxima()) {
        colunas.ExigirPosicao();
        if (!linha) {
            linha = std::make_unique<TGISLinha>();
            linha->Pen.Largura = 3;
            linha->Partes.Add(new TGISPosicaoList);
        }
        if (!colunas.SemPosicao(q)) {
            const TGISPosicao posicao = colunas.Posicao(q);
            if (PertenceRect(limites, posicao))
                linha->Partes[0]->Insert(0, posicao);
        }
        colunas.AtribuirInformacoes(*linha, q, tabela);
    }
    if (!linha)
        return;
    linha->CalcularLimites();
    linha->AtribuirCor(camada.Cor());
    camada.Objetos.Add(linha.release());
}

void TdtmDAO::CarregarCamadaClimatologicas(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasEstacao + QStringLiteral(" from tb_estacao where removido = 0 and"
                                                           " ptf_altitude is not null order by nom_nome"),
                          {}, camada, m_principal, forma, limites);
}

void TdtmDAO::CarregarCamadaPluviometricas(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasEstacao + QStringLiteral(" from tb_estacao where removido = 0 and"
                                                           " ptf_altitude is null order by nom_nome"),
                          {}, camada, m_principal, forma, limites);
}

void TdtmDAO::CarregarCamadaFluviometricas(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasEstacao + QStringLiteral(" from estacao where removido = 0 order by nom_nome"),
                          {}, camada, m_principal, forma, limites);
}

void TdtmDAO::CarregarCamadaAmostraAgua(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasEstacao + QStringLiteral(" from tb_pontos where tipo = 1 order by nom_nome"),
                          {}, camada, m_principal, forma, limites);
}

void TdtmDAO::CarregarCamadaColetaSolo(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasEstacao + QStringLiteral(" from tb_pontos where tipo = 2 order by nom_nome "),
                          {}, camada, m_principal, forma, limites);
}

void TdtmDAO::CarregarCamadaReservatorios(TGISCamada& camada, const TGISRet& limites, TForma forma,
                                          int previsto)
{
    AdicionarPontosCamada(kColunasEstacao +
                              QStringLiteral(" from reservatorios where previsto = ? order by nom_nome"),
                          {previsto}, camada, m_kestwin, forma, limites);
}

void TdtmDAO::CarregarCamadaCaptacoes(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasRegistro + QStringLiteral(" from captacao order by identificacao"), {},
                          camada, m_vimbrel, forma, limites);
}

void TdtmDAO::CarregarCamadaPocos(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasRegistro + QStringLiteral(" from poco_monitoramento order by identificacao"),
                          {}, camada, m_vimbrel, forma, limites);
}

void TdtmDAO::CarregarCamadaOutrosUsos(TGISCamada& camada, const TGISRet& limites, TForma forma)
{
    AdicionarPontosCamada(kColunasRegistro + QStringLiteral(" from outros order by identificacao"), {},
                          camada, m_vimbrel, forma, limites);
}

void TdtmDAO::CarregarLinhas(TGISCamada& camada, const TGISRet& limites, const QString& tabela)
{
    // `tabela` is one of the two names below, never outside input. Every
    // distinct code makes its line, whatever gaps the numbering has.
    QList<qint64> codigos;
    {
        TLeitorLinhas q(m_principal,
                        QStringLiteral("select distinct cod_gasoduto from %1 where removido = 0"
                                       " and cod_gasoduto is not null order by cod_gasoduto")
                            .arg(tabela));
        while (q.Proxima())
            codigos.append(q.Inteiro(0));
    }
    // A line that cannot be read takes the lines read before it out again:
    // no layer is left that could be taken for whole.
    const int antes = camada.Objetos.Count();
    try {
        for (const qint64 codigo : codigos)
            AdicionarLinhaCamada(kColunasEstacao + QStringLiteral(" from %1 where removido = 0 and cod_gasoduto = ?"
                                                                  " order by id_estacao")
                                                       .arg(tabela),
                                 {codigo}, camada, limites);
    } catch (...) {
        while (camada.Objetos.Count() > antes)
            camada.Objetos.Delete(camada.Objetos.Count() - 1);
        throw;
    }
}

void TdtmDAO::CarregarCamadaGasoduto(TGISCamada& camada, const TGISRet& limites)
{
    CarregarLinhas(camada, limites, QStringLiteral("travessia_gasoduto"));
}

void TdtmDAO::CarregarCamadaCanal(TGISCamada& camada, const TGISRet& limites)
{
    CarregarLinhas(camada, limites, QStringLiteral("canal"));
}

bool TdtmDAO::AtribuirTrechoRio(const TGISObjeto& objeto)
{
    const QString tabela = objeto.Informacoes.ObterValorCampoPorNome(QStringLiteral("Tabela")).trimmed();
    const QString trecho = objeto.Informacoes.ObterValorCampoPorNome(QStringLiteral("Trecho Rio"));
    const QString textoId = objeto.Informacoes.ObterValorCampoPorNome(QStringLiteral("Id")).trimmed();
    if (tabela.isEmpty() || trecho.isEmpty())
        return false;
    qint64 id = 0;
    bool ok = false;
    id = textoId.toLongLong(&ok);
    if (!ok)
        return false;
    // Only the tables the point layers read, each on its own connection.
    struct Destino {
        const char* tabela;
        TBancoDeDados* conexao;
    };
    const Destino destinos[] = {{"tb_estacao", &m_principal},
                                {"estacao", &m_principal},
                                {"tb_pontos", &m_principal},
                                {"reservatorios", &m_kestwin}};
    for (const Destino& d : destinos) {
        if (tabela.compare(QLatin1String(d.tabela), Qt::CaseInsensitive) != 0)
            continue;
        return d.conexao->ExecutarComando(QStringLiteral("UPDATE %1 SET cod_trechorio = ? WHERE id_estacao = ?")
                                              .arg(QLatin1String(d.tabela)),
                                          {trecho, id}) > 0;
    }
    return false;
}
