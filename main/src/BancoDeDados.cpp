#include "torvelin/BancoDeDados.h"

#include "merrowin/AberturaSQLite.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <optional>
#include <sys/stat.h>

// The databases the program creates are told here ("torvelin.banco").
Q_LOGGING_CATEGORY(lcBanco, "torvelin.banco", QtInfoMsg)

namespace {

std::atomic<int> g_proximaConexao{1};

// Characters of a refused value, or of a table or column name, an error
// message shows.
constexpr qsizetype kCaracteresMostrados = 40;
// Characters of the engine's own words an error message shows.
constexpr qsizetype kCaracteresDoMotor = 300;

// UTF-16 units, and UTF-8 bytes, that always hold the characters shown and
// the next two (the one after the cut, and what follows it, tell whether
// the text goes on and whether the cut falls before a combining mark).
constexpr qsizetype kUnidadesMostradas = 2 * (kCaracteresMostrados + 2);
constexpr qsizetype kBytesMostrados = 4 * (kCaracteresMostrados + 2);

// The character that starts at unit `i`: a surrogate pair is one character.
char32_t CaractereEm(const QString& texto, qsizetype i)
{
    const char16_t u = texto[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < texto.size() && QChar::isLowSurrogate(texto[i + 1].unicode()))
        return QChar::surrogateToUcs4(u, texto[i + 1].unicode());
    return u;
}

qsizetype Unidades(char32_t c) { return QChar::requiresSurrogates(c) ? 2 : 1; }

// The first characters of a text, with an ellipsis when there are more.
// A character is never split: a surrogate pair (a character outside the
// basic plane) is kept or left out whole, and so is a letter whose
// combining marks fall past the cut.
QString Recortado(const QString& texto, qsizetype caracteres = kCaracteresMostrados)
{
    qsizetype fim = 0;
    for (qsizetype n = 0; n < caracteres && fim < texto.size(); ++n)
        fim += Unidades(CaractereEm(texto, fim));
    if (fim >= texto.size())
        return texto;
    while (fim > 0 && QChar::isMark(CaractereEm(texto, fim))) {
        const bool par = fim >= 2 && QChar::isLowSurrogate(texto[fim - 1].unicode())
                         && QChar::isHighSurrogate(texto[fim - 2].unicode());
        fim -= par ? 2 : 1;
    }
    return texto.left(fim) + QChar(0x2026);
}

// The engine's words as an error shows them: they may name tables and
// columns of the file (a statement on a view over a missing table), so each
// run of characters without blanks is cut as a name is, and the whole text
// is cut to a few lines.
QString TextoDoMotor(const QString& texto)
{
    QString r;
    qsizetype i = 0;
    while (i < texto.size() && r.size() <= kCaracteresDoMotor) {
        qsizetype fim = i;
        while (fim < texto.size() && !texto[fim].isSpace())
            ++fim;
        r += Recortado(texto.mid(i, std::min(fim - i, kUnidadesMostradas)));
        while (fim < texto.size() && texto[fim].isSpace() && r.size() <= kCaracteresDoMotor)
            r += texto[fim++];
        i = fim;
    }
    // Left over only when the text shown is already longer than the cut.
    return Recortado(r, kCaracteresDoMotor);
}

QString TextoDoErro(const QSqlError& erro)
{
    QString texto = TextoDoMotor(erro.text().trimmed());
    if (texto.isEmpty())
        texto = QStringLiteral("erro desconhecido");
    return texto;
}

[[noreturn]] void FalhaNaConsulta(const QSqlQuery& consulta, const QString& sql)
{
    throw EDatabaseError(QStringLiteral("Erro no banco de dados: %1\nComando: %2")
                             .arg(TextoDoErro(consulta.lastError()), sql.simplified()));
}

bool EhInteiro(const QString& t)
{
    if (t.isEmpty())
        return false;
    int i = 0;
    if (t[0] == QLatin1Char('-'))
        i = 1;
    if (i >= t.size() || t.size() - i > 18)
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return false;
    return true;
}

int Digitos(const QString& t, int inicio, int quantidade, bool& ok)
{
    int v = 0;
    for (int i = inicio; i < inicio + quantidade; ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            ok = false;
            return 0;
        }
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// The mark this program leaves in the header of every database file it
// creates (SQLite's application_id): only such a file ever gets tables added.
constexpr qint64 MarcaDoPrograma = 0x54525644;  // "TRVD"

// True when the file, opened through the one open of a named file, starts
// with SQLite's header (an empty file does not).
bool CabecalhoSQLite(TArquivoAberto& arquivo)
{
    return arquivo.LerInicio(16) == QByteArray("SQLite format 3\0", 16);
}

// The tables a schema's statements create, in order.
QStringList TabelasDoEsquema(const QStringList& comandos)
{
    static const QRegularExpression criar(QStringLiteral("^CREATE TABLE IF NOT EXISTS (\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList tabelas;
    for (const QString& ddl : comandos) {
        const QRegularExpressionMatch m = criar.match(ddl);
        if (m.hasMatch())
            tabelas << m.captured(1);
    }
    return tabelas;
}

// Julian day number of 1899-12-30, the origin of the date serials.
constexpr qint64 kJulianoDaOrigem = 2415019;

// No number or date a column holds is longer than this many bytes (UTF-8):
// a longer value is refused before any conversion.
constexpr qsizetype kMaximoBytesConvertidos = 400;
// The start of a UTF-8 text, as Recortado shows it: enough bytes for the
// characters shown and the next two, so a longer text always gets its
// ellipsis.
QString RecortadoUtf8(const char* dados, qsizetype bytes)
{
    return Recortado(QString::fromUtf8(dados, std::min(bytes, kBytesMostrados)));
}

QString TextoNaoFinito(double v)
{
    return std::isnan(v) ? QStringLiteral("nan") : v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

// A value as an error shows it: its text, cut short.
QString ValorMostrado(const QVariant& valor)
{
    switch (valor.typeId()) {
    case QMetaType::QByteArray: {
        const auto* b = static_cast<const QByteArray*>(valor.constData());
        return RecortadoUtf8(b->constData(), b->size());
    }
    case QMetaType::QString:
        return Recortado(*static_cast<const QString*>(valor.constData()));
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(valor.toDouble()))
            return TextoNaoFinito(valor.toDouble());
        return Recortado(valor.toString());
    default:
        return Recortado(valor.toString());
    }
}

// A text or blob longer than any number or date: never converted.
bool LongoDemais(const QVariant& valor)
{
    switch (valor.typeId()) {
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(valor.constData())->size() > kMaximoBytesConvertidos;
    case QMetaType::QString: {
        const auto* t = static_cast<const QString*>(valor.constData());
        return t->size() > kMaximoBytesConvertidos || t->toUtf8().size() > kMaximoBytesConvertidos;
    }
    default:
        return false;
    }
}

[[noreturn]] void NaoFinito(double v)
{
    throw EConvertError(
        QStringLiteral("\"%1\" não é um número finito no banco de dados.").arg(TextoNaoFinito(v)));
}

bool Finito(const QVariant& valor)
{
    return (valor.typeId() != QMetaType::Double && valor.typeId() != QMetaType::Float)
           || std::isfinite(valor.toDouble());
}

[[noreturn]] void DataInvalida(const QVariant& valor)
{
    throw EConvertError(QStringLiteral("Data inválida no banco de dados: \"%1\"").arg(ValorMostrado(valor)));
}

[[noreturn]] void RealInvalido(const QVariant& valor)
{
    throw EConvertError(
        QStringLiteral("\"%1\" não é um número válido no banco de dados.").arg(ValorMostrado(valor)));
}

[[noreturn]] void InteiroInvalido(const QVariant& valor)
{
    throw EConvertError(
        QStringLiteral("\"%1\" não é um número inteiro válido no banco de dados.").arg(ValorMostrado(valor)));
}

} // namespace

// ---------------------------------------------------------------------------
// TBancoDeDados

TBancoDeDados::TBancoDeDados()
    : m_nome(QStringLiteral("torvelin_conexao_%1").arg(g_proximaConexao.fetch_add(1)))
{
}

TBancoDeDados::~TBancoDeDados()
{
    Fechar();
}

void TBancoDeDados::Abrir(const QString& caminho, TEsquemaBanco esquema, const QString& driver)
{
    Fechar();
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EDatabaseError(
            QStringLiteral("O driver de banco de dados \"%1\" não está disponível.").arg(driver));

    const bool sqlite = driver == QLatin1String("QSQLITE");
    bool novo = false;
    std::optional<TArquivoAberto> aberto;
    struct stat conferido {};
    if (sqlite) {
        const QFileInfo info(caminho);
        if (caminho.trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("Caminho do banco de dados não informado."));
        if (info.isDir())
            throw EDatabaseError(
                QStringLiteral("Não foi possível abrir o banco de dados \"%1\": é uma pasta.")
                    .arg(caminho));
        // A database is created only where no file exists; an existing file
        // that is not a SQLite database is never touched. An empty file is
        // an empty database to SQLite: it serves a schema without tables as
        // it is, and lacks the tables of any other.
        novo = !info.exists();
        if (novo && !QFileInfo(info.absolutePath()).isDir())
            throw EDatabaseError(QStringLiteral("A pasta \"%1\" do banco de dados \"%2\" não existe.")
                                     .arg(QDir::toNativeSeparators(info.absolutePath()), caminho));
        if (!novo) {
            // Checked through the one open of a named file: a pipe or a
            // device (named, or put there at the open) is refused and never
            // waited on; the descriptor stays open until SQLite has opened
            // the same path, so that what SQLite holds is compared with it.
            try {
                aberto.emplace(caminho);
                if (::fstat(aberto->Descritor(), &conferido) != 0)
                    throw EDatabaseError(QStringLiteral("Não foi possível ler o banco de dados \"%1\": %2")
                                             .arg(caminho, qt_error_string(errno)));
                if (aberto->Tamanho() > 0 && !CabecalhoSQLite(*aberto))
                    throw EDatabaseError(
                        QStringLiteral("O arquivo \"%1\" não é um banco de dados SQLite; ele não foi alterado.")
                            .arg(caminho));
            } catch (const EArquivoRecusado& e) {
                if (e.Tipo() != EArquivoRecusado::TTipo::NaoComum)
                    throw EDatabaseError(
                        QStringLiteral("Não foi possível ler o banco de dados \"%1\": %2").arg(caminho, e.Motivo()));
                throw EDatabaseError(
                    QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(caminho, e.Motivo()));
            }
        }
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_nome);
        db.setDatabaseName(caminho);
        std::optional<TAberturaSQLite> aberta;
        if (sqlite)
            aberta.emplace();
        const bool abriu = db.open();
        // The file SQLite holds is the one checked (for a new database, a
        // new plain file): whatever took its place in between is refused
        // before SQLite reads or writes it, and named when SQLite failed on
        // it.
        QString erro = aberta ? aberta->Conferir(db, caminho, aberto ? &conferido : nullptr, novo) : QString();
        aberta.reset();
        if (!abriu && erro.isEmpty())
            erro = TextoDoErro(db.lastError());
        // Closed before SQLite takes any lock: closing a descriptor of the
        // file drops every lock of the process on it.
        aberto.reset();
        if (!erro.isEmpty()) {
            if (db.isOpen())
                db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_nome);
            throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                     .arg(caminho, erro));
        }
    }
    m_caminho = caminho;
    m_driver = driver;
    m_profundidade = 0;
    m_transacaoReal = false;
    m_criado = false;

    try {
        if (sqlite) {
            // SQLite opens any file lazily; reading the catalogue makes a file
            // that is not a database fail here, where the caller expects it.
            ValorUnico(QStringLiteral("SELECT count(*) FROM sqlite_master"));

            const QStringList comandos = ComandosEsquema(esquema);
            if (novo) {
                // A new file gets its schema and the program's mark (which
                // also writes the header of a schema without tables).
                TTransacao transacao(*this);
                for (const QString& ddl : comandos)
                    ExecutarComando(ddl);
                ExecutarComando(QStringLiteral("PRAGMA application_id = %1").arg(MarcaDoPrograma));
                transacao.Confirmar();
                m_criado = true;
                qCInfo(lcBanco).noquote() << QStringLiteral("Banco de dados criado: %1").arg(caminho);
            } else {
                QStringList faltando;
                for (const QString& tabela : TabelasDoEsquema(comandos))
                    if (!Existe(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                                {tabela}))
                        faltando << tabela;
                if (!faltando.isEmpty()) {
                    // One file of this program may serve several connections
                    // (a project may point two database paths at the same
                    // file): each adds the tables it needs. Any other file
                    // is refused as it stands.
                    if (LerInteiro(ValorUnico(QStringLiteral("PRAGMA application_id"))) != MarcaDoPrograma)
                        throw EDatabaseError(QStringLiteral("ele não tem as tabelas de que o programa precisa (%1) "
                                                            "e não foi alterado.")
                                                 .arg(faltando.join(QStringLiteral(", "))));
                    try {
                        TTransacao transacao(*this);
                        for (const QString& ddl : comandos)
                            ExecutarComando(ddl);
                        transacao.Confirmar();
                    } catch (const EDatabaseError&) {
                        // A file of this program that cannot take the missing
                        // tables (read-only) stays open as it is; a statement
                        // on a missing table then reports it.
                    }
                }
            }
        }
    } catch (const EDatabaseError& e) {
        Fechar();
        throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                 .arg(caminho, e.Mensagem()));
    }
}

void TBancoDeDados::Fechar()
{
    if (QSqlDatabase::contains(m_nome)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_nome, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_nome);
    }
    m_profundidade = 0;
    m_transacaoReal = false;
}

bool TBancoDeDados::Aberto() const
{
    return QSqlDatabase::contains(m_nome) && QSqlDatabase::database(m_nome, false).isOpen();
}

bool TBancoDeDados::EhSQLite() const
{
    return m_driver == QLatin1String("QSQLITE");
}

QSqlDatabase TBancoDeDados::Banco() const
{
    return QSqlDatabase::database(m_nome, false);
}

QSqlQuery TBancoDeDados::Preparar(const QString& sql) const
{
    QSqlDatabase db = Banco();
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("O banco de dados \"%1\" não está aberto.")
                                 .arg(m_caminho.isEmpty() ? m_nome : m_caminho));
    QSqlQuery consulta(db);
    consulta.setForwardOnly(true);
    if (!consulta.prepare(sql))
        FalhaNaConsulta(consulta, sql);
    return consulta;
}

QSqlQuery TBancoDeDados::Executar(const QString& sql, const QVariantList& valores) const
{
    QSqlQuery consulta = Preparar(sql);
    VincularValores(consulta, valores);
    ExecutarConsulta(consulta);
    return consulta;
}

int TBancoDeDados::ExecutarComando(const QString& sql, const QVariantList& valores) const
{
    QSqlQuery consulta = Executar(sql, valores);
    return consulta.numRowsAffected();
}

QVariant TBancoDeDados::ValorUnico(const QString& sql, const QVariantList& valores) const
{
    QSqlQuery consulta = Executar(sql, valores);
    if (!consulta.next())
        return QVariant();
    return consulta.value(0);
}

bool TBancoDeDados::Existe(const QString& sql, const QVariantList& valores) const
{
    QSqlQuery consulta = Executar(sql, valores);
    return consulta.next();
}

bool TBancoDeDados::InserirOuAtualizar(const QString& tabela, const QStringList& chaves,
                                       const QVariantList& valoresChave, const QStringList& campos,
                                       const QVariantList& valores) const
{
    if (chaves.isEmpty() || chaves.size() != valoresChave.size() || campos.size() != valores.size())
        throw Exception(QStringLiteral("Chaves e campos inconsistentes na gravação em %1.").arg(Recortado(tabela)));

    const QString t = Identificador(tabela);
    QStringList condicoes;
    for (const QString& c : chaves)
        condicoes << Identificador(c) + QStringLiteral(" = ?");

    if (!campos.isEmpty()) {
        QStringList atribuicoes;
        for (const QString& c : campos)
            atribuicoes << Identificador(c) + QStringLiteral(" = ?");
        const int alteradas = ExecutarComando(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(t, atribuicoes.join(QStringLiteral(", ")), condicoes.join(QStringLiteral(" AND "))),
            valores + valoresChave);
        if (alteradas > 0)
            return false;
    } else if (Existe(QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                          .arg(t, condicoes.join(QStringLiteral(" AND "))),
                      valoresChave)) {
        return false;
    }

    QStringList colunas, marcas;
    for (const QString& c : chaves + campos) {
        colunas << Identificador(c);
        marcas << QStringLiteral("?");
    }
    ExecutarComando(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(t, colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                    valoresChave + valores);
    return true;
}

QString TBancoDeDados::Identificador(const QString& nome) const
{
    const QSqlDatabase db = Banco();
    if (db.isValid() && db.driver())
        return db.driver()->escapeIdentifier(nome, QSqlDriver::TableName);
    return nome;
}

QVariant TBancoDeDados::ParametroData(const QDate& data) const
{
    if (EhSQLite() || m_driver.isEmpty()) {
        if (!data.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return data.toString(Qt::ISODate);
    }
    if (!data.isValid())
        return QVariant(QMetaType::fromType<QDate>());
    return data;
}

QVariant TBancoDeDados::ParametroData(TDateTime serial) const
{
    return ParametroData(SerialToDate(serial));
}

QString TBancoDeDados::ExpressaoAno(const QString& coluna) const
{
    if (EhSQLite() || m_driver.isEmpty())
        return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(coluna);
    if (m_driver == QLatin1String("QODBC"))
        return QStringLiteral("YEAR(%1)").arg(coluna);
    return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(coluna);
}

QString TBancoDeDados::ExpressaoMes(const QString& coluna) const
{
    if (EhSQLite() || m_driver.isEmpty())
        return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(coluna);
    if (m_driver == QLatin1String("QODBC"))
        return QStringLiteral("MONTH(%1)").arg(coluna);
    return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(coluna);
}

// ---------------------------------------------------------------------------
// TTransacao

TTransacao::TTransacao(TBancoDeDados& banco) : m_banco(banco)
{
    if (m_banco.m_profundidade == 0) {
        QSqlDatabase db = m_banco.Banco();
        if (!db.isOpen())
            throw EDatabaseError(QStringLiteral("O banco de dados \"%1\" não está aberto.")
                                     .arg(m_banco.Caminho()));
        m_banco.m_transacaoReal = false;
        if (db.driver() && db.driver()->hasFeature(QSqlDriver::Transactions)) {
            if (!db.transaction())
                throw EDatabaseError(QStringLiteral("Não foi possível iniciar a transação: %1")
                                         .arg(TextoDoErro(db.lastError())));
            m_banco.m_transacaoReal = true;
        }
    }
    ++m_banco.m_profundidade;
}

TTransacao::~TTransacao()
{
    if (!m_ativa)
        return;
    m_ativa = false;
    if (--m_banco.m_profundidade == 0 && m_banco.m_transacaoReal) {
        m_banco.m_transacaoReal = false;
        QSqlDatabase db = m_banco.Banco();
        if (db.isOpen())
            db.rollback();
    }
}

void TTransacao::Confirmar()
{
    if (!m_ativa)
        return;
    m_ativa = false;
    if (--m_banco.m_profundidade == 0 && m_banco.m_transacaoReal) {
        m_banco.m_transacaoReal = false;
        QSqlDatabase db = m_banco.Banco();
        if (!db.commit()) {
            const QString erro = TextoDoErro(db.lastError());
            db.rollback();
            throw EDatabaseError(QStringLiteral("Não foi possível gravar a transação: %1").arg(erro));
        }
    }
}

// ---------------------------------------------------------------------------
// Binding and reading

void VincularValores(QSqlQuery& consulta, const QVariantList& valores)
{
    for (int i = 0; i < valores.size(); ++i)
        consulta.bindValue(i, valores[i]);
}

void ExecutarConsulta(QSqlQuery& consulta)
{
    if (!consulta.exec())
        FalhaNaConsulta(consulta, consulta.lastQuery());
}

QVariant ParametroCodigo(const QString& codigo)
{
    if (EhInteiro(codigo))
        return QVariant(codigo.toLongLong());
    return QVariant(codigo);
}

QDate LerData(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return QDate();
    if (LongoDemais(valor) || !Finito(valor))
        DataInvalida(valor);
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return valor.toDate();
    case QMetaType::QDateTime:
        return valor.toDateTime().date();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString t = valor.toString();
        if (!t.isEmpty() && (t.front().isSpace() || t.back().isSpace()))
            t = t.trimmed();
        if (t.isEmpty())
            return QDate();
        if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')
            && (t.size() == 10 || t[10] == QLatin1Char(' ') || t[10] == QLatin1Char('T'))) {
            bool ok = true;
            const int a = Digitos(t, 0, 4, ok);
            const int m = Digitos(t, 5, 2, ok);
            const int d = Digitos(t, 8, 2, ok);
            const QDate data(a, m, d);
            if (ok && data.isValid())
                return data;
        }
        DataInvalida(valor);
    }
    default:
        DataInvalida(valor);
    }
}

TDateTime LerDataSerial(const QVariant& valor)
{
    const QDate data = LerData(valor);
    return data.isValid() ? static_cast<double>(data.toJulianDay() - kJulianoDaOrigem) : 0.0;
}

QString LerTexto(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (!Finito(valor))
            NaoFinito(valor.toDouble());
        return FloatToStr(valor.toDouble());
    default:
        return valor.toString();
    }
}

bool NuloOuVazio(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return true;
    if (valor.typeId() == QMetaType::QString)
        return valor.toString().trimmed().isEmpty();
    return false;
}

double LerReal(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return 0.0;
    if (!Finito(valor))
        NaoFinito(valor.toDouble());
    if (LongoDemais(valor))
        RealInvalido(valor);
    switch (valor.typeId()) {
    case QMetaType::Double:
        return valor.toDouble();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Bool:
        return valor.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = valor.toString().trimmed();
        if (t.isEmpty())
            return 0.0;
        double v = 0.0;
        if (TryStrToFloatPonto(t, v))
            return v;
        break;
    }
    default:
        break;
    }
    RealInvalido(valor);
}

qint64 LerInteiro(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return 0;
    if (LongoDemais(valor))
        InteiroInvalido(valor);
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return valor.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18)
            return static_cast<qint64>(d);
        break;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = valor.toString().trimmed();
        if (EhInteiro(t))
            return t.toLongLong();
        break;
    }
    default:
        break;
    }
    InteiroInvalido(valor);
}

// ---------------------------------------------------------------------------
// TLeitorLinhas
//
// On SQLite the reader runs the statement on the sqlite3 connection of Qt's
// own driver (the plug-in and this library share the system libsqlite3), so
// it sees the same transaction, locks and busy timeout as every QSqlQuery of
// the connection. Each column is taken as Qt's driver takes it: the type
// first, then integer (qlonglong), real (double), text (UTF-16, QString),
// blob (QByteArray) or NULL (a null QString QVariant). The readers below
// take the common values (numbers, NULL, ISO dates) from the bare column
// and hand every other value, as that QVariant, to the Ler* function, so
// the two ways always agree.

namespace {

// The errors of Qt's SQLite driver, in its words (and translation). The
// engine's words are taken in UTF-16 as the driver takes them: they may
// hold names of the file that are not UTF-8, which the engine converts its
// own way.
QString TextoSQLite(sqlite3* banco, const char* contexto)
{
    const QString texto = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(banco)));
    const QString driver = QCoreApplication::translate("QSQLiteResult", contexto);
    return texto.isEmpty() ? driver : texto + QLatin1Char(' ') + driver;
}

[[noreturn]] void FalhaSQLite(sqlite3* banco, const char* contexto, const QString& sql)
{
    QString texto = TextoDoMotor(TextoSQLite(banco, contexto).trimmed());
    if (texto.isEmpty())
        texto = QStringLiteral("erro desconhecido");
    throw EDatabaseError(QStringLiteral("Erro no banco de dados: %1\nComando: %2").arg(texto, sql.simplified()));
}

// True when every value binds the same way as Qt's driver binds it with
// the few calls below; anything else goes through a QSqlQuery.
bool VinculoDireto(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return true;
    case QMetaType::QString:
        return !static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return !static_cast<const QByteArray*>(v.constData())->isNull();
    default:
        return false;
    }
}

int Vincular(sqlite3_stmt* comando, int i, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(comando, i);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(comando, i, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(comando, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(comando, i, v.toLongLong());
    case QMetaType::QByteArray: {
        const auto* b = static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(comando, i, b->constData(), static_cast<int>(b->size()), SQLITE_TRANSIENT);
    }
    default: {
        const auto* t = static_cast<const QString*>(v.constData());
        return sqlite3_bind_text16(comando, i, t->utf16(), static_cast<int>(t->size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}

// True when the UTF-8 text is a date as LerData reads it: yyyy-MM-dd, alone
// or followed by a blank or "T" and anything. Its first character is a
// digit, so LerData's trimming could only take characters after the date,
// which changes nothing it accepts. Every other text is left to LerData.
bool DataISO(const unsigned char* t, int n, QDate& data)
{
    if (!t || n < 10 || t[4] != '-' || t[7] != '-' || (n > 10 && t[10] != ' ' && t[10] != 'T'))
        return false;
    const auto digito = [t](int i) { return static_cast<unsigned>(t[i]) - '0'; };
    unsigned maior = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        maior = std::max(maior, digito(i));
    if (maior > 9)
        return false;
    const int v[3] = {static_cast<int>(digito(0) * 1000 + digito(1) * 100 + digito(2) * 10 + digito(3)),
                      static_cast<int>(digito(5) * 10 + digito(6)), static_cast<int>(digito(8) * 10 + digito(9))};
    data = QDate(v[0], v[1], v[2]);
    return data.isValid();
}

} // namespace

struct TLeitorLinhas::Estado {
    // The generic way.
    std::optional<QSqlQuery> consulta;
    // The direct way.
    sqlite3* banco = nullptr;
    // The SQLite connection of either way (the names of a column).
    sqlite3* metadados = nullptr;
    sqlite3_stmt* comando = nullptr;
    int colunas = 0;
    bool naLinha = false;
    bool fim = false;
    QString sql;

    ~Estado()
    {
        if (comando)
            sqlite3_finalize(comando);
    }

    // The type of a column of the current row; SQLITE_NULL off a row.
    int Tipo(int coluna) const
    {
        return naLinha && coluna >= 0 && coluna < colunas ? sqlite3_column_type(comando, coluna) : SQLITE_NULL;
    }
    bool Valida(int coluna) const { return naLinha && coluna >= 0 && coluna < colunas; }

    // A text or blob column of the direct way longer than any number or
    // date: its first bytes, as the messages show it. Invalid otherwise.
    QVariant InicioDeValorLongo(int coluna) const
    {
        const int tipo = Tipo(coluna);
        if (tipo != SQLITE_TEXT && tipo != SQLITE_BLOB)
            return QVariant();
        const char* dados = tipo == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_column_text(comando, coluna))
                                                : static_cast<const char*>(sqlite3_column_blob(comando, coluna));
        const qsizetype bytes = sqlite3_column_bytes(comando, coluna);
        if (bytes <= kMaximoBytesConvertidos)
            return QVariant();
        return QByteArray(dados, std::min(bytes, kBytesMostrados));
    }

    // The table and the name of a column, as SQLite tells them (on either
    // way), else as the driver's record does; a column that is no table's
    // (an expression) is credited to the first table of the statement.
    std::pair<QString, QString> Origem(int coluna) const
    {
        QString tabela, nome;
        sqlite3_stmt* st = comando;
        sqlite3_stmt* proprio = nullptr;
        if (!st && metadados) {
            const QByteArray texto = sql.toUtf8();
            if (sqlite3_prepare_v2(metadados, texto.constData(), static_cast<int>(texto.size()), &proprio, nullptr)
                == SQLITE_OK)
                st = proprio;
        }
        if (st && coluna >= 0 && coluna < sqlite3_column_count(st)) {
            tabela = QString::fromUtf8(sqlite3_column_table_name(st, coluna));
            nome = QString::fromUtf8(sqlite3_column_name(st, coluna));
        } else if (!st && consulta) {
            const QSqlRecord registro = consulta->record();
            tabela = registro.field(coluna).tableName();
            nome = registro.fieldName(coluna);
        }
        sqlite3_finalize(proprio);
        if (tabela.isEmpty()) {
            static const QRegularExpression primeira(QStringLiteral("\\bFROM\\s+[\"`\\[]?(\\w+)"),
                                                     QRegularExpression::CaseInsensitiveOption);
            tabela = primeira.match(sql).captured(1);
        }
        return {tabela, nome};
    }

    // A value of the column that cannot be read, as the database error
    // naming its table and column.
    [[noreturn]] void Recusar(int coluna, const Exception& erro) const
    {
        const auto [tabela, nome] = Origem(coluna);
        throw EDatabaseError(QStringLiteral("Erro no banco de dados: tabela \"%1\", coluna \"%2\": %3")
                                 .arg(Recortado(tabela), Recortado(nome), erro.Mensagem()));
    }
};

namespace {

// The text encoding of the main database ("UTF-8", "UTF-16le"...).
QByteArray Codificacao(sqlite3* banco)
{
    sqlite3_stmt* st = nullptr;
    QByteArray texto;
    if (sqlite3_prepare_v2(banco, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        texto = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return texto;
}

} // namespace

TLeitorLinhas::TLeitorLinhas(const TBancoDeDados& banco, const QString& sql, const QVariantList& valores)
    : d(std::make_unique<Estado>())
{
    d->sql = sql;
    const QSqlDatabase db = banco.Banco();
    sqlite3* conexao = nullptr;
    if (banco.EhSQLite())
        d->metadados = ConexaoSQLite(db);
    if (banco.EhSQLite() && !banco.LeituraGenerica()
        && std::all_of(valores.begin(), valores.end(), VinculoDireto))
        conexao = d->metadados;
    // The dates are read from UTF-8 text; a database of another encoding
    // (a file made elsewhere) is read as Qt reads it.
    if (conexao && Codificacao(conexao) != "UTF-8")
        conexao = nullptr;

    if (conexao) {
        const QByteArray texto = sql.toUtf8();
        const char* resto = nullptr;
        if (sqlite3_prepare_v2(conexao, texto.constData(), static_cast<int>(texto.size()), &d->comando, &resto)
            != SQLITE_OK)
            FalhaSQLite(conexao, "Unable to execute statement", sql);
        // Qt refuses several statements at once and counts the bound values
        // its own way: anything but one statement with one value for each
        // placeholder is left to it.
        const bool umComando = !resto || QString::fromUtf8(resto).trimmed().isEmpty();
        if (!d->comando || !umComando || sqlite3_bind_parameter_count(d->comando) != valores.size()) {
            sqlite3_finalize(d->comando);
            d->comando = nullptr;
        } else {
            for (int i = 0; i < valores.size(); ++i)
                if (Vincular(d->comando, i + 1, valores[i]) != SQLITE_OK)
                    FalhaSQLite(conexao, "Unable to bind parameters", sql);
            d->banco = conexao;
            d->colunas = sqlite3_column_count(d->comando);
            return;
        }
    }
    d->consulta.emplace(banco.Executar(sql, valores));
}

TLeitorLinhas::~TLeitorLinhas() = default;

bool TLeitorLinhas::Direto() const
{
    return d->comando != nullptr;
}

int TLeitorLinhas::Colunas() const
{
    return d->comando ? d->colunas : d->consulta->record().count();
}

QString TLeitorLinhas::NomeColuna(int coluna) const
{
    if (!d->comando)
        return d->consulta->record().fieldName(coluna);
    if (coluna < 0 || coluna >= d->colunas)
        return QString();
    // Qt's driver drops the double quotes of a name.
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(d->comando, coluna)))
        .remove(QLatin1Char('"'));
}

bool TLeitorLinhas::Proxima()
{
    if (!d->comando) {
        if (d->consulta->next())
            return true;
        // A row that cannot be read ends next() as the last row does: only
        // the error tells them apart.
        if (d->consulta->lastError().isValid())
            FalhaNaConsulta(*d->consulta, d->sql);
        return false;
    }
    if (d->fim)
        return false;
    const int r = sqlite3_step(d->comando);
    if (r == SQLITE_ROW) {
        d->naLinha = true;
        return true;
    }
    d->naLinha = false;
    d->fim = true;
    if (r != SQLITE_DONE)
        FalhaSQLite(d->banco, "Unable to fetch row", d->sql);
    return false;
}

QVariant TLeitorLinhas::Valor(int coluna) const
{
    if (!d->comando)
        return d->consulta->value(coluna);
    if (!d->Valida(coluna))
        return QVariant();
    sqlite3_stmt* st = d->comando;
    switch (sqlite3_column_type(st, coluna)) {
    case SQLITE_BLOB: {
        const char* dados = static_cast<const char*>(sqlite3_column_blob(st, coluna));
        return QByteArray(dados, sqlite3_column_bytes(st, coluna));
    }
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, coluna)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, coluna));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto* texto = static_cast<const QChar*>(sqlite3_column_text16(st, coluna));
        return QString(texto, sqlite3_column_bytes16(st, coluna) / static_cast<int>(sizeof(QChar)));
    }
    }
}

bool TLeitorLinhas::Igual(int coluna, const QVariant& valor) const
{
    if (d->comando && d->Tipo(coluna) == SQLITE_INTEGER && valor.typeId() == QMetaType::LongLong)
        return sqlite3_column_int64(d->comando, coluna) == *static_cast<const qlonglong*>(valor.constData());
    return Valor(coluna) == valor;
}

bool TLeitorLinhas::NuloOuVazio(int coluna) const
{
    if (d->comando) {
        switch (d->Tipo(coluna)) {
        case SQLITE_NULL:
            return true;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
        case SQLITE_BLOB:
            return false;
        default:
            break;
        }
    }
    return ::NuloOuVazio(Valor(coluna));
}

// Each typed reader refuses what it cannot read with the database error
// naming the column's table: a value that is not finite, a text or blob too
// long to be a number or date (never converted), anything the Ler*
// function refuses.

double TLeitorLinhas::Real(int coluna) const
{
    try {
        if (d->comando) {
            switch (d->Tipo(coluna)) {
            case SQLITE_NULL:
                return 0.0;
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(d->comando, coluna);
                if (!std::isfinite(v))
                    NaoFinito(v);
                return v;
            }
            case SQLITE_INTEGER:
                return static_cast<double>(sqlite3_column_int64(d->comando, coluna));
            default:
                if (const QVariant inicio = d->InicioDeValorLongo(coluna); inicio.isValid())
                    RealInvalido(inicio);
                break;
            }
        }
        return LerReal(Valor(coluna));
    } catch (const EConvertError& e) {
        d->Recusar(coluna, e);
    }
}

qint64 TLeitorLinhas::Inteiro(int coluna) const
{
    try {
        if (d->comando) {
            switch (d->Tipo(coluna)) {
            case SQLITE_NULL:
                return 0;
            case SQLITE_INTEGER:
                return sqlite3_column_int64(d->comando, coluna);
            default:
                if (const QVariant inicio = d->InicioDeValorLongo(coluna); inicio.isValid())
                    InteiroInvalido(inicio);
                break;
            }
        }
        return LerInteiro(Valor(coluna));
    } catch (const EConvertError& e) {
        d->Recusar(coluna, e);
    }
}

QDate TLeitorLinhas::Data(int coluna) const
{
    try {
        if (d->comando) {
            switch (d->Tipo(coluna)) {
            case SQLITE_NULL:
                return QDate();
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                if (const QVariant inicio = d->InicioDeValorLongo(coluna); inicio.isValid())
                    DataInvalida(inicio);
                if (d->Tipo(coluna) != SQLITE_TEXT)
                    break;
                const unsigned char* texto = sqlite3_column_text(d->comando, coluna);
                QDate data;
                if (DataISO(texto, sqlite3_column_bytes(d->comando, coluna), data))
                    return data;
                break;
            }
            default:
                break;
            }
        }
        return LerData(Valor(coluna));
    } catch (const EConvertError& e) {
        d->Recusar(coluna, e);
    }
}

TDateTime TLeitorLinhas::DataSerial(int coluna) const
{
    const QDate data = Data(coluna);
    return data.isValid() ? static_cast<double>(data.toJulianDay() - kJulianoDaOrigem) : 0.0;
}

QString TLeitorLinhas::Texto(int coluna) const
{
    try {
        return LerTexto(Valor(coluna));
    } catch (const EConvertError& e) {
        d->Recusar(coluna, e);
    }
}
