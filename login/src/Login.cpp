/*
 * Checks users against password values stored in a database table through Qt SQL and libsodium's
 * Argon2 string functions, and still accepts the former reversible encoding implemented here.
 * Logar selects the rows for a login and runs Confere on each one. It always spends at least one
 * hash check, using a dummy hash when it must, and it replaces a matching former value with a
 * hash. TrocarSenha re-reads the row by the key that Logar stored, writes a new hash with an
 * update guarded by the old value (inside a transaction when one is available), and then calls
 * Logar again. The dialog methods loop until a success or a cancel.
 */
#include "gandrel/Login.h"

#include "gandrel/FrmLogin.h"
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <sodium.h>

// ---------------------------------------------------------------------------
// The former encoding

namespace {
constexpr int MULTIPLICADOR_CABECALHO = 3;
constexpr int SOMA_CABECALHO = 37;
constexpr int TAMANHO_MINIMO = 20;
constexpr int MULTIPLICADOR_ENCHIMENTO = 7;
constexpr int SOMA_ENCHIMENTO = 11;
constexpr int MODULO_ENCHIMENTO = 250;
// Stands in for any zero character, so an encoded text never contains a zero.
constexpr char16_t MARCA_ZERO = 0xFF;
}  // namespace

QString Codifica(const QString& texto)
{
    const int n = int(texto.size());
    // Example: a 3-character text gives (9+37)%256 = 46. A 73-character text gives 256%256 = 0,
    // which is replaced by MARCA_ZERO.
    char16_t cabecalho = char16_t((MULTIPLICADOR_CABECALHO * int64_t(n) + SOMA_CABECALHO) % 256);
    if (cabecalho == 0)
        cabecalho = MARCA_ZERO;
    QString r = QChar(cabecalho) + texto;
    // Padding continues until the text is 20 characters long, and each padding value lies between
    // 1 and 250, so it is never zero. Example: at size 4 the next padding character is
    // (28+11)%250+1 = 40.
    while (r.size() < TAMANHO_MINIMO)
        r += QChar(char16_t((MULTIPLICADOR_ENCHIMENTO * r.size() + SOMA_ENCHIMENTO) % MODULO_ENCHIMENTO + 1));
    const int total = int(r.size());
    // Each of the first n positions is XORed in place with a later character. For "abc" (total
    // 20), chave takes the values 4, 5 and 6, so r[0], r[1] and r[2] are XORed with r[3], r[4] and
    // r[5].
    for (int i = 1; i <= n; ++i) {
        const int chave = n + (i % (total - n));
        char16_t c = char16_t(r[i - 1].unicode() ^ r[chave - 1].unicode());
        if (c == 0)
            c = MARCA_ZERO;
        r[i - 1] = QChar(c);
    }
    return r;
}

QString Decodifica(const QString& texto)
{
    const int total = int(texto.size());
    // A text of two characters or fewer gives an empty result.
    if (total <= 2)
        return QString();
    // Reverses the header formula: a value of 3k+37 gives m = k+1.
    const int m = ((int(texto[total - 1].unicode()) ^ int(texto[0].unicode())) - SOMA_CABECALHO) /
                      MULTIPLICADOR_CABECALHO +
                  1;
    // A text that no encoding produced: nothing to read.
    if (m < 2 || m > total - 1)
        return QString();
    // d is the number of characters after the first m.
    const int d = total - m;
    QString r;
    for (int i = 2; i <= m; ++i)
        r += QChar(char16_t(texto[total - ((i - 1) % d) - 1].unicode() ^ texto[i - 1].unicode()));
    return r;
}

// ---------------------------------------------------------------------------
// Hashes

namespace {
void IniciarSodium()
{
    // The static local runs sodium_init once per process. A failed initialisation is remembered,
    // so every later call raises.
    static const int estado = sodium_init();
    if (estado < 0)
        throw Exception(QStringLiteral("Não foi possível iniciar a biblioteca de senhas."));
}

// Limits of a stored hash a login accepts to check: at most this many times
// the work, memory and lanes of a fresh hash. Beyond them one tampered row
// would make every attempt spend seconds and gigabytes.
constexpr qint64 FATOR_MAXIMO = 4;
// libsodium's interactive limits are 64 MiB, 2 passes and 1 lane, so the caps are 262144 KiB, 8
// passes and 4 lanes. m=262145, t=9 or p=5 is refused.
constexpr qint64 MEMORIA_MAXIMA_KIB = FATOR_MAXIMO * qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024);
constexpr qint64 PASSADAS_MAXIMAS = FATOR_MAXIMO * qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE);
constexpr qint64 PARALELISMO_MAXIMO = FATOR_MAXIMO;

// A hash of a random text nobody knows, with the interactive limits. A login
// whose name has no row to check (or only rows of the former encoding) checks
// the password against it, so it costs what a wrong password costs and the
// answer time does not tell which names exist.
const char* const HASH_FICTICIO =
    "$argon2id$v=19$m=65536,t=2,p=1$jxPIUkLSQ7lYB3mC6qdH+g$4rgih7HlgNRg2f1QjBSEp+Iv+muRoZcns0ivMRBn6o0";

bool ParametrosAceitaveis(const QString& hash)
{
    // Limiting each number to 10 digits keeps toLongLong in range. A hash without this segment is
    // refused.
    static const QRegularExpression re(QStringLiteral("\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,10})\\$"));
    const QRegularExpressionMatch m = re.match(hash);
    if (!m.hasMatch())
        return false;
    return m.captured(1).toLongLong() <= MEMORIA_MAXIMA_KIB && m.captured(2).toLongLong() <= PASSADAS_MAXIMAS &&
           m.captured(3).toLongLong() <= PARALELISMO_MAXIMO;
}

// Whether the hash can be checked at all (a hash within the limits).
bool HashVerificavel(const QString& hash)
{
    // Requiring the length to stay below crypto_pwhash_STRBYTES keeps the value within what the
    // library's string form allows.
    return TLogin::EhHash(hash) && hash.size() < int(crypto_pwhash_STRBYTES) && ParametrosAceitaveis(hash);
}

bool VerificarBytes(const QByteArray& hash, const QByteArray& senha)
{
    IniciarSodium();
    // A QByteArray's data ends with a zero byte, which the string form of the hash needs. A result
    // of 0 means the password matches.
    return crypto_pwhash_str_verify(hash.constData(), senha.constData(), quint64(senha.size())) == 0;
}

// A password that is not valid UTF-16 (a lone surrogate) would reach the hash
// as the same bytes as other passwords: it is refused.
bool SenhaAceitavel(const QString& senha)
{
    return QStringView(senha).isValidUtf16();
}

EDatabaseError ErroBanco(const QSqlQuery& q)
{
    return EDatabaseError(q.lastError().text());
}
}  // namespace

QString TLogin::GerarHash(const QString& senha)
{
    IniciarSodium();
    const QByteArray bytes = senha.toUtf8();
    char saida[crypto_pwhash_STRBYTES];
    // A nonzero result from the library becomes an Exception.
    if (crypto_pwhash_str(saida, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Exception(QStringLiteral("Memória insuficiente para proteger a senha."));
    // The library's string output is ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(saida);
}

bool TLogin::EhHash(const QString& valor)
{
    return valor.startsWith(QLatin1String("$argon2id$")) || valor.startsWith(QLatin1String("$argon2i$"));
}

bool TLogin::VerificarHash(const QString& hash, const QString& senha)
{
    // Both refusals happen before any hash is computed, so a refused value costs nothing here.
    if (!HashVerificavel(hash) || !SenhaAceitavel(senha))
        return false;
    return VerificarBytes(hash.toLatin1(), senha.toUtf8());
}

// ---------------------------------------------------------------------------
// TLogin

TLogin::TLogin(QObject* parent)
    : QObject(parent)
{
}

QString TLogin::Criptografar(const QString& texto)
{
    if (OnCriptografar) {
        // The host's callback receives a copy of the text and changes it in place.
        QString valor = texto;
        OnCriptografar(this, valor);
        return valor;
    }
    return Codifica(texto);
}

QString TLogin::Descriptografar(const QString& texto)
{
    if (OnDescriptografar) {
        QString valor = texto;
        OnDescriptografar(this, valor);
        return valor;
    }
    return Decodifica(texto);
}

void TLogin::VerificarNomes() const
{
    // The pattern is anchored, so the whole name must match. This matters because the names are
    // spliced into the SQL text rather than bound as parameters.
    static const QRegularExpression identificador(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    for (const QString* nome : {&TableName, &LoginField, &SenhaField, &GrupoField, &ChaveField})
        if (!identificador.match(*nome).hasMatch())
            throw EDatabaseError(QStringLiteral("Nome de tabela ou campo inválido: \"%1\".").arg(*nome));
}

// The former encoding of the password is computed at most once per call of Logar or TrocarSenha
// and reused for every row. hashCalculado stays false when a hash is refused without being
// computed, which lets Logar fall back to the dummy hash.
bool TLogin::Confere(const QString& armazenado, const QString& senha, QString& legado, bool& legadoCalculado,
                     bool& hashCalculado)
{
    if (EhHash(armazenado)) {
        if (!HashVerificavel(armazenado))
            return false;
        hashCalculado = true;
        return VerificarBytes(armazenado.toLatin1(), senha.toUtf8());
    }
    if (!legadoCalculado) {
        legado = Criptografar(senha);
        legadoCalculado = true;
    }
    return armazenado == legado;
}

bool TLogin::Logar(const QString& login, const QString& senha)
{
    VerificarNomes();
    QSqlQuery q(DataBase);
    // The column order sets the value indices used below: group is 0, key is 1, password is 2.
    if (!q.prepare(QStringLiteral("Select %1, %2, %3 From %4 Where %5 = :Login")
                       .arg(GrupoField, ChaveField, SenhaField, TableName, LoginField)))
        throw ErroBanco(q);
    q.bindValue(QStringLiteral(":Login"), login);
    if (!q.exec())
        throw ErroBanco(q);

    // An invalid password matches no row, but the rows are still read and the dummy hash still
    // runs.
    const bool aceitavel = SenhaAceitavel(senha);
    int iguais = 0;
    QString grupo, armazenado;
    QVariant chave;
    QString legado;
    bool legadoCalculado = false;
    bool hashCalculado = false;
    // Every row is checked, and the loop never stops at the first match. Two rows with the same
    // login and password therefore make the login fail.
    while (q.next()) {
        const QString valor = q.value(2).toString();
        if (aceitavel && Confere(valor, senha, legado, legadoCalculado, hashCalculado)) {
            ++iguais;
            grupo = q.value(0).toString();
            chave = q.value(1);
            armazenado = valor;
        }
    }
    // Releases the result set before the update runs on the same connection.
    q.finish();
    // Every answer costs one hash at least, whether the name exists or not.
    if (!hashCalculado)
        VerificarBytes(QByteArray(HASH_FICTICIO), senha.toUtf8());
    // With zero matches or more than one, the logged-in state is left unchanged.
    if (iguais != 1)
        return false;

    QString aviso;
    if (!EhHash(armazenado)) {
        // A value of the former encoding is replaced by a hash, unless the
        // row changed meanwhile. A database that refuses the change (read
        // only, say) still lets the user in, with a warning.
        try {
            QSqlQuery u(DataBase);
            // The condition on the old value keeps a row that changed since it was read from being
            // overwritten. An update that touches no row raises nothing.
            if (!u.prepare(QStringLiteral("update %1 set %2 = :novo where %3 = :chave and %2 = :antigo")
                               .arg(TableName, SenhaField, ChaveField)))
                throw ErroBanco(u);
            // GerarHash can raise an Exception too, and the catch below turns that into the
            // warning.
            u.bindValue(QStringLiteral(":novo"), GerarHash(senha));
            u.bindValue(QStringLiteral(":chave"), chave);
            u.bindValue(QStringLiteral(":antigo"), armazenado);
            if (!u.exec())
                throw ErroBanco(u);
        } catch (const Exception& e) {
            aviso = QStringLiteral("A senha de \"%1\" não pôde ser atualizada para o formato seguro: %2")
                        .arg(login, e.Mensagem());
        }
    }

    // The state changes only on success. The warning is empty when the stored value was already a
    // hash or was replaced.
    FLogado = true;
    FLogin = login;
    FGrupo = grupo;
    FChave = chave.toString();
    // The key is kept as the database returned it, so TrocarSenha binds the same value.
    FValorChave = chave;
    FAviso = aviso;
    return true;
}

bool TLogin::TrocarSenha(const QString& atual, const QString& nova)
{
    VerificarNomes();
    if (!FLogado)
        return false;

    QSqlQuery q(DataBase);
    if (!q.prepare(QStringLiteral("Select %1 From %2 Where %3 = :chave").arg(SenhaField, TableName, ChaveField)))
        throw ErroBanco(q);
    // The row is found again by its key, not by the login name.
    q.bindValue(QStringLiteral(":chave"), FValorChave);
    if (!q.exec())
        throw ErroBanco(q);
    int linhas = 0;
    QString armazenado;
    while (q.next()) {
        ++linhas;
        armazenado = q.value(0).toString();
    }
    q.finish();
    QString legado;
    bool legadoCalculado = false, hashCalculado = false;
    // The change requires exactly one row, two valid passwords, and a current password that
    // matches either the hash or the former encoding.
    if (linhas != 1 || !SenhaAceitavel(atual) || !SenhaAceitavel(nova) ||
        !Confere(armazenado, atual, legado, legadoCalculado, hashCalculado))
        return false;

    // The hash is computed before the transaction starts, so the costly work does not hold the
    // transaction open.
    const QString hash = GerarHash(nova);
    // If the driver gives no transaction, the update runs on its own, and the rollbacks and commit
    // are skipped.
    const bool transacao = DataBase.transaction();
    QSqlQuery u(DataBase);
    const bool ok = u.prepare(QStringLiteral("update %1 set %2 = :novo where %3 = :chave and %2 = :antigo")
                                  .arg(TableName, SenhaField, ChaveField));
    if (ok) {
        u.bindValue(QStringLiteral(":novo"), hash);
        u.bindValue(QStringLiteral(":chave"), FValorChave);
        u.bindValue(QStringLiteral(":antigo"), armazenado);
    }
    if (!ok || !u.exec()) {
        // The update's error is read before the rollback, so the message reports the update and
        // not the rollback.
        const EDatabaseError erro = ErroBanco(u);
        if (transacao)
            DataBase.rollback();
        throw erro;
    }
    // Zero rows means the password changed after it was read. Nothing is stored and the call
    // returns false.
    if (u.numRowsAffected() != 1) {
        if (transacao)
            DataBase.rollback();
        return false;
    }
    if (transacao && !DataBase.commit()) {
        const EDatabaseError erro(DataBase.lastError().text());
        DataBase.rollback();
        throw erro;
    }
    // Logging in again with the new password refreshes the user's state and checks the value just
    // stored.
    return Logar(FLogin, nova);
}

void TLogin::Sair()
{
    FLogado = false;
    FAviso.clear();
    FLogin.clear();
    FGrupo.clear();
    FChave.clear();
    FValorChave = QVariant();
}

bool TLogin::TelaDeLogin()
{
    // A single dialog is reused across attempts, so the typed login survives a failure.
    auto f = std::make_unique<TFrmLogin>();
    while (f->exec() == QDialog::Accepted) {
        if (Logar(f->ObterLogin(), f->ObterSenha())) {
            if (!FAviso.isEmpty())
                MessageDlg(FAviso, mtWarning, {mbOK}, 0);
            return true;
        }
        // The password is selected and focused so the user can type it again right after the error
        // message.
        f->EdtSenha->selectAll();
        f->EdtSenha->setFocus();
        MessageDlg(QStringLiteral("Login e Senha Incompatíveis!"), mtError, {mbOK}, 0);
    }
    return false;
}

bool TLogin::TelaDeTrocaDeSenha()
{
    auto f = std::make_unique<TFrmTrocarSenha>();
    while (f->exec() == QDialog::Accepted) {
        // A wrong current password and a row that changed meanwhile both return false, so both
        // show the same message.
        if (TrocarSenha(f->ObterSenha(), f->ObterSenhaNova()))
            return true;
        MessageDlg(QStringLiteral("Senha incorreta!"), mtWarning, {mbOK}, 0);
    }
    return false;
}
