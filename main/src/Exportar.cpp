#include "torvelin/Exportar.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTemporaryDir>

#include <xlsxwriter.h>


TExportar* Exportar = nullptr;

QString TExportar::ObterLetrasColuna(int n)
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

// A workbook built in a private temporary folder; Concluir() closes it and
// hands its bytes to the safe file writer, so the target is replaced in one
// step or, on any failure, left as it was.
class TPlanilha {
public:
    explicit TPlanilha(const QString& arquivo) : m_arquivo(arquivo)
    {
        const QFileInfo alvo(arquivo);
        if (alvo.fileName().isEmpty() || !alvo.absoluteDir().exists())
            throw EInOutError(ErroGravacao(arquivo, QStringLiteral("a pasta não existe")));
        if (alvo.isDir())
            throw EInOutError(ErroGravacao(arquivo, QStringLiteral("o nome é de uma pasta")));
        if (!m_pasta.isValid())
            throw EInOutError(ErroGravacao(arquivo, m_pasta.errorString()));
        m_temporario = m_pasta.filePath(QStringLiteral("planilha.xlsx"));

        const QByteArray nome = QFile::encodeName(m_temporario);
        m_livro = workbook_new(nome.constData());
        if (!m_livro)
            throw EInOutError(ErroGravacao(arquivo, QStringLiteral("falha ao criar a planilha")));
        m_folha = workbook_add_worksheet(m_livro, nullptr);
        if (!m_folha) {
            Descartar();
            throw EInOutError(ErroGravacao(arquivo, QStringLiteral("falha ao criar a planilha")));
        }
    }

    ~TPlanilha() { Descartar(); }

    TPlanilha(const TPlanilha&) = delete;
    TPlanilha& operator=(const TPlanilha&) = delete;

    lxw_format* Formato(bool negrito, double tamanho)
    {
        lxw_format* f = workbook_add_format(m_livro);
        if (negrito)
            format_set_bold(f);
        if (tamanho > 0)
            format_set_font_size(f, tamanho);
        return f;
    }

    // Row and column from 1, as on the sheet.
    void Texto(int linha, int coluna, const QString& texto, lxw_format* formato = nullptr)
    {
        Checar(linha, coluna);
        const QByteArray utf8 = texto.toUtf8();
        Resultado(worksheet_write_string(m_folha, static_cast<lxw_row_t>(linha - 1),
                                         static_cast<lxw_col_t>(coluna - 1), utf8.constData(), formato));
    }

    void Numero(int linha, int coluna, double valor)
    {
        Checar(linha, coluna);
        Resultado(worksheet_write_number(m_folha, static_cast<lxw_row_t>(linha - 1),
                                         static_cast<lxw_col_t>(coluna - 1), valor, nullptr));
    }

    // Grid cell (c, r) goes to sheet column c + 1 and row r + primeiraLinha.
    void Grade(const QTableWidget* grade, int primeiraLinha)
    {
        if (!grade)
            return;
        for (int r = 0; r < grade->rowCount(); ++r)
            for (int c = 0; c < grade->columnCount(); ++c) {
                const QTableWidgetItem* item = grade->item(r, c);
                if (item)
                    Texto(r + primeiraLinha, c + 1, item->text());
            }
    }

    void Concluir()
    {
        lxw_workbook* livro = m_livro;
        m_livro = nullptr;
        const lxw_error erro = workbook_close(livro);
        if (erro != LXW_NO_ERROR)
            throw EInOutError(ErroGravacao(m_arquivo, QString::fromUtf8(lxw_strerror(erro))));
        GravarArquivo(m_arquivo, LerArquivo(m_temporario));
    }

private:
    void Checar(int linha, int coluna)
    {
        if (linha < 1 || linha > LXW_ROW_MAX || coluna < 1 || coluna > LXW_COL_MAX)
            throw EInOutError(ErroGravacao(m_arquivo, QStringLiteral("a grade não cabe na planilha")));
    }

    void Resultado(lxw_error erro)
    {
        if (erro != LXW_NO_ERROR)
            throw EInOutError(ErroGravacao(m_arquivo, QString::fromUtf8(lxw_strerror(erro))));
    }

    void Descartar()
    {
        if (m_livro) {
            workbook_close(m_livro);
            m_livro = nullptr;
        }
    }

    QString m_arquivo;
    QTemporaryDir m_pasta;
    QString m_temporario;
    lxw_workbook* m_livro = nullptr;
    lxw_worksheet* m_folha = nullptr;
};

}  // namespace

bool TExportar::ExportarVariaveisClimatologicas(const QString& arquivo, const QString& metodologia,
                                                const QString& estacao, long double latitude,
                                                long double longitude, long double altitude,
                                                const QTableWidget* grade)
{
    Q_UNUSED(estacao);
    TPlanilha p(arquivo);
    p.Texto(1, 1, QStringLiteral("Relatório de Variáveis Climatológicas"), p.Formato(true, 14));
    lxw_format* negrito = p.Formato(true, 0);
    p.Texto(2, 1, QStringLiteral("Localização do Ponto de Interesse"), negrito);
    p.Texto(2, 5, QStringLiteral("Latitude:"));
    p.Numero(2, 6, static_cast<double>(latitude));
    p.Texto(2, 7, QStringLiteral("Longitude:"));
    p.Numero(2, 8, static_cast<double>(longitude));
    p.Texto(2, 9, QStringLiteral("Altitude:"));
    p.Numero(2, 10, static_cast<double>(altitude));
    p.Texto(5, 1, QStringLiteral("Metodologia Adotada"), negrito);
    p.Texto(5, 2, metodologia);
    p.Grade(grade, 6);
    p.Concluir();
    return true;
}

bool TExportar::ExportarGrade(const QString& arquivo, const QString& titulo, const QTableWidget* grade)
{
    TPlanilha p(arquivo);
    for (int c = 1; c <= 4; ++c)
        p.Texto(1, c, titulo);
    p.Grade(grade, 2);
    p.Concluir();
    return true;
}
