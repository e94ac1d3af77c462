/*
 * Writes a one-sheet .xlsx workbook through libxlsxwriter, and sorts typed cell text so that
 * numbers, dates and times become numeric cells with a matching number format. The constructor
 * checks the target path and creates the workbook in a private temporary folder. Texto, Numero and
 * Celula write 1-based cells into it and reuse cached formats. Concluir closes the workbook and
 * only then copies the finished file over the target. Every failure is thrown as EInOutError
 * naming the target, and any write after Concluir throws.
 */
#include "merrowin/GravadorPlanilha.h"

#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QPair>
#include <QTemporaryDir>

#include <xlsxwriter.h>

// Gives spreadsheet column letters for a 1-based index, clamped to A..IV. Past 26, the first
// letter counts whole blocks of 26: n = 28 gives (27/26, 27%26) = (1, 1), which is "AB", and n =
// 256 gives (9, 21), which is "IV".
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

TCelulaGrade ClassificarTextoCelula(const QString& texto)
{
    TCelulaGrade r;
    static const QRegularExpression numero(QStringLiteral("^-?(0|[1-9][0-9]*)(?:[.,]([0-9]+))?$"));
    static const QRegularExpression data(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    static const QRegularExpression mesAno(QStringLiteral("^([0-9]{1,2})/([0-9]{4})$"));
    static const QRegularExpression hora(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
    // Thousands grouped and a decimal mark, as FloatToStrF's number format
    // writes them ("1.234,5", "-12,345.25"): both marks, the last one decimal.
    static const QRegularExpression agrupado(
        QStringLiteral("^(-?)([1-9][0-9]{0,2})((?:([.,])[0-9]{3})(?:\\4[0-9]{3})*)([.,])([0-9]+)$"));
    // Applies only when the group mark differs from the decimal mark. "1.234,5" gives the integer
    // "1234", digits "12345", value 1234.5 and format "#,##0.0". "1,234,567" has both marks equal,
    // so it falls through, fails the plain pattern and stays text.
    if (const auto m = agrupado.match(texto); m.hasMatch() && m.captured(4) != m.captured(5)) {
        QString inteiro = m.captured(2) + m.captured(3);
        inteiro.remove(m.captured(4).at(0));
        const QString digitos = inteiro + m.captured(6);
        // The 15-digit cap counts integer and fraction digits together.
        if (digitos.size() > 15)
            return r;
        bool ok = false;
        const double v = (m.captured(1) + inteiro + QLatin1Char('.') + m.captured(6)).toDouble(&ok);
        if (!ok)
            return r;
        r.Tipo = TCelulaGrade::Numero;
        r.Valor = v;
        r.Formato = QStringLiteral("#,##0.") + QString(m.captured(6).size(), QLatin1Char('0'));
        return r;
    }
    // "1,234", with a single mark, reaches this pattern and reads as 1.234 with format "0.000".
    // Leading zeros are dropped before counting, so "-0,50" counts 2 digits and gives -0.5 with
    // format "0.00".
    if (const auto m = numero.match(texto); m.hasMatch()) {
        QString digitos = m.captured(1) + m.captured(2);
        while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0')))
            digitos.remove(0, 1);
        if (digitos.size() > 15)
            return r;  // more than a double keeps: the text stays as typed
        QString ponto = texto;
        ponto.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = ponto.toDouble(&ok);
        if (!ok)
            return r;
        const qsizetype decimais = m.captured(2).size();
        r.Tipo = TCelulaGrade::Numero;
        r.Valor = v;
        r.Formato = decimais == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimais, QLatin1Char('0'));
        return r;
    }
    // Day and month keep the padding they were typed with: "5/03/2024" gives the format
    // "d/mm/yyyy".
    auto doisDigitos = [](const QString& t) { return t.size() == 2; };
    if (const auto m = data.match(texto); m.hasMatch()) {
        // QDate rejects impossible days such as 31/02, and years before 1900 are refused, so such
        // texts stay text.
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!d.isValid() || d.year() < 1900)
            return r;
        r.Tipo = TCelulaGrade::Data;
        r.Valor = DateToSerial(d);
        r.Formato = QStringLiteral("%1/%2/yyyy")
                        .arg(doisDigitos(m.captured(1)) ? QStringLiteral("dd") : QStringLiteral("d"),
                             doisDigitos(m.captured(2)) ? QStringLiteral("mm") : QStringLiteral("m"));
        return r;
    }
    if (const auto m = mesAno.match(texto); m.hasMatch()) {
        // A month and year becomes the first day of that month.
        const QDate d(m.captured(2).toInt(), m.captured(1).toInt(), 1);
        if (!d.isValid() || d.year() < 1900)
            return r;
        r.Tipo = TCelulaGrade::Data;
        r.Valor = DateToSerial(d);
        r.Formato = doisDigitos(m.captured(1)) ? QStringLiteral("mm/yyyy") : QStringLiteral("m/yyyy");
        return r;
    }
    if (const auto m = hora.match(texto); m.hasMatch()) {
        const int h = m.captured(1).toInt(), min = m.captured(2).toInt();
        if (h > 23 || min > 59)
            return r;
        r.Tipo = TCelulaGrade::Data;
        // A time of day is stored as a fraction of a day: 13:30 gives 810 / 1440 = 0.5625. Hours
        // above 23 or minutes above 59 leave the text as it is.
        r.Valor = (h * 60 + min) / 1440.0;
        r.Formato = QStringLiteral("hh:mm");
        return r;
    }
    return r;
}

namespace {

QString ErroGravacao(const QString& arquivo, const QString& motivo)
{
    return QStringLiteral("Não foi possível exportar o arquivo \"%1\": %2").arg(arquivo, motivo);
}

// A text as the workbook must hold it: the format reads "_x" and four
// hexadecimal digits and "_" as an escaped character, so each such piece
// typed literally has its "_" escaped as "_x005F_" (the writing library
// escapes only the control characters).
QByteArray TextoDoArquivo(const QString& texto)
{
    // The lookahead leaves the "x" and its digits in place, so only the "_" before them is
    // replaced: "a_x0041_" becomes "a_x005F_x0041_". Texts without "_x" skip the regex.
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    if (!texto.contains(QLatin1String("_x")))
        return texto.toUtf8();
    QString t = texto;
    return t.replace(escape, QStringLiteral("_x005F_")).toUtf8();
}

}  // namespace

struct TGravadorPlanilha::TDados {
    QString arquivo;
    QTemporaryDir pasta;
    QString temporario;
    lxw_workbook* livro = nullptr;
    lxw_worksheet* folha = nullptr;
    // A format is created once for each distinct (bold, size) pair and once for each number-format
    // string, then reused. The workbook owns these formats until it is closed.
    QMap<QPair<bool, double>, lxw_format*> formatos;
    QMap<QString, lxw_format*> formatosNumero;

    // Closing is what writes the workbook to the temporary file. The pointer is cleared so that a
    // second call does nothing.
    void Descartar()
    {
        if (livro) {
            workbook_close(livro);
            livro = nullptr;
        }
    }
    // Rows and columns are 1-based here, and each write converts them to the library's 0-based
    // indices.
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
    // The target file stays untouched until Concluir copies the finished workbook over it.
    d->temporario = d->pasta.filePath(QStringLiteral("planilha.xlsx"));

    const QByteArray nome = QFile::encodeName(d->temporario);
    d->livro = workbook_new(nome.constData());
    if (!d->livro)
        throw EInOutError(ErroGravacao(arquivo, QStringLiteral("falha ao criar a planilha")));
    d->folha = workbook_add_worksheet(d->livro, nullptr);
    // The half-made workbook is closed before throwing, because the destructor does not run for a
    // constructor that throws.
    if (!d->folha) {
        d->Descartar();
        throw EInOutError(ErroGravacao(arquivo, QStringLiteral("falha ao criar a planilha")));
    }
}

// This runs before the members are destroyed, so the workbook is closed while its temporary folder
// still exists. A writer that never reaches Concluir leaves the target as it was.
TGravadorPlanilha::~TGravadorPlanilha() { d->Descartar(); }

void TGravadorPlanilha::Texto(int linha, int coluna, const QString& texto, bool negrito, double tamanho)
{
    d->Checar(linha, coluna);
    lxw_format* formato = nullptr;
    // With no bold and a size of zero or less, the cell gets no format and so uses the default
    // font.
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
    const QByteArray utf8 = TextoDoArquivo(texto);
    d->Resultado(worksheet_write_string(d->folha, static_cast<lxw_row_t>(linha - 1),
                                        static_cast<lxw_col_t>(coluna - 1), utf8.constData(), formato));
}

void TGravadorPlanilha::Numero(int linha, int coluna, double valor)
{
    d->Checar(linha, coluna);
    d->Resultado(worksheet_write_number(d->folha, static_cast<lxw_row_t>(linha - 1),
                                        static_cast<lxw_col_t>(coluna - 1), valor, nullptr));
}

void TGravadorPlanilha::Celula(int linha, int coluna, const QString& texto)
{
    const TCelulaGrade c = ClassificarTextoCelula(texto);
    // Text the classifier does not take as a number, date or time is written as plain text, with
    // Texto's default style.
    if (c.Tipo == TCelulaGrade::Texto) {
        Texto(linha, coluna, texto);
        return;
    }
    d->Checar(linha, coluna);
    lxw_format* formato = d->formatosNumero.value(c.Formato, nullptr);
    if (!formato) {
        formato = workbook_add_format(d->livro);
        format_set_num_format(formato, c.Formato.toLatin1().constData());
        d->formatosNumero.insert(c.Formato, formato);
    }
    // Dates as the format's 1900 system stores them, so that they read back as themselves.
    const double valor = c.Tipo == TCelulaGrade::Data ? SerialParaArquivo(c.Valor) : c.Valor;
    d->Resultado(worksheet_write_number(d->folha, static_cast<lxw_row_t>(linha - 1),
                                        static_cast<lxw_col_t>(coluna - 1), valor, formato));
}

void TGravadorPlanilha::Concluir()
{
    // The pointer is cleared before closing, so the destructor does not retry a failed close, and
    // a second Concluir throws "already closed".
    lxw_workbook* livro = d->livro;
    if (!livro)
        throw EInOutError(ErroGravacao(d->arquivo, QStringLiteral("a planilha já foi fechada")));
    d->livro = nullptr;
    const lxw_error erro = workbook_close(livro);
    if (erro != LXW_NO_ERROR)
        throw EInOutError(ErroGravacao(d->arquivo, QString::fromUtf8(lxw_strerror(erro))));
    // Our own temporary file, not one a user names: bounded at 1 GiB only so
    // that no read goes unbounded (a grid's workbook is far smaller).
    GravarArquivo(d->arquivo, LerArquivo(d->temporario, qint64(1) << 30));
}
