#pragma once
// User login against a user table of a relational database, and the change
// of the logged-in user's password.
//
// Passwords are stored as salted one-way hashes (Argon2id, the text form
// "$argon2id$v=19$m=...,t=...,p=...$salt$hash", at most 128 characters) of
// the password's UTF-8 bytes. A stored value that is not such a hash is a
// value of the former reversible encoding: it is accepted when it equals
// Criptografar(password), and then replaced by a hash.
//
// A login costs one hash check whether the name exists or not; a password
// that is not valid UTF-16 never matches; a stored hash asking for more than
// four times the work, memory or lanes of a fresh one never matches and is
// not computed.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

// Replaces `valor` by its encoded (or decoded) form.
using TCriptografar = std::function<void(QObject* sender, QString& valor)>;

// The former default encoding and decoding, kept to recognise values stored
// by it. Decodifica returns "" for a text that no encoding produced.
QString Codifica(const QString& texto);
QString Decodifica(const QString& texto);

class TLogin : public QObject {
    Q_OBJECT
public:
    explicit TLogin(QObject* parent = nullptr);

    // The user table and its columns. Every name must be an identifier
    // ([A-Za-z_][A-Za-z0-9_]*), else EDatabaseError is raised before any
    // query runs. The password column must hold 128 characters.
    QString TableName;
    QString LoginField;
    QString SenhaField;
    QString GrupoField;
    QString ChaveField;
    // The connection the queries run on (not owned).
    QSqlDatabase DataBase;

    TCriptografar OnCriptografar;
    TCriptografar OnDescriptografar;

    bool Logado() const { return FLogado; }
    QString Login() const { return FLogin; }
    QString Grupo() const { return FGrupo; }
    QString Chave() const { return FChave; }
    // What the last successful login could not do (a value of the former
    // encoding that the database did not let be replaced); empty when none.
    QString Aviso() const { return FAviso; }

    // Success when exactly one row of the login holds this password: the
    // user is logged in (a value of the former encoding is replaced by a
    // hash; when the database refuses that, Aviso says so). A failure
    // changes nothing. Database errors of the query raise EDatabaseError.
    bool Logar(const QString& login, const QString& senha);
    // Needs a logged-in user whose row (by key) holds `atual`; stores a hash
    // of `nova` (guarded by the value read, exactly one row must change) and
    // returns Logar(login, nova). Without a logged-in user nothing changes.
    bool TrocarSenha(const QString& atual, const QString& nova);
    // The dialog loops; the result is whether the login (the change)
    // succeeded. A login with an Aviso shows it.
    bool TelaDeLogin();
    bool TelaDeTrocaDeSenha();
    // Logs out: login, group and key are cleared.
    void Sair();

    // The host's OnCriptografar result, else Codifica.
    virtual QString Criptografar(const QString& texto);
    // The host's OnDescriptografar result, else Decodifica.
    virtual QString Descriptografar(const QString& texto);

    // A fresh salted hash of the password (interactive limits).
    static QString GerarHash(const QString& senha);
    // Whether a stored value is a hash (rather than a former encoded value).
    static bool EhHash(const QString& valor);
    // Whether the password matches the hash. A hash asking for more work or
    // memory than a login may spend does not match.
    static bool VerificarHash(const QString& hash, const QString& senha);

private:
    void VerificarNomes() const;
    // Whether the stored value holds the password; `hashCalculado` is set
    // when a hash was computed for it.
    bool Confere(const QString& armazenado, const QString& senha, QString& legado, bool& legadoCalculado,
                 bool& hashCalculado);

    bool FLogado = false;
    QString FLogin;
    QString FGrupo;
    QString FChave;
    QVariant FValorChave;  // the key as the database gave it
    QString FAviso;
};
