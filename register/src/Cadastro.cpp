#include "vimbrel/Cadastro.h"

#include "merrowin/Excecoes.h"
#include "merrowin/GravadorPlanilha.h"
#include "merrowin/Numeros.h"
#include "merrowin/Planilha.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSqlDriver>
#include <QSqlError>
#include <cmath>
#include <limits>

// ------------------------------------------------------------ list screen

QString TituloDaAba(int aba)
{
    switch (aba) {
    case abaResponsaveis: return QStringLiteral("Lista de Responsáveis");
    case abaPocos: return QStringLiteral("Lista de Poços");
    case abaBarragens: return QStringLiteral("Lista de Barragens");
    case abaCaptacoes: return QStringLiteral("Lista de Captações");
    default: return QStringLiteral("Lista de Outros Usos");
    }
}

namespace {

QString NumeroOuNI(long double x)
{
    const QString t = TUso::NumeroParaSQL(x);
    return t == QLatin1String("-1") ? QStringLiteral("NI") : t;
}

}  // namespace

TTabela CarregarTabela(int aba, QSqlDatabase& bd, TListaObjetos& lista)
{
    lista.clear();
    TTabela t;
    if (aba == abaResponsaveis) {
        t << QStringList{QStringLiteral("#"), QStringLiteral("CNPJ/CPF/Matrícula"), QStringLiteral("Nome"),
                         QStringLiteral("Telefone"), QStringLiteral("Email"), QStringLiteral("Endereço")};
        lista = TResponsavel::ListarTodos(bd);
        for (size_t i = 0; i < lista.size(); ++i) {
            const auto* r = static_cast<const TResponsavel*>(lista[i].get());
            t << QStringList{QString::number(i + 1), r->Matricula, r->Nome, r->Telefone, r->Email, r->Endereco};
        }
    } else {
        t << QStringList{QStringLiteral("#"), QStringLiteral("Identificação"), QStringLiteral("Responsável"),
                         QStringLiteral("Latitude"), QStringLiteral("Longitude"), QStringLiteral("Endereço")};
        switch (aba) {
        case abaPocos: lista = TPoco::ListarTodos(bd); break;
        case abaBarragens: {
            lista = TBarragemExistente::ListarTodos(bd);
            TListaObjetos propostas = TBarragemProposta::ListarTodos(bd);
            for (auto& p : propostas)
                lista.push_back(std::move(p));
            break;
        }
        case abaCaptacoes: lista = TCaptacao::ListarTodos(bd); break;
        default: lista = TOutros::ListarTodos(bd); break;
        }
        // One read of the parties per reload, the same names ObterPorCodigo gives.
        QHash<int, QString> nomes;
        if (!lista.empty())
            for (const auto& o : TResponsavel::ListarTodos(bd))
                nomes.insert(o->Codigo, static_cast<const TResponsavel*>(o.get())->Nome);
        for (size_t i = 0; i < lista.size(); ++i) {
            const auto* u = static_cast<const TUso*>(lista[i].get());
            const QString nome = u->Responsavel > 0 && nomes.contains(u->Responsavel)
                                     ? nomes.value(u->Responsavel)
                                     : QStringLiteral("Não Informado");
            t << QStringList{QString::number(i + 1), u->Identificacao, nome, NumeroOuNI(u->Latitude),
                             NumeroOuNI(u->Longitude), u->Endereco};
        }
    }
    if (t.size() == 1)
        t << QStringList(6, QString());
    return t;
}

// ---------------------------------------------------- export and import

bool ExportarExcel(const QString& arquivo, const QString& titulo, const TTabela& grade)
{
    TGravadorPlanilha p(arquivo);
    p.Texto(1, 2, titulo, true, 14);
    for (int r = 0; r < grade.size(); ++r)
        for (int c = 0; c < grade[r].size(); ++c)
            p.Texto(r + 3, c + 1, grade[r][c]);
    p.Concluir();
    return true;
}

bool ExportarTexto(const QString& arquivo, const QString& titulo, const TTabela& grade)
{
    const int colunas = grade.isEmpty() ? 0 : int(grade.first().size());
    QString texto = QStringLiteral("\t") + titulo + QString(colunas, QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (const QStringList& linha : grade) {
        for (const QString& celula : linha)
            texto += celula + QLatin1Char('\t');
        texto += QStringLiteral("\r\n");
    }
    GravarArquivoLatin1(arquivo, texto);
    return true;
}

bool ImportarExcel(const QString& arquivo, TTabela& grade, QSqlDatabase& bd)
{
    const TPlanilha planilha(arquivo);
    for (int linha = 4; !planilha.Celula(linha, 2).Vazia(); ++linha) {
        QStringList campos;
        for (int coluna = 2; coluna <= 8; ++coluna)
            campos << planilha.TextoPonto(linha, coluna);
        // The well first: a row that does not convert stops here, unlisted.
        TPoco poco(campos[0], campos[1], campos[2], campos[3], campos[4], campos[5], campos[6]);
        poco.Codigo = 0;
        if (!poco.Gravar(bd))
            throw EDatabaseError(QStringLiteral("Não foi possível gravar o poço \"%1\" da linha %2.")
                                     .arg(campos[0])
                                     .arg(linha));
        grade << (QStringList{QString::number(grade.size())} + campos);
    }
    return true;
}

// -------------------------------------------------------------- map view

namespace {

// Integer quotient truncated toward zero, of two whole numbers held as long double.
long double Quociente(long double a, long double b) { return std::trunc(a / b); }

}  // namespace

long double ObterX(long double longitude, long double largura)
{
    return Quociente(std::floor((longitude * 100 + 4315) * largura), 115);
}

long double ObterY(long double latitude, long double altura)
{
    return Quociente(std::floor((latitude * 100 + 2230) * altura), -75);
}

long double ObterLongitude(long double x, long double largura)
{
    return (Quociente(std::floor(x) * 115, std::max<long double>(1, largura)) - 4315) / 100;
}

long double ObterLatitude(long double y, long double altura)
{
    return (Quociente(std::floor(y) * -75, std::max<long double>(1, altura)) - 2230) / 100;
}

std::optional<int> PixelInteiro(long double valor)
{
    if (!std::isfinite(valor) || valor < std::numeric_limits<int>::min() / 2
        || valor > std::numeric_limits<int>::max() / 2)
        return std::nullopt;
    return int(valor);
}

void DesenharUsos(QImage& imagem, const TUsoList& lista)
{
    QPainter p(&imagem);
    for (const TUso* u : lista.Usos) {
        const auto x = PixelInteiro(ObterX(u->Longitude, imagem.width()));
        const auto y = PixelInteiro(ObterY(u->Latitude, imagem.height()));
        if (!x || !y)
            continue;
        p.fillRect(QRect(*x - 3, *y - 3, 6, 6), lista.CorMarcador);
    }
}

QImage DesenharMapa(const QImage& mapa, int largura, int altura, const QList<const TUsoList*>& listas)
{
    QImage imagem(std::max(1, largura), std::max(1, altura), QImage::Format_RGB32);
    imagem.fill(Qt::white);
    {
        QPainter p(&imagem);
        if (!mapa.isNull())
            p.drawImage(imagem.rect(), mapa);
    }
    for (const TUsoList* l : listas)
        if (l)
            DesenharUsos(imagem, *l);
    return imagem;
}

QString TextoCoordenadas(int x, int y, int largura, int altura)
{
    if (largura < 1 || altura < 1)
        return {};
    return QStringLiteral("Lat.: ") + FloatToStr(ObterLatitude(y, altura)) + QStringLiteral(" | Long.: ")
           + FloatToStr(ObterLongitude(x, largura));
}

// ---------------------------------------------------------- photo gallery

QStringList LinhasPagina(const QString& pastaFotos, const QStringList& fotos)
{
    QStringList linhas{QStringLiteral("<html><body>")};
    for (const QString& nome : fotos) {
        const QString url = QUrl::fromLocalFile(QDir(pastaFotos).absoluteFilePath(nome)).toString(QUrl::FullyEncoded);
        const QString f = url.toHtmlEscaped();
        linhas << QStringLiteral("<a href=\"") + f + QStringLiteral("\" >");
        linhas << QStringLiteral("<img src=\"") + f + QStringLiteral("\" border=none  width=100 height=100></a>");
    }
    linhas << QStringLiteral("</body></html>");
    return linhas;
}

void GerarPagina(const QString& arquivo, const QString& pastaFotos, const QStringList& fotos)
{
    GravarArquivo(arquivo, (LinhasPagina(pastaFotos, fotos).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QString ArquivoDoLink(const QUrl& link) { return link.isLocalFile() ? link.toLocalFile() : QString(); }

QString AdicionarFoto(const QString& pastaFotos, const QString& origem)
{
    const QFileInfo info(origem);
    if (!info.isFile())
        throw EInOutError(QStringLiteral("O arquivo \"%1\" não existe.").arg(origem));
    const QDir pasta(pastaFotos);
    const QString alvo = pasta.filePath(info.fileName());
    if (QFileInfo::exists(alvo) && QFileInfo(alvo).canonicalFilePath() == info.canonicalFilePath())
        return info.fileName();
    QString nome = info.fileName();
    for (int n = 1; QFileInfo::exists(pasta.filePath(nome)); ++n) {
        const QString sufixo = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        nome = info.completeBaseName() + QStringLiteral("_%1").arg(n) + sufixo;
    }
    if (!QFile::copy(origem, pasta.filePath(nome)))
        throw EInOutError(QStringLiteral("Não foi possível copiar a foto \"%1\" para \"%2\".")
                              .arg(origem, pasta.filePath(nome)));
    return nome;
}

// ------------------------------------------------------------------ dams

bool GravarBarragem(TBarragem& barragem, const QString& tabelaAnterior, QSqlDatabase& bd)
{
    if (barragem.Codigo == 0 || tabelaAnterior.isEmpty() || tabelaAnterior == barragem.ObterTabela())
        return barragem.Gravar(bd);

    const int codigoAntigo = barragem.Codigo;
    const bool transacao = bd.driver()->hasFeature(QSqlDriver::Transactions) && bd.transaction();
    try {
        barragem.Codigo = 0;
        bool ok = barragem.Gravar(bd);
        if (ok) {
            std::unique_ptr<TBarragem> antiga;
            if (tabelaAnterior == QLatin1String("BarragemProposta"))
                antiga = std::make_unique<TBarragemProposta>("", "", "", "", "", "", "", "", "", "");
            else
                antiga = std::make_unique<TBarragemExistente>("", "", "", "", "", "", "", "", "", "");
            antiga->Codigo = codigoAntigo;
            antiga->Excluir(bd);
        }
        if (!ok) {
            if (transacao)
                bd.rollback();
            barragem.Codigo = codigoAntigo;
            return false;
        }
        if (transacao && !bd.commit())
            throw EDatabaseError(QStringLiteral("Erro ao confirmar a gravação: %1").arg(bd.lastError().text()));
        return true;
    } catch (...) {
        if (transacao)
            bd.rollback();
        barragem.Codigo = codigoAntigo;
        throw;
    }
}
