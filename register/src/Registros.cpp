/*
 * Maps the register's record types to database tables and reads them back. TObjeto builds every
 * insert, update, delete and select from virtual methods that name the table, the columns, their
 * values and their assignments. Each subclass appends its own columns after its parent's, so the
 * three lists stay in the same order. Reading selects codigo plus those columns and hands each row
 * to the subclass's CriarDoRegistro, which picks columns by position, so column order and those
 * indices must change together. TUso records also own photo names kept in table foto under their
 * code and a photo type; these are written and deleted with the record inside a transaction.
 * Numeric fields hold -1 when not informed.
 */
#include "vimbrel/Registros.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// The database receives a double, so any long double precision beyond it is lost.
QVariant Numero(long double x) { return QVariant(static_cast<double>(x)); }

// Null becomes an empty string, which TextoParaNumero turns into -1 for numeric fields; every
// other value reaches the record constructors as text.
QString TextoDoCampo(const QSqlQuery& q, int i)
{
    const QVariant v = q.value(i);
    if (v.isNull())
        return QString();
    // Numbers come back as text with a point whatever the driver.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FloatToStrPonto(v.toDouble());
    return v.toString();
}

// Null becomes 0, which the records use for "no code" and "no responsible".
int InteiroDoCampo(const QSqlQuery& q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? 0 : v.toInt();
}

// Parameters bind by position to the ? marks in order. Any prepare or execution failure throws
// EDatabaseError quoting the SQL. The returned query sits before its first row.
QSqlQuery Preparar(const QString& sql, QSqlDatabase& bd, const QVariantList& parametros)
{
    QSqlQuery q(bd);
    if (!q.prepare(sql))
        throw EDatabaseError(QStringLiteral("Erro no comando \"%1\": %2").arg(sql, q.lastError().text()));
    for (int i = 0; i < parametros.size(); ++i)
        q.bindValue(i, parametros[i]);
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Erro no comando \"%1\": %2").arg(sql, q.lastError().text()));
    return q;
}

// A transaction that rolls back unless committed; it does nothing when the
// connection is already inside one or the driver has none.
class TTransacao {
public:
    explicit TTransacao(QSqlDatabase& bd)
        : m_bd(bd), m_ativa(bd.driver()->hasFeature(QSqlDriver::Transactions) && bd.transaction()) {}
    ~TTransacao()
    {
        // Any early return or exception before Confirmar undoes what was written.
        if (m_ativa)
            m_bd.rollback();
    }
    void Confirmar()
    {
        // A failed commit throws with the flag still set, so the destructor then rolls back; after
        // a successful commit the destructor does nothing.
        if (m_ativa && !m_bd.commit())
            throw EDatabaseError(QStringLiteral("Erro ao confirmar a gravação: %1")
                                     .arg(m_bd.lastError().text()));
        m_ativa = false;
    }

private:
    QSqlDatabase& m_bd;
    bool m_ativa;
};

}  // namespace

// ---------------------------------------------------------------- TObjeto

TObjeto::TObjeto(const QString& endereco) : Endereco(endereco) {}
TObjeto::~TObjeto() = default;

// Endereco opens every column list, and at each level the field list, the values and the
// assignments must name the same columns in the same order.
QString TObjeto::ObterCampos() const { return QStringLiteral("Endereco"); }
QVariantList TObjeto::ObterValores() const { return {Endereco}; }
QString TObjeto::ObterAtribuicoes() const { return QStringLiteral("Endereco=?"); }

bool TObjeto::Executar(const QString& sql, QSqlDatabase& bd, const QVariantList& parametros)
{
    QSqlQuery q = Preparar(sql, bd, parametros);
    // A driver that cannot tell the count gives -1, which counts as failure just like zero rows.
    return q.numRowsAffected() > 0;
}

// Each row is built by this prototype's CriarDoRegistro, so the prototype's class decides the type
// of every object returned.
TListaObjetos TObjeto::Consultar(const QString& sql, QSqlDatabase& bd, const QVariantList& parametros) const
{
    TListaObjetos lista;
    QSqlQuery q = Preparar(sql, bd, parametros);
    while (q.next())
        lista.push_back(CriarDoRegistro(q, bd));
    return lista;
}

TListaObjetos TObjeto::Listar(QSqlDatabase& bd) const
{
    // Column 0 is codigo and ObterCampos follows from 1. For TPoco that is Endereco 1,
    // Identificacao 2, Descricao 3, Latitude 4, Longitude 5, Responsavel 6, Profundidade 7 and
    // VazaoBombeamento 8, the indices its CriarDoRegistro and LerComum read.
    return Consultar(QStringLiteral("Select codigo,%1 from %2 order by %3")
                         .arg(ObterCampos(), ObterTabela(), ObterCampoOrdem()),
                     bd);
}

bool TObjeto::GravarRegistro(QSqlDatabase& bd)
{
    // Codigo 0 means the record was never stored, so it is inserted; any other code updates that
    // row.
    if (Codigo == 0) {
        const QVariantList valores = ObterValores();
        QStringList marcas;
        // One mark per value: a TCaptacao gives seven values (Endereco, Identificacao, Descricao,
        // Latitude, Longitude, Responsavel, Vazao) and so "?,?,?,?,?,?,?".
        for (int i = 0; i < valores.size(); ++i)
            marcas << QStringLiteral("?");
        const QString sql = QStringLiteral("Insert into %1(%2) values (%3)")
                                .arg(ObterTabela(), ObterCampos(), marcas.join(QLatin1Char(',')));
        QSqlQuery q = Preparar(sql, bd, valores);
        if (q.numRowsAffected() <= 0)
            return false;
        // Read the key the database gave the row back, so that what is
        // written with it (the photos) belongs to this row.
        QVariant chave = q.lastInsertId();
        // When the driver gives no key, the largest Codigo in the table is taken instead; a key
        // still 0 makes the insert count as failed.
        if (!chave.isValid() || chave.isNull()) {
            QSqlQuery m = Preparar(QStringLiteral("select max(Codigo) from %1").arg(ObterTabela()), bd, {});
            if (m.next())
                chave = m.value(0);
        }
        Codigo = chave.toInt();
        return Codigo != 0;
    }
    QVariantList valores = ObterValores();
    // Codigo goes last to fill the "where Codigo=?" mark after the assignments.
    valores << Codigo;
    return Executar(QStringLiteral("Update %1 set %2 where Codigo=?").arg(ObterTabela(), ObterAtribuicoes()),
                    bd, valores);
}

// The base version saves without validation or transaction; TUso overrides it.
bool TObjeto::Gravar(QSqlDatabase& bd) { return GravarRegistro(bd); }

bool TObjeto::ExcluirRegistro(QSqlDatabase& bd)
{
    // A record never stored has nothing to delete.
    if (Codigo == 0)
        return false;
    return Executar(QStringLiteral("delete from %1 where Codigo=?").arg(ObterTabela()), bd, {Codigo});
}

bool TObjeto::Excluir(QSqlDatabase& bd) { return ExcluirRegistro(bd); }

// ---------------------------------------------------------------- TUso

TUso::TUso(const QString& identificacao, const QString& descricao, const QString& endereco,
           const QString& latitude, const QString& longitude)
    : TObjeto(endereco), Identificacao(identificacao), Descricao(descricao),
      Latitude(TextoParaNumero(latitude)), Longitude(TextoParaNumero(longitude))
{
}

// Responsavel ends the shared list, landing at select index 6 where LerComum reads it.
QString TUso::ObterCampos() const
{
    return TObjeto::ObterCampos() + QStringLiteral(",Identificacao, Descricao, Latitude, Longitude, Responsavel");
}

QString TUso::ObterCampoOrdem() const { return QStringLiteral("Identificacao"); }

QVariantList TUso::ObterValores() const
{
    QVariantList v = TObjeto::ObterValores();
    v << Identificacao << Descricao << Numero(Latitude) << Numero(Longitude)
      << (Responsavel == 0 ? QVariant() : QVariant(Responsavel));
    return v;
}

QString TUso::ObterAtribuicoes() const
{
    return TObjeto::ObterAtribuicoes()
           + QStringLiteral(",Identificacao=?,Descricao=?,Latitude=?,Longitude=?,Responsavel=?");
}

// Each subclass returns its own type, so photos of different tables with the same code stay apart
// in foto.
int TUso::ObterTipoFoto() const { return TipoFoto::Generico; }

// Accepts everything; subclasses throw EConvertError on values they refuse, before Gravar touches
// the database.
void TUso::Verificar() const {}

namespace {

// -1 is "not informed"; any other value below zero is refused.
void NaoNegativo(long double valor, const char* campo)
{
    // -1 passes as "not informed", 0 passes, while -0.5 and -2 are refused.
    if (valor < 0 && valor != -1)
        throw EConvertError(QStringLiteral("O campo \"%1\" não pode ser negativo (%2).")
                                .arg(QString::fromUtf8(campo), TUso::NumeroParaSQL(valor)));
}

}  // namespace

bool TUso::Gravar(QSqlDatabase& bd)
{
    // Validation comes first, so a refused value throws before any transaction or write.
    Verificar();
    // GravarRegistro sets Codigo on insert, so the old code is put back on every failure and the
    // object stays "new" when the insert is undone.
    const int codigoAntes = Codigo;
    TTransacao transacao(bd);
    try {
        if (!GravarRegistro(bd)) {
            Codigo = codigoAntes;
            return false;
        }
        // The photo set is replaced whole: all rows for this code and type are removed and the
        // current Fotos inserted again. Removing none is not a failure.
        Executar(QStringLiteral("delete from foto where uso=? and tipo=?"), bd, {Codigo, ObterTipoFoto()});
        for (const QString& nome : Fotos) {
            if (!Executar(QStringLiteral("insert into foto(uso,tipo,nome) values( ?,?,?)"), bd,
                          {Codigo, ObterTipoFoto(), nome})) {
                Codigo = codigoAntes;
                return false;  // the transaction rolls the record back too
            }
        }
        transacao.Confirmar();
        return true;
    } catch (...) {
        Codigo = codigoAntes;
        // The transaction is destroyed after the rethrow and rolls back, so neither record nor
        // photos are left half written.
        throw;
    }
}

bool TUso::Excluir(QSqlDatabase& bd)
{
    if (Codigo == 0)
        return false;
    TTransacao transacao(bd);
    const bool r = ExcluirRegistro(bd);
    // Photos are removed even when the record delete matched nothing, and the result reports only
    // the record.
    Executar(QStringLiteral("delete from foto where uso=? and tipo=?"), bd, {Codigo, ObterTipoFoto()});
    transacao.Confirmar();
    return r;
}

void TUso::IncluirFoto(const QString& nome)
{
    QString limpo = nome;
    // Backslashes become slashes so a Windows path also yields just the file name, which is all
    // that is kept.
    limpo.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString arquivo = QFileInfo(limpo).fileName();
    if (!Fotos.contains(arquivo)) {
        Fotos << arquivo;
        return;
    }
    // Same name again: the name followed by a counter, a point and the
    // extension with its own point (a.jpg, a.jpg1..jpg, a.jpg2..jpg).
    const int ponto = arquivo.lastIndexOf(QLatin1Char('.'));
    const QString extensao = ponto >= 0 ? arquivo.mid(ponto) : QString();
    for (int n = 1;; ++n) {
        // A name with no point has an empty extension, so "foto" added again becomes "foto1.".
        const QString candidato = arquivo + QString::number(n) + QLatin1Char('.') + extensao;
        if (!Fotos.contains(candidato)) {
            Fotos << candidato;
            return;
        }
    }
}

QString TUso::ObterFoto(int i) const
{
    if (i < 0 || i >= Fotos.size())
        return QString();
    // Out-of-range indices give an empty string.
    return QFileInfo(Fotos[i]).fileName();
}

int TUso::QuantidadeFotos() const { return Fotos.size(); }

void TUso::CarregarFotos(QSqlDatabase& bd)
{
    // Names are appended through IncluirFoto without clearing Fotos first, so stored duplicates
    // get the counter form.
    QSqlQuery q = Preparar(QStringLiteral("select nome from foto where uso=? and tipo=?"), bd,
                           {Codigo, ObterTipoFoto()});
    while (q.next())
        IncluirFoto(q.value(0).toString());
}

QString TUso::NumeroParaSQL(long double x) { return FloatToStrPonto(x); }

long double TUso::TextoParaNumero(const QString& texto)
{
    // "NI" or empty means not informed and becomes -1; anything else goes to StrToFloatLivre.
    if (texto == QLatin1String("NI") || texto.isEmpty())
        return -1;
    return StrToFloatLivre(texto);
}

void TUso::LerComum(const QSqlQuery& q, QSqlDatabase& bd)
{
    Codigo = InteiroDoCampo(q, 0);
    Responsavel = InteiroDoCampo(q, 6);
    // Runs one photo query per record, so listing N records makes N extra queries.
    CarregarFotos(bd);
}

// ---------------------------------------------------------------- TPoco

TPoco::TPoco(const QString& identificacao, const QString& descricao, const QString& endereco,
             const QString& latitude, const QString& longitude, const QString& profundidade,
             const QString& vazaoBombeamento)
    : TUso(identificacao, descricao, endereco, latitude, longitude),
      Profundidade(TextoParaNumero(profundidade)), VazaoBombeamento(TextoParaNumero(vazaoBombeamento))
{
}

std::unique_ptr<TObjeto> TPoco::CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const
{
    // The constructor takes identification, description, then address, hence indices 2, 3, 1.
    // Numbers arrive as text and are parsed again by the constructor.
    auto r = std::make_unique<TPoco>(TextoDoCampo(q, 2), TextoDoCampo(q, 3), TextoDoCampo(q, 1),
                                     TextoDoCampo(q, 4), TextoDoCampo(q, 5), TextoDoCampo(q, 7),
                                     TextoDoCampo(q, 8));
    r->LerComum(q, bd);
    return r;
}

QString TPoco::ObterCampos() const
{
    return TUso::ObterCampos() + QStringLiteral(", Profundidade, VazaoBombeamento");
}

QVariantList TPoco::ObterValores() const
{
    return TUso::ObterValores() << Numero(Profundidade) << Numero(VazaoBombeamento);
}

QString TPoco::ObterAtribuicoes() const
{
    return TUso::ObterAtribuicoes() + QStringLiteral(",Profundidade=?,VazaoBombeamento=?");
}

QString TPoco::ObterTabela() const { return QStringLiteral("Poco"); }
int TPoco::ObterTipoFoto() const { return TipoFoto::Poco; }

void TPoco::Verificar() const
{
    NaoNegativo(Profundidade, "Profundidade");
    NaoNegativo(VazaoBombeamento, "Bombeamento");
}

TListaObjetos TPoco::ListarTodos(QSqlDatabase& bd)
{
    // The prototype only supplies the table, the columns and CriarDoRegistro; its values never
    // reach the database.
    return TPoco(QString(), QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
                 QStringLiteral("0"), QStringLiteral("0"))
        .Listar(bd);
}

// ---------------------------------------------------------------- TBarragem

TBarragem::TBarragem(const QString& identificacao, const QString& descricao, const QString& endereco,
                     const QString& latitude, const QString& longitude, const QString& altura,
                     const QString& largura, const QString& volumeMaximo, const QString& volumeMinimo,
                     const QString& cotaCrista)
    : TUso(identificacao, descricao, endereco, latitude, longitude), Altura(TextoParaNumero(altura)),
      Largura(TextoParaNumero(largura)), VolumeMaximo(TextoParaNumero(volumeMaximo)),
      VolumeMinimo(TextoParaNumero(volumeMinimo)), CotaCrista(TextoParaNumero(cotaCrista))
{
}

QString TBarragem::ObterCampos() const
{
    return TUso::ObterCampos() + QStringLiteral(", Altura, Largura, VolumeMaximo, VolumeMinimo, CotaCrista");
}

QVariantList TBarragem::ObterValores() const
{
    return TUso::ObterValores() << Numero(Altura) << Numero(Largura) << Numero(VolumeMaximo)
                                << Numero(VolumeMinimo) << Numero(CotaCrista);
}

QString TBarragem::ObterAtribuicoes() const
{
    return TUso::ObterAtribuicoes()
           + QStringLiteral(",Altura=?,Largura=?,VolumeMaximo=?,VolumeMinimo=?,CotaCrista=?");
}

void TBarragem::Verificar() const
{
    // Only the volumes are checked; height, width and crest elevation may take any value.
    NaoNegativo(VolumeMaximo, "Vol. Máx.");
    NaoNegativo(VolumeMinimo, "Vol. Min.");
    // Compared only when both are informed: minimum 50 with maximum 40 is refused, while minimum
    // 50 with maximum -1 passes.
    if (VolumeMaximo != -1 && VolumeMinimo != -1 && VolumeMinimo > VolumeMaximo)
        throw EConvertError(QStringLiteral("O campo \"Vol. Min.\" (%1) não pode ser maior que o campo"
                                           " \"Vol. Máx.\" (%2).")
                                .arg(NumeroParaSQL(VolumeMinimo), NumeroParaSQL(VolumeMaximo)));
}

// Shared by existing and proposed dams, which have the same columns; indices 7 to 11 are Altura,
// Largura, VolumeMaximo, VolumeMinimo and CotaCrista.
template <class T>
std::unique_ptr<TObjeto> TBarragem::CriarBarragem(const QSqlQuery& q, QSqlDatabase& bd) const
{
    auto r = std::make_unique<T>(TextoDoCampo(q, 2), TextoDoCampo(q, 3), TextoDoCampo(q, 1),
                                 TextoDoCampo(q, 4), TextoDoCampo(q, 5), TextoDoCampo(q, 7),
                                 TextoDoCampo(q, 8), TextoDoCampo(q, 9), TextoDoCampo(q, 10),
                                 TextoDoCampo(q, 11));
    r->LerComum(q, bd);
    return r;
}

namespace {
const QString kZero = QStringLiteral("0");
}

std::unique_ptr<TObjeto> TBarragemExistente::CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const
{
    return CriarBarragem<TBarragemExistente>(q, bd);
}
// Existing and proposed dams live in separate tables with separate photo types.
QString TBarragemExistente::ObterTabela() const { return QStringLiteral("BarragemExistente"); }
int TBarragemExistente::ObterTipoFoto() const { return TipoFoto::BarragemExistente; }
TListaObjetos TBarragemExistente::ListarTodos(QSqlDatabase& bd)
{
    return TBarragemExistente(QString(), QString(), QString(), kZero, kZero, kZero, kZero, kZero, kZero, kZero)
        .Listar(bd);
}

std::unique_ptr<TObjeto> TBarragemProposta::CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const
{
    return CriarBarragem<TBarragemProposta>(q, bd);
}
QString TBarragemProposta::ObterTabela() const { return QStringLiteral("BarragemProposta"); }
int TBarragemProposta::ObterTipoFoto() const { return TipoFoto::BarragemProposta; }
TListaObjetos TBarragemProposta::ListarTodos(QSqlDatabase& bd)
{
    return TBarragemProposta(QString(), QString(), QString(), kZero, kZero, kZero, kZero, kZero, kZero, kZero)
        .Listar(bd);
}

// ---------------------------------------------------------------- TCaptacao

TCaptacao::TCaptacao(const QString& identificacao, const QString& descricao, const QString& endereco,
                     const QString& latitude, const QString& longitude, const QString& vazao)
    : TUso(identificacao, descricao, endereco, latitude, longitude), Vazao(TextoParaNumero(vazao))
{
}

std::unique_ptr<TObjeto> TCaptacao::CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const
{
    // Vazao is column 7, after the shared columns.
    auto r = std::make_unique<TCaptacao>(TextoDoCampo(q, 2), TextoDoCampo(q, 3), TextoDoCampo(q, 1),
                                         TextoDoCampo(q, 4), TextoDoCampo(q, 5), TextoDoCampo(q, 7));
    r->LerComum(q, bd);
    return r;
}

QString TCaptacao::ObterCampos() const { return TUso::ObterCampos() + QStringLiteral(", Vazao"); }
QVariantList TCaptacao::ObterValores() const { return TUso::ObterValores() << Numero(Vazao); }
QString TCaptacao::ObterAtribuicoes() const { return TUso::ObterAtribuicoes() + QStringLiteral(",Vazao=?"); }
QString TCaptacao::ObterTabela() const { return QStringLiteral("Captacao"); }
int TCaptacao::ObterTipoFoto() const { return TipoFoto::Captacao; }
void TCaptacao::Verificar() const { NaoNegativo(Vazao, "Captação"); }
TListaObjetos TCaptacao::ListarTodos(QSqlDatabase& bd)
{
    return TCaptacao(QString(), QString(), QString(), kZero, kZero, kZero).Listar(bd);
}

// ---------------------------------------------------------------- TOutros

std::unique_ptr<TObjeto> TOutros::CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const
{
    // Only the shared TUso columns are read.
    auto r = std::make_unique<TOutros>(TextoDoCampo(q, 2), TextoDoCampo(q, 3), TextoDoCampo(q, 1),
                                       TextoDoCampo(q, 4), TextoDoCampo(q, 5));
    r->LerComum(q, bd);
    return r;
}
QString TOutros::ObterTabela() const { return QStringLiteral("Outros"); }
int TOutros::ObterTipoFoto() const { return TipoFoto::Outros; }
TListaObjetos TOutros::ListarTodos(QSqlDatabase& bd)
{
    return TOutros(QString(), QString(), QString(), kZero, kZero).Listar(bd);
}

// ---------------------------------------------------------------- TResponsavel

TResponsavel::TResponsavel(const QString& nome, const QString& matricula, const QString& endereco,
                           const QString& telefone, const QString& email)
    : TObjeto(endereco), Nome(nome), Matricula(matricula), Telefone(telefone), Email(email)
{
}

// Not a TUso: there are no photos and no Responsavel column. Columns run codigo, Endereco, Nome,
// Matricula, Telefone, Email, and the code is set here instead of by LerComum.
std::unique_ptr<TObjeto> TResponsavel::CriarDoRegistro(const QSqlQuery& q, QSqlDatabase&) const
{
    auto r = std::make_unique<TResponsavel>(TextoDoCampo(q, 2), TextoDoCampo(q, 3), TextoDoCampo(q, 1),
                                            TextoDoCampo(q, 4), TextoDoCampo(q, 5));
    r->Codigo = InteiroDoCampo(q, 0);
    return r;
}

QString TResponsavel::ObterCampos() const
{
    return TObjeto::ObterCampos() + QStringLiteral(",Nome,Matricula,Telefone,Email");
}
QString TResponsavel::ObterCampoOrdem() const { return QStringLiteral("Nome"); }
QVariantList TResponsavel::ObterValores() const
{
    return TObjeto::ObterValores() << Nome << Matricula << Telefone << Email;
}
QString TResponsavel::ObterAtribuicoes() const
{
    return TObjeto::ObterAtribuicoes() + QStringLiteral(",Nome=?,Matricula=?,Telefone=?,Email=?");
}
QString TResponsavel::ObterTabela() const { return QStringLiteral("Responsavel"); }

TListaObjetos TResponsavel::ListarTodos(QSqlDatabase& bd)
{
    return TResponsavel(QString(), QString(), QString(), QString(), QString()).Listar(bd);
}

std::unique_ptr<TResponsavel> TResponsavel::ObterPorCodigo(int codigo, QSqlDatabase& bd)
{
    const TResponsavel prototipo{QString(), QString(), QString(), QString(), QString()};
    // The same column list as Listar, filtered by code instead of ordered.
    TListaObjetos lista = prototipo.Consultar(
        QStringLiteral("Select codigo,%1 from %2 where codigo=?").arg(prototipo.ObterCampos(), prototipo.ObterTabela()),
        bd, {codigo});
    if (lista.empty())
        return nullptr;
    // The cast holds because the prototype's CriarDoRegistro builds TResponsavel objects; release
    // hands the object over from the list.
    return std::unique_ptr<TResponsavel>(static_cast<TResponsavel*>(lista.front().release()));
}
