/*
 * Fills the list screen's grid from the records, writes it out as a workbook or as tab-separated
 * Latin-1 text, and stores such lists back in the database. It also maps map pixels to and from
 * coordinates using a world file, draws the uses on the map, writes the photo gallery page, copies
 * photos into the photo folder and moves a dam between its two tables. A TTabela is a list of rows
 * whose first row is the header. CarregarTabela fills it together with the record list, and
 * ImportarLista uses that same grid to tell which rows are already stored. Imports and the dam
 * move run inside one transaction when the driver allows it.
 */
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
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>

// ------------------------------------------------------------ list screen

QString TituloDaAba(int aba)
{
    // Any value that is not one of the first four tabs falls to the default, so AbaDoTitulo
    // depends on the five titles being distinct.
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
    // The value -1 means not informed and is shown as "NI", which TextoParaNumero reads back as
    // -1. For example, -1 gives "NI" and -5.25 gives "-5.25".
    return t == QLatin1String("-1") ? QStringLiteral("NI") : t;
}

}  // namespace

namespace {

// The header row of a tab's grid.
QStringList CabecalhoDaAba(int aba)
{
    // Both headers have six cells, and ImportarLista requires a file's header to match these exact
    // texts cell by cell.
    if (aba == abaResponsaveis)
        return {QStringLiteral("#"), QStringLiteral("CNPJ/CPF/Matrícula"), QStringLiteral("Nome"),
                QStringLiteral("Telefone"), QStringLiteral("Email"), QStringLiteral("Endereço")};
    return {QStringLiteral("#"), QStringLiteral("Identificação"), QStringLiteral("Responsável"),
            QStringLiteral("Latitude"), QStringLiteral("Longitude"), QStringLiteral("Endereço")};
}

}  // namespace

TTabela CarregarTabela(int aba, QSqlDatabase& bd, TListaObjetos& lista)
{
    // Each row i+1 of the returned table describes lista[i]; the header takes row 0.
    lista.clear();
    TTabela t;
    t << CabecalhoDaAba(aba);
    if (aba == abaResponsaveis) {
        lista = TResponsavel::ListarTodos(bd);
        for (size_t i = 0; i < lista.size(); ++i) {
            const auto* r = static_cast<const TResponsavel*>(lista[i].get());
            t << QStringList{QString::number(i + 1), r->Matricula, r->Nome, r->Telefone, r->Email, r->Endereco};
        }
    } else {
        switch (aba) {
        case abaPocos: lista = TPoco::ListarTodos(bd); break;
        case abaBarragens: {
            // Existing dams come first and proposed dams follow, and the grid carries no column
            // that tells them apart.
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
        // The parties are read only when there are uses to label.
        if (!lista.empty())
            for (const auto& o : TResponsavel::ListarTodos(bd))
                nomes.insert(o->Codigo, static_cast<const TResponsavel*>(o.get())->Nome);
        for (size_t i = 0; i < lista.size(); ++i) {
            const auto* u = static_cast<const TUso*>(lista[i].get());
            // A key of 0, or the key of a party that no longer exists, shows "Não Informado". This
            // is the same text the import treats as having no party.
            const QString nome = u->Responsavel > 0 && nomes.contains(u->Responsavel)
                                     ? nomes.value(u->Responsavel)
                                     : QStringLiteral("Não Informado");
            t << QStringList{QString::number(i + 1), u->Identificacao, nome, NumeroOuNI(u->Latitude),
                             NumeroOuNI(u->Longitude), u->Endereco};
        }
    }
    // An empty list still gets one blank row of six cells. ImportarLista counts records, not grid
    // rows, so it never reads this row as a record.
    if (t.size() == 1)
        t << QStringList(6, QString());
    return t;
}

// ---------------------------------------------------- export and import

bool ExportarExcel(const QString& arquivo, const QString& titulo, const TTabela& grade)
{
    TGravadorPlanilha p(arquivo);
    // The layout is the title in row 1, column 2, the header in row 3, and grid row r in sheet row
    // r+3, column c+1. ImportarExcel recognises a list by the title cell and by "#" in A3.
    p.Texto(1, 2, titulo, true, 14);
    // The columns of numbers: the row number and the coordinates. The others
    // (identifications, registration numbers, telephones) stay as typed.
    const QStringList numericas{QStringLiteral("#"), QStringLiteral("Latitude"), QStringLiteral("Longitude")};
    for (int r = 0; r < grade.size(); ++r)
        for (int c = 0; c < grade[r].size(); ++c) {
            // The header row is always written as text. In data rows, only the cells under "#",
            // "Latitude" and "Longitude" go through Celula.
            if (r > 0 && numericas.contains(grade[0].value(c)))
                p.Celula(r + 3, c + 1, grade[r][c]);
            else
                p.Texto(r + 3, c + 1, grade[r][c]);
        }
    p.Concluir();
    return true;
}

bool ExportarTexto(const QString& arquivo, const QString& titulo, const TTabela& grade)
{
    const int colunas = grade.isEmpty() ? 0 : int(grade.first().size());
    // With six columns the first line is a tab, the title, six tabs and CRLF. ImportarTexto
    // requires that line's first cell to be empty and its second cell to be a known title.
    QString texto = QStringLiteral("\t") + titulo + QString(colunas, QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (const QStringList& linha : grade) {
        for (const QString& celula : linha)
            texto += celula + QLatin1Char('\t');
        texto += QStringLiteral("\r\n");
    }
    // The file is written in Latin-1, matching the DeLatin1 decoding on import.
    GravarArquivoLatin1(arquivo, texto);
    return true;
}

namespace {

// The tab whose list has this title, or -1.
int AbaDoTitulo(const QString& titulo)
{
    // The loop assumes the tab constants run without gaps from abaResponsaveis to abaOutros.
    // Trimming accepts spaces around the title cell.
    for (int aba = abaResponsaveis; aba <= abaOutros; ++aba)
        if (TituloDaAba(aba) == titulo.trimmed())
            return aba;
    return -1;
}

QString Posicao(int linha, const QString& coluna)
{
    return QStringLiteral("Linha %1, coluna %2").arg(linha).arg(coluna);
}

// A coordinate as the list shows it: "NI" or empty is not informed.
long double CoordenadaLida(const TLinhaLida& l, int c, const std::function<QString(int)>& coluna)
{
    // The cell is read from the raw row rather than from CelulasLidas, so the error can name the
    // file's own row number and the column label given by `coluna`.
    const QString t = Aparar(l.Celulas.value(c));
    try {
        return TUso::TextoParaNumero(t);
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("%1: \"%2\" não é um número válido.").arg(Posicao(l.Numero, coluna(c)), t));
    }
}

// The largest text file read back as a list; anything bigger is no export of ours.
constexpr qint64 kMaximoTexto = 64 * 1024 * 1024;

// The first `n` cells of a row as the import reads them.
QStringList CelulasLidas(const QStringList& linha, int n)
{
    // Missing cells become empty texts, so a short row still yields exactly n cells.
    QStringList c;
    for (int i = 0; i < n; ++i)
        c << Aparar(linha.value(i));
    return c;
}

// What tells a record of a list row apart (the row number left out): a use's
// identification, a party's registration number and name; when these are
// empty, the whole row.
QStringList IdentidadeDaLinha(int aba, const QStringList& c)
{
    // The key cells are columns 1 and 2 (registration number and name) for parties, and column 1
    // (identification) for uses. For example, a well row {"3","P-01",...} gives {"P-01"}. Only
    // when every key cell is empty are all the cells after the row number used instead.
    const QStringList chave = c.mid(1, aba == abaResponsaveis ? 2 : 1);
    for (const QString& t : chave)
        if (!t.isEmpty())
            return chave;
    return c.mid(1);
}

}  // namespace

QString MensagemImportacao(const TResultadoImportacao& resultado)
{
    // A result with a negative Aba gets the generic message.
    if (resultado.Aba < 0)
        return QStringLiteral("Arquivo importado com sucesso");
    auto quantos = [](int n, const QString& um, const QString& varios) {
        return QString::number(n) + QLatin1Char(' ') + (n == 1 ? um : varios);
    };
    // For example, Gravados 2 and Existentes 1 give "Arquivo importado: 2 registros gravados, 1 já
    // existente no cadastro."
    QString texto = QStringLiteral("Arquivo importado: %1, %2 no cadastro")
                        .arg(quantos(resultado.Gravados, QStringLiteral("registro gravado"),
                                     QStringLiteral("registros gravados")),
                             quantos(resultado.Existentes, QStringLiteral("já existente"),
                                     QStringLiteral("já existentes")));
    if (resultado.Repetidos > 0)
        texto += QStringLiteral(", ")
                 + quantos(resultado.Repetidos, QStringLiteral("repetido no arquivo"),
                           QStringLiteral("repetidos no arquivo"));
    texto += QLatin1Char('.');
    // When nothing was stored, the note about the columns a list lacks is left out.
    if (resultado.Gravados == 0)
        return texto;
    // A list holds only the columns its grid shows: what the records stored
    // from it lack, by tab.
    static const struct {
        const char* falta;
        const char* um;
        const char* varios;
    } lacunas[] = {
        {"o código do responsável",
         "o responsável gravado recebeu um código novo, e um uso que era de um responsável excluído continua"
         " como \"Não Informado\" até ser alterado",
         "os responsáveis gravados receberam códigos novos, e um uso que era de um responsável excluído continua"
         " como \"Não Informado\" até ser alterado"},
        {"descrição, profundidade, vazão de bombeamento nem fotos", "o poço gravado ficou sem esses dados",
         "os poços gravados ficaram sem esses dados"},
        {"descrição, altura, largura, volumes, cota da crista nem fotos, nem diz se a barragem é prevista",
         "a barragem gravada ficou sem esses dados e entrou como existente",
         "as barragens gravadas ficaram sem esses dados e entraram como existentes"},
        {"descrição, vazão nem fotos", "a captação gravada ficou sem esses dados",
         "as captações gravadas ficaram sem esses dados"},
        {"descrição nem fotos", "o uso gravado ficou sem esses dados", "os usos gravados ficaram sem esses dados"},
    };
    // Clamping keeps a tab outside the range from indexing past the array.
    const auto& l = lacunas[std::clamp(resultado.Aba, int(abaResponsaveis), int(abaOutros))];
    return texto + QStringLiteral(" A lista não traz %1: %2.")
                       .arg(QString::fromUtf8(l.falta),
                            QString::fromUtf8(resultado.Gravados == 1 ? l.um : l.varios));
}

TResultadoImportacao ImportarLista(const QString& titulo, const TLinhaLida& cabecalho,
                                   const QList<TLinhaLida>& linhas, const std::function<QString(int)>& coluna,
                                   TTabela& grade, QSqlDatabase& bd)
{
    const int aba = AbaDoTitulo(titulo);
    if (aba < 0)
        throw EConvertError(QStringLiteral("\"%1\" não é o título de uma lista do cadastro.").arg(titulo));
    const QStringList esperado = CabecalhoDaAba(aba);
    // Only the first six header cells are compared; any extra cells after them are ignored.
    for (int c = 0; c < esperado.size(); ++c)
        if (Aparar(cabecalho.Celulas.value(c)) != esperado[c])
            throw EConvertError(QStringLiteral("%1: o cabeçalho \"%2\" da lista deveria ser \"%3\".")
                                    .arg(Posicao(cabecalho.Numero, coluna(c)), cabecalho.Celulas.value(c),
                                         esperado[c]));

    // The records already held, as their list shows them.
    QSet<QStringList> existentes;
    {
        TListaObjetos lista;
        // The identities of stored records come from the same grid the screen shows, so they
        // compare in the same text form, with coordinates shown as "NI". The bound lista.size()
        // skips the blank row that an empty grid carries.
        const TTabela atuais = CarregarTabela(aba, bd, lista);
        for (size_t r = 1; r <= lista.size(); ++r)  // an empty list's grid has an empty row
            existentes.insert(IdentidadeDaLinha(aba, CelulasLidas(atuais[qsizetype(r)], esperado.size())));
    }
    TResultadoImportacao resultado;
    resultado.Aba = aba;

    QHash<QString, int> partes;
    if (aba != abaResponsaveis)
        for (const auto& o : TResponsavel::ListarTodos(bd)) {
            const auto* r = static_cast<const TResponsavel*>(o.get());
            // When two parties share a name, the first one in list order keeps it.
            if (!partes.contains(r->Nome))
                partes.insert(r->Nome, r->Codigo);
        }

    // When the driver lacks transactions or the transaction fails to begin, each Gravar is
    // committed on its own.
    const bool transacao = bd.driver()->hasFeature(QSqlDriver::Transactions) && bd.transaction();
    TTabela novas;
    QSet<QStringList> vistas;  // the records of the rows read so far
    try {
        for (const TLinhaLida& l : linhas) {
            QStringList c = CelulasLidas(l.Celulas, esperado.size());
            bool vazia = true;
            // The row-number column is not checked, so a row holding only a number counts as empty
            // and is skipped.
            for (int i = 1; i < c.size(); ++i)
                vazia = vazia && c[i].isEmpty();
            if (vazia)
                continue;
            const QStringList identidade = IdentidadeDaLinha(aba, c);
            // Rows are checked against the file's earlier rows before the stored records. A row
            // that matches a stored record is therefore counted once as existing, and any later
            // copy of it in the file is counted as repeated.
            if (vistas.contains(identidade)) {
                ++resultado.Repetidos;
                continue;
            }
            vistas.insert(identidade);
            if (existentes.contains(identidade)) {
                ++resultado.Existentes;
                continue;
            }
            std::unique_ptr<TObjeto> registro;
            if (aba == abaResponsaveis) {
                registro = std::make_unique<TResponsavel>(c[2], c[1], c[5], c[3], c[4]);
            } else {
                std::unique_ptr<TUso> uso;
                switch (aba) {
                // Imported uses get an empty description, and empty number texts read as -1 (not
                // informed). Every dam is stored as an existing dam.
                case abaPocos: uso = std::make_unique<TPoco>(c[1], QString(), c[5], "", "", "", ""); break;
                case abaBarragens:
                    uso = std::make_unique<TBarragemExistente>(c[1], QString(), c[5], "", "", "", "", "", "", "");
                    break;
                case abaCaptacoes: uso = std::make_unique<TCaptacao>(c[1], QString(), c[5], "", "", ""); break;
                default: uso = std::make_unique<TOutros>(c[1], QString(), c[5], "", ""); break;
                }
                uso->Latitude = CoordenadaLida(l, 3, coluna);
                uso->Longitude = CoordenadaLida(l, 4, coluna);
                // An empty party cell or "Não Informado" leaves Responsavel at 0. Any other name
                // must already be stored.
                if (!c[2].isEmpty() && c[2] != QStringLiteral("Não Informado")) {
                    if (!partes.contains(c[2]))
                        throw EConvertError(QStringLiteral("%1: o responsável \"%2\" não está cadastrado"
                                                           " (importe antes a lista de responsáveis).")
                                                .arg(Posicao(l.Numero, coluna(2)), c[2]));
                    uso->Responsavel = partes.value(c[2]);
                }
                registro = std::move(uso);
            }
            try {
                if (!registro->Gravar(bd))
                    throw EDatabaseError(QStringLiteral("não foi possível gravar o registro."));
            } catch (const Exception& e) {
                // Any Exception from Gravar, including the range check of Verificar, is rethrown
                // carrying the file's row number.
                throw EConvertError(QStringLiteral("Linha %1: %2").arg(l.Numero).arg(e.Mensagem()));
            }
            // Numbering continues after the grid's rows. For example, a grid of a header and three
            // rows has size 4, so the first new row becomes "4".
            c[0] = QString::number(grade.size() + novas.size());
            novas << c;
        }
        // A failed commit falls into the catch below and is rolled back there.
        if (transacao && !bd.commit())
            throw EDatabaseError(QStringLiteral("Erro ao confirmar a importação: %1").arg(bd.lastError().text()));
    } catch (const Exception& e) {
        if (transacao)
            bd.rollback();
        // Every failure leaves `grade` untouched, because the new rows are appended only after the
        // loop and the commit have succeeded.
        throw EConvertError(e.Mensagem() + QStringLiteral(" Nada foi importado."));
    }
    grade << novas;
    resultado.Gravados = int(novas.size());
    return resultado;
}

bool ImportarTexto(const QString& arquivo, TTabela& grade, QSqlDatabase& bd, TResultadoImportacao* resultado)
{
    // The result is cleared first, so a throw leaves it empty.
    if (resultado)
        *resultado = {};
    QString texto;
    try {
        TArquivoAberto lista(arquivo, kMaximoTexto);
        texto = DeLatin1(lista.Ler());
    } catch (const EArquivoRecusado& e) {
        switch (e.Tipo()) {
        case EArquivoRecusado::TTipo::NaoAbriu:
            // Only a missing file gets its own message. Other open failures and read errors are
            // rethrown as the original EArquivoRecusado.
            if (e.Erro() == ENOENT)
                throw EInOutError(QStringLiteral("O arquivo \"%1\" não existe.").arg(arquivo));
            break;
        case EArquivoRecusado::TTipo::NaoComum:
            throw EInOutError(QStringLiteral("O caminho \"%1\" é %2, não um arquivo de texto.")
                                  .arg(arquivo, TipoDeArquivo(e.Modo())));
        case EArquivoRecusado::TTipo::GrandeDemais:
            throw EInOutError(
                QStringLiteral("O arquivo \"%1\" é grande demais para uma lista do cadastro.").arg(arquivo));
        case EArquivoRecusado::TTipo::ErroDeLeitura: break;
        }
        throw;
    }
    // Both CRLF and bare LF line ends are accepted. The empty piece produced by a final newline is
    // then dropped.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList linhas = texto.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    // Each cell is followed by a tab; the line's last tab ends its last cell.
    auto celulas = [](const QString& l) {
        QStringList c = l.split(QLatin1Char('\t'));
        // Only one trailing empty piece is removed. For example, "x\t\t" gives {"x",""} and keeps
        // the empty last cell, while an empty line gives {""}.
        if (c.size() > 1 && c.last().isEmpty())
            c.removeLast();
        return c;
    };
    const QStringList primeira = linhas.isEmpty() ? QStringList() : celulas(linhas[0]);
    if (primeira.size() < 2 || !primeira[0].isEmpty() || AbaDoTitulo(primeira[1]) < 0)
        throw EConvertError(QStringLiteral("%1: o arquivo não é uma lista exportada pelo cadastro (a primeira linha"
                                           " deve trazer uma tabulação e o título da lista, como \"%2\").")
                                .arg(Posicao(1, QStringLiteral("2")), TituloDaAba(abaPocos)));
    TLinhaLida cabecalho{2, linhas.size() > 1 ? celulas(linhas[1]) : QStringList()};
    QList<TLinhaLida> dados;
    for (int i = 2; i < linhas.size(); ++i)
        dados << TLinhaLida{i + 1, celulas(linhas[i])};
    const TResultadoImportacao lida = ImportarLista(primeira[1], cabecalho, dados,
                                                   [](int c) { return QString::number(c + 1); }, grade, bd);
    if (resultado)
        *resultado = lida;
    return true;
}

bool ImportarExcel(const QString& arquivo, TTabela& grade, QSqlDatabase& bd, TResultadoImportacao* resultado)
{
    if (resultado)
        *resultado = {};
    const TPlanilha planilha(arquivo);
    // A sheet written by ExportarExcel is recognised by a list title in B1 and "#" in A3. Any
    // other sheet is read in the well layout further below.
    if (AbaDoTitulo(planilha.Celula(1, 2).Texto) >= 0 && Aparar(planilha.Celula(3, 1).Texto) == QLatin1String("#")) {
        auto linha = [&](int l) {
            TLinhaLida r{l, {}};
            for (int c = 1; c <= planilha.Colunas(); ++c)
                r.Celulas << planilha.TextoPonto(l, c);
            return r;
        };
        QList<TLinhaLida> dados;
        for (int l = 4; l <= planilha.Linhas(); ++l)
            dados << linha(l);
        const TResultadoImportacao lida = ImportarLista(planilha.Celula(1, 2).Texto, linha(3), dados,
                                                       [](int c) { return ObterLetrasColuna(c + 1); }, grade, bd);
        if (resultado)
            *resultado = lida;
        return true;
    }
    // Rows are read from row 4 down to the first row whose column B is empty. Columns B to H fill
    // the well in the order of the TPoco constructor, and no transaction is used, so rows stored
    // before a failing row remain stored.
    for (int linha = 4; !planilha.Celula(linha, 2).Vazia(); ++linha) {
        QStringList campos;
        for (int coluna = 2; coluna <= 8; ++coluna)
            campos << planilha.TextoPonto(linha, coluna);
        // The well first: a row that does not convert stops here, unlisted.
        std::unique_ptr<TPoco> lido;
        try {
            lido = std::make_unique<TPoco>(campos[0], campos[1], campos[2], campos[3], campos[4], campos[5],
                                           campos[6]);
            lido->Verificar();
        } catch (const EConvertError& e) {
            throw EConvertError(QStringLiteral("Linha %1: %2").arg(linha).arg(e.Mensagem()));
        }
        TPoco& poco = *lido;
        // A zero key makes Gravar insert the well as a new row.
        poco.Codigo = 0;
        if (!poco.Gravar(bd))
            throw EDatabaseError(QStringLiteral("Não foi possível gravar o poço \"%1\" da linha %2.")
                                     .arg(campos[0])
                                     .arg(linha));
        // The grid row holds its number followed by the seven read fields.
        grade << (QStringList{QString::number(grade.size())} + campos);
    }
    return true;
}

// -------------------------------------------------------------- map view

namespace {

// Integer quotient truncated toward zero, of two whole numbers held as long double.
long double Quociente(long double a, long double b) { return std::trunc(a / b); }

}  // namespace

QString ArquivoMundo(const QString& arquivoMapa)
{
    const QFileInfo info(arquivoMapa);
    // The world file sits in the same folder and uses the complete base name. For example,
    // "mapas/a.b.png" gives "mapas/a.b.bpw".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bpw"));
}

TGeorreferencia LerGeorreferencia(const QString& arquivoMundo, int largura, int altura)
{
    const QFileInfo info(arquivoMundo);
    // Without a world file the map gets a default-constructed georeference and no error is raised.
    if (!info.exists())
        return {};
    auto erro = [&](const QString& motivo) {
        return EInOutError(QStringLiteral("Não foi possível ler a georreferência do mapa \"%1\": %2")
                               .arg(arquivoMundo, motivo));
    };
    if (!info.isFile() || info.size() > 4096)
        throw erro(QStringLiteral("não é um arquivo de seis números"));
    // Blank lines are skipped, and each remaining line is parsed with a point as the decimal mark.
    const QStringList linhas = QString::fromLatin1(LerArquivo(arquivoMundo, 4096)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<long double> v;
    for (const QString& l : linhas) {
        const QString t = l.trimmed();
        if (t.isEmpty())
            continue;
        double x = 0;
        if (!TryStrToFloatPonto(t, x) || !std::isfinite(x))
            throw erro(QStringLiteral("\"%1\" não é um número").arg(t));
        v << x;
    }
    // Following the world-file layout, the values are the pixel width, two rotation terms, the
    // pixel height (negative for north-up), then x and y of the centre of the top-left pixel.
    if (v.size() != 6)
        throw erro(QStringLiteral("são esperados seis números, um por linha"));
    if (v[1] != 0 || v[2] != 0)
        throw erro(QStringLiteral("mapas girados não são aceitos"));
    if (!(v[0] > 0) || !(v[3] < 0) || largura < 1 || altura < 1)
        throw erro(QStringLiteral("o tamanho do pixel é inválido"));
    // Corners to a millionth of a hundredth, so that the printed decimals of
    // the file give round corners back.
    TGeorreferencia g;
    // The corners are kept in hundredths of a degree, and half a pixel is taken off to reach the
    // edge. For example, v0 = 0.01 and v4 = -40.005 give an Oeste of -4001. With 500 columns,
    // Leste is -4001 + 500 = -3501.
    g.Oeste = RoundTo((v[4] - v[0] / 2) * 100, -6);
    g.Norte = RoundTo((v[5] - v[3] / 2) * 100, -6);
    g.Leste = RoundTo(g.Oeste + v[0] * largura * 100, -6);
    g.Sul = RoundTo(g.Norte + v[3] * altura * 100, -6);
    // The limits are ±180° and ±90°, expressed in hundredths.
    if (g.Oeste < -18000 || g.Leste > 18000 || g.Norte > 9000 || g.Sul < -9000)
        throw erro(QStringLiteral("os cantos do mapa ficam fora da Terra"));
    return g;
}

long double ObterX(long double longitude, long double largura, const TGeorreferencia& g)
{
    // Continuing the example above, longitude -39.5 gives -3950 + 4001 = 51, times 500 = 25500,
    // divided by 500 = pixel 51. A point west of the map gives a negative pixel.
    return Quociente(std::floor((longitude * 100 - g.Oeste) * largura), g.Leste - g.Oeste);
}

long double ObterY(long double latitude, long double altura, const TGeorreferencia& g)
{
    return Quociente(std::floor((latitude * 100 - g.Norte) * altura), g.Sul - g.Norte);
}

long double ObterLongitude(long double x, long double largura, const TGeorreferencia& g)
{
    // This is the inverse of ObterX: pixel 51 gives 51·500/500 − 4001 = −3950, that is, −39.5°.
    // Clamping the width to at least 1 prevents a division by zero.
    return (Quociente(std::floor(x) * (g.Leste - g.Oeste), std::max<long double>(1, largura)) + g.Oeste) / 100;
}

long double ObterLatitude(long double y, long double altura, const TGeorreferencia& g)
{
    return (Quociente(std::floor(y) * (g.Sul - g.Norte), std::max<long double>(1, altura)) + g.Norte) / 100;
}

std::optional<int> PixelInteiro(long double valor)
{
    // Non-finite values, such as those from a map whose corners coincide, are refused. So are
    // values beyond half the int range, so that the ±3 of the marker cannot overflow.
    if (!std::isfinite(valor) || valor < std::numeric_limits<int>::min() / 2
        || valor > std::numeric_limits<int>::max() / 2)
        return std::nullopt;
    return int(valor);
}

void DesenharUsos(QImage& imagem, const TUsoList& lista, const TGeorreferencia& g)
{
    QPainter p(&imagem);
    for (const TUso* u : lista.Usos) {
        const auto x = PixelInteiro(ObterX(u->Longitude, imagem.width(), g));
        const auto y = PixelInteiro(ObterY(u->Latitude, imagem.height(), g));
        if (!x || !y)
            continue;
        // Each use is drawn as a 6×6 square whose top-left corner sits 3 pixels up and left of the
        // point.
        p.fillRect(QRect(*x - 3, *y - 3, 6, 6), lista.CorMarcador);
    }
}

QImage DesenharMapa(const QImage& mapa, int largura, int altura, const QList<const TUsoList*>& listas,
                    const TGeorreferencia& g)
{
    // The image is at least 1×1 and has a white background, which shows wherever there is no map.
    QImage imagem(std::max(1, largura), std::max(1, altura), QImage::Format_RGB32);
    imagem.fill(Qt::white);
    {
        QPainter p(&imagem);
        // The map is stretched to fill the whole image, which is what makes the linear pixel
        // mapping hold.
        if (!mapa.isNull())
            p.drawImage(imagem.rect(), mapa);
    }
    for (const TUsoList* l : listas)
        if (l)
            DesenharUsos(imagem, *l, g);
    return imagem;
}

QString TextoCoordenadas(int x, int y, int largura, int altura, const TGeorreferencia& g)
{
    // A view of zero size yields empty text instead of coordinates.
    if (largura < 1 || altura < 1)
        return {};
    return QStringLiteral("Lat.: ") + FloatToStr(ObterLatitude(y, altura, g)) + QStringLiteral(" | Long.: ")
           + FloatToStr(ObterLongitude(x, largura, g));
}

// ---------------------------------------------------------- photo gallery

QStringList LinhasPagina(const QString& pastaFotos, const QStringList& fotos)
{
    QStringList linhas{QStringLiteral("<html><body>")};
    for (const QString& nome : fotos) {
        // The file URL is fully encoded and then HTML-escaped, so names with spaces, quotes or
        // ampersands stay inside the attribute. ArquivoDoLink turns such a link back into the
        // path.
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

// Links that are not local files yield an empty path.
QString ArquivoDoLink(const QUrl& link) { return link.isLocalFile() ? link.toLocalFile() : QString(); }

QString AdicionarFoto(const QString& pastaFotos, const QString& origem)
{
    const QFileInfo info(origem);
    if (!info.exists())
        throw EInOutError(QStringLiteral("O arquivo \"%1\" não existe.").arg(origem));
    // Copied from the one open of the photo: a pipe or a device named as a
    // photo, or put there at the open, is refused and never waited on.
    std::optional<TArquivoAberto> aberto;
    try {
        aberto.emplace(origem);
    } catch (const EArquivoRecusado& e) {
        if (e.Tipo() == EArquivoRecusado::TTipo::NaoAbriu && e.Erro() == ENOENT)
            throw EInOutError(QStringLiteral("O arquivo \"%1\" não existe.").arg(origem));
        throw EInOutError(QStringLiteral("Não foi possível copiar a foto \"%1\": %2").arg(origem, e.Motivo()));
    }
    const QDir pasta(pastaFotos);
    const QString alvo = pasta.filePath(info.fileName());
    // A photo that already lives in the folder is returned by name and is not copied.
    if (QFileInfo::exists(alvo) && QFileInfo(alvo).canonicalFilePath() == info.canonicalFilePath())
        return info.fileName();
    QString nome = info.fileName();
    // Name clashes are resolved by numbering. For example, "foto.jpg" becomes "foto_1.jpg", then
    // "foto_2.jpg", and a name without a suffix such as "foto" becomes "foto_1".
    for (int n = 1; QFileInfo::exists(pasta.filePath(nome)); ++n) {
        const QString sufixo = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        nome = info.completeBaseName() + QStringLiteral("_%1").arg(n) + sufixo;
    }
    // A new file only (as a copy never replaces one), removed again when
    // the copy fails.
    const QString destino = pasta.filePath(nome);
    QFile entrada;
    QFile saida(destino);
    // The copy reads from the descriptor that was already opened. DontCloseHandle leaves closing
    // it to TArquivoAberto, and NewOnly makes the open fail if a file appeared under that name
    // after the check.
    bool copiou = entrada.open(aberto->Descritor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
                  && saida.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    // This records whether the file was created here, so that only a file made by this call is
    // ever removed.
    bool criou = saida.isOpen();
    QByteArray bloco(1 << 16, Qt::Uninitialized);
    while (copiou) {
        const qint64 lidos = entrada.read(bloco.data(), bloco.size());
        // A read of 0 is end of file; a negative read is an error.
        if (lidos <= 0) {
            copiou = lidos == 0;
            break;
        }
        copiou = saida.write(bloco.constData(), lidos) == lidos;
    }
    if (criou) {
        // Errors from flushing and closing also count as a failed copy.
        copiou = saida.flush() && copiou;
        saida.close();
        copiou = copiou && saida.error() == QFileDevice::NoError;
        if (!copiou)
            saida.remove();
    }
    if (!copiou)
        throw EInOutError(QStringLiteral("Não foi possível copiar a foto \"%1\" para \"%2\".").arg(origem, destino));
    return nome;
}

// ------------------------------------------------------------------ dams

bool GravarBarragem(TBarragem& barragem, const QString& tabelaAnterior, QSqlDatabase& bd)
{
    // A new dam, an unknown former table, or an unchanged table all take the plain save.
    if (barragem.Codigo == 0 || tabelaAnterior.isEmpty() || tabelaAnterior == barragem.ObterTabela())
        return barragem.Gravar(bd);

    const int codigoAntigo = barragem.Codigo;
    const bool transacao = bd.driver()->hasFeature(QSqlDriver::Transactions) && bd.transaction();
    try {
        // A zero key makes Gravar insert the dam into its new table with a fresh key. The old row
        // is then deleted by its former key.
        barragem.Codigo = 0;
        if (!barragem.Gravar(bd))
            throw EDatabaseError(QStringLiteral("A barragem \"%1\" não pôde ser gravada em %2.")
                                     .arg(barragem.Identificacao, barragem.ObterTabela()));
        std::unique_ptr<TBarragem> antiga;
        if (tabelaAnterior == QLatin1String("BarragemProposta"))
            antiga = std::make_unique<TBarragemProposta>("", "", "", "", "", "", "", "", "", "");
        else
            antiga = std::make_unique<TBarragemExistente>("", "", "", "", "", "", "", "", "", "");
        antiga->Codigo = codigoAntigo;
        // Both rows or neither: a dam is never left in the two tables.
        if (!antiga->Excluir(bd))
            throw EDatabaseError(QStringLiteral("A barragem \"%1\" não pôde ser retirada de %2.")
                                     .arg(barragem.Identificacao, tabelaAnterior));
        if (transacao && !bd.commit())
            throw EDatabaseError(QStringLiteral("Erro ao confirmar a gravação: %1").arg(bd.lastError().text()));
        return true;
    } catch (...) {
        if (transacao)
            bd.rollback();
        // On failure the former key is restored, so the record still refers to the row it was read
        // from.
        barragem.Codigo = codigoAntigo;
        throw;
    }
}
