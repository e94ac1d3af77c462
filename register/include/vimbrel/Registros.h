#pragma once
// The register's records: water uses (wells, existing and proposed dams,
// intakes, other uses) and the parties responsible for them. Each class knows
// its table and columns and writes and reads itself with SQL on a connection
// it is handed; it never keeps a connection of its own.
//
// Values always travel as bound parameters, so any text (quotes included) is
// stored as typed. A use and its photo rows are written in one transaction.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TObjeto;
using TListaObjetos = std::vector<std::unique_ptr<TObjeto>>;

class TObjeto {
public:
    explicit TObjeto(const QString& endereco);
    virtual ~TObjeto();

    int Codigo = 0;  // key of the row; 0 = not stored yet
    QString Endereco;

    // A new record of the concrete class from the current row of `q`
    // (fields by position: 0 the key, then the columns of ObterCampos).
    virtual std::unique_ptr<TObjeto> CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const = 0;
    // Column list of the table without the key, as the statements use it.
    virtual QString ObterCampos() const;
    virtual QString ObterCampoOrdem() const = 0;
    // The values of the insert, in the order of ObterCampos.
    virtual QVariantList ObterValores() const;
    // The assignment part of the update ("Endereco=?,...").
    virtual QString ObterAtribuicoes() const;
    virtual QString ObterTabela() const = 0;
    // Insert when Codigo is 0 (the new key is read back into Codigo),
    // update otherwise. True when the statement touched a row.
    virtual bool Gravar(QSqlDatabase& bd);
    // Delete by key; false without executing anything when Codigo is 0.
    virtual bool Excluir(QSqlDatabase& bd);

    // All rows of the record's table, ordered by ObterCampoOrdem.
    TListaObjetos Listar(QSqlDatabase& bd) const;

    // Runs a select and builds one record per row with this prototype.
    TListaObjetos Consultar(const QString& sql, QSqlDatabase& bd,
                            const QVariantList& parametros = {}) const;
    // Executes a statement; true when it touched at least one row. Database
    // errors throw EDatabaseError.
    static bool Executar(const QString& sql, QSqlDatabase& bd, const QVariantList& parametros = {});

protected:
    // Insert or update of the record row alone.
    bool GravarRegistro(QSqlDatabase& bd);
    bool ExcluirRegistro(QSqlDatabase& bd);
};

class TUso : public TObjeto {
public:
    TUso(const QString& identificacao, const QString& descricao, const QString& endereco,
         const QString& latitude, const QString& longitude);

    QString Identificacao;
    QString Descricao;
    long double Latitude = -1;   // decimal degrees; -1 = not informed
    long double Longitude = -1;
    int Responsavel = 0;         // 0 = none
    QStringList Fotos;           // file names without folder

    QString ObterCampos() const override;
    QString ObterCampoOrdem() const override;
    QVariantList ObterValores() const override;
    QString ObterAtribuicoes() const override;
    bool Gravar(QSqlDatabase& bd) override;
    bool Excluir(QSqlDatabase& bd) override;
    // Photo type code of the record kind; the pair (Codigo, type) names the
    // record's rows of the table foto.
    virtual int ObterTipoFoto() const;
    // Refuses values the kind cannot have (a negative depth, flow or
    // volume, a minimum volume above the maximum) with an EConvertError
    // naming the field as the form labels it. Gravar calls it first.
    virtual void Verificar() const;

    void IncluirFoto(const QString& nome);
    QString ObterFoto(int i) const;
    int QuantidadeFotos() const;
    void CarregarFotos(QSqlDatabase& bd);

    // Number text for SQL: shortest general form, always with a point.
    static QString NumeroParaSQL(long double x);
    // "NI" or an empty text is -1; a comma or a point serves as decimal mark.
    // Throws EConvertError for anything else that is not a number.
    static long double TextoParaNumero(const QString& texto);

protected:
    // Fills the fields common to every use from a row, then the photos.
    void LerComum(const QSqlQuery& q, QSqlDatabase& bd);
};

class TPoco : public TUso {
public:
    TPoco(const QString& identificacao, const QString& descricao, const QString& endereco,
          const QString& latitude, const QString& longitude, const QString& profundidade,
          const QString& vazaoBombeamento);
    long double Profundidade = -1;
    long double VazaoBombeamento = -1;

    std::unique_ptr<TObjeto> CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const override;
    QString ObterCampos() const override;
    QVariantList ObterValores() const override;
    QString ObterAtribuicoes() const override;
    QString ObterTabela() const override;
    int ObterTipoFoto() const override;
    void Verificar() const override;
    static TListaObjetos ListarTodos(QSqlDatabase& bd);
};

class TBarragem : public TUso {
public:
    TBarragem(const QString& identificacao, const QString& descricao, const QString& endereco,
              const QString& latitude, const QString& longitude, const QString& altura,
              const QString& largura, const QString& volumeMaximo, const QString& volumeMinimo,
              const QString& cotaCrista);
    long double Altura = -1;
    long double Largura = -1;
    long double VolumeMaximo = -1;
    long double VolumeMinimo = -1;
    long double CotaCrista = -1;

    QString ObterCampos() const override;
    QVariantList ObterValores() const override;
    QString ObterAtribuicoes() const override;
    void Verificar() const override;

protected:
    template <class T>
    std::unique_ptr<TObjeto> CriarBarragem(const QSqlQuery& q, QSqlDatabase& bd) const;
};

class TBarragemExistente : public TBarragem {
public:
    using TBarragem::TBarragem;
    std::unique_ptr<TObjeto> CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const override;
    QString ObterTabela() const override;
    int ObterTipoFoto() const override;
    static TListaObjetos ListarTodos(QSqlDatabase& bd);
};

class TBarragemProposta : public TBarragem {
public:
    using TBarragem::TBarragem;
    std::unique_ptr<TObjeto> CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const override;
    QString ObterTabela() const override;
    int ObterTipoFoto() const override;
    static TListaObjetos ListarTodos(QSqlDatabase& bd);
};

class TCaptacao : public TUso {
public:
    TCaptacao(const QString& identificacao, const QString& descricao, const QString& endereco,
              const QString& latitude, const QString& longitude, const QString& vazao);
    long double Vazao = -1;

    std::unique_ptr<TObjeto> CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const override;
    QString ObterCampos() const override;
    QVariantList ObterValores() const override;
    QString ObterAtribuicoes() const override;
    QString ObterTabela() const override;
    int ObterTipoFoto() const override;
    void Verificar() const override;
    static TListaObjetos ListarTodos(QSqlDatabase& bd);
};

class TOutros : public TUso {
public:
    using TUso::TUso;
    std::unique_ptr<TObjeto> CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const override;
    QString ObterTabela() const override;
    int ObterTipoFoto() const override;
    static TListaObjetos ListarTodos(QSqlDatabase& bd);
};

class TResponsavel : public TObjeto {
public:
    TResponsavel(const QString& nome, const QString& matricula, const QString& endereco,
                 const QString& telefone, const QString& email);
    QString Nome, Matricula, Telefone, Email;

    std::unique_ptr<TObjeto> CriarDoRegistro(const QSqlQuery& q, QSqlDatabase& bd) const override;
    QString ObterCampos() const override;
    QString ObterCampoOrdem() const override;
    QVariantList ObterValores() const override;
    QString ObterAtribuicoes() const override;
    QString ObterTabela() const override;
    static TListaObjetos ListarTodos(QSqlDatabase& bd);
    // The party of that key, or none when no row has it.
    static std::unique_ptr<TResponsavel> ObterPorCodigo(int codigo, QSqlDatabase& bd);
};

// Photo type codes. Each kind has its own, so records of different tables
// with the same key never share photo rows.
namespace TipoFoto {
constexpr int Generico = 0;
constexpr int Poco = 1;
constexpr int BarragemExistente = 2;
constexpr int BarragemProposta = 3;
constexpr int Outros = 4;
constexpr int Captacao = 5;
}  // namespace TipoFoto
