#include "merrowin/GravadorPlanilha.h"

#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>

#include <xlsxwriter.h>

QString ObterLetrasColuna(int n)
{
    if (n < 1)
        return QStringLiteral("A");
    if (n > 256)
        return QStringLiteral("IV");
    if (n <= 26)
        return QString(QChar('A' + n - 1));
    const int primeira = (n - 1) / 26;  // 1 = "A"
    const int segunda = (n - 1) % 26;
    return QString(QChar('A' + primeira - 1)) + QChar('A' + segunda);
}

namespace {

QString ErroGravacao(const QString& arquivo, const QString& motivo)
{
    return QStringLiteral("Não foi possível exportar o arquivo \"%1\": %2").arg(arquivo, motivo);
}

}  // namespace

struct TGravadorPlanilha::TDados {
    QString arquivo;
    QTemporaryDir pasta;
    QString temporario;
    lxw_workbook* livro = nullptr;
    lxw_worksheet* folha = nullptr;
    QMap<QPair<bool, double>, lxw_format*> formatos;

    void Descartar()
    {
        if (livro) {
            workbook_close(livro);
            livro = nullptr;
        }
    }
    void Checar(int linha, int coluna) const
    {
        if (!livro)
            throw EInOutError(ErroGravacao(arquivo, QStringLiteral("a planilha já foi fechada")));
        if (linha < 1 || linha > LXW_ROW_MAX || coluna < 1 || coluna > LXW_COL_MAX)
            throw EInOutError(ErroGravacao(arquivo, QStringLiteral("a grade não cabe na planilha")));
    }
    void Resultado(lxw_error erro) const
    {
        if (erro != LXW_NO_ERROR)
            throw EInOutError(ErroGravacao(arquivo, QString::fromUtf8(lxw_strerror(erro))));
    }
};

TGravadorPlanilha::TGravadorPlanilha(const QString& arquivo) : d(std::make_unique<TDados>())
{
    d->arquivo = arquivo;
    const QFileInfo alvo(arquivo);
    if (alvo.fileName().isEmpty() || !alvo.absoluteDir().exists())
        throw EInOutError(ErroGravacao(arquivo, QStringLiteral("a pasta não existe")));
    if (alvo.isDir())
        throw EInOutError(ErroGravacao(arquivo, QStringLiteral("o nome é de uma pasta")));
    if (!d->pasta.isValid())
        throw EInOutError(ErroGravacao(arquivo, d->pasta.errorString()));
    d->temporario = d->pasta.filePath(QStringLiteral("planilha.xlsx"));

    const QByteArray nome = QFile::encodeName(d->temporario);
    d->livro = workbook_new(nome.constData());
    if (!d->livro)
        throw EInOutError(ErroGravacao(arquivo, QStringLiteral("falha ao criar a planilha")));
    d->folha = workbook_add_worksheet(d->livro, nullptr);
    if (!d->folha) {
        d->Descartar();
        throw EInOutError(ErroGravacao(arquivo, QStringLiteral("falha ao criar a planilha")));
    }
}

TGravadorPlanilha::~TGravadorPlanilha() { d->Descartar(); }

void TGravadorPlanilha::Texto(int linha, int coluna, const QString& texto, bool negrito, double tamanho)
{
    d->Checar(linha, coluna);
    lxw_format* formato = nullptr;
    if (negrito || tamanho > 0) {
        const QPair<bool, double> chave(negrito, tamanho);
        formato = d->formatos.value(chave, nullptr);
        if (!formato) {
            formato = workbook_add_format(d->livro);
            if (negrito)
                format_set_bold(formato);
            if (tamanho > 0)
                format_set_font_size(formato, tamanho);
            d->formatos.insert(chave, formato);
        }
    }
    const QByteArray utf8 = texto.toUtf8();
    d->Resultado(worksheet_write_string(d->folha, static_cast<lxw_row_t>(linha - 1),
                                        static_cast<lxw_col_t>(coluna - 1), utf8.constData(), formato));
}

void TGravadorPlanilha::Numero(int linha, int coluna, double valor)
{
    d->Checar(linha, coluna);
    d->Resultado(worksheet_write_number(d->folha, static_cast<lxw_row_t>(linha - 1),
                                        static_cast<lxw_col_t>(coluna - 1), valor, nullptr));
}

void TGravadorPlanilha::Concluir()
{
    lxw_workbook* livro = d->livro;
    if (!livro)
        throw EInOutError(ErroGravacao(d->arquivo, QStringLiteral("a planilha já foi fechada")));
    d->livro = nullptr;
    const lxw_error erro = workbook_close(livro);
    if (erro != LXW_NO_ERROR)
        throw EInOutError(ErroGravacao(d->arquivo, QString::fromUtf8(lxw_strerror(erro))));
    GravarArquivo(d->arquivo, LerArquivo(d->temporario));
}
