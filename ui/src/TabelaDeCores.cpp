/*
 * TListaCores is an ordered list of colour values that calls OnChange after each edit.
 * TTabelaDeCores hooks that callback to notify its observers and keeps a list of labels matched by
 * index. Importar reads a Latin-1 file whose first line is a count followed by that many "colour
 * label" lines, checks them all, then appends them. Exportar writes the same layout with
 * hexadecimal colours after "$" and CR LF line ends.
 */
#include "halvium/TabelaDeCores.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace {

// A colour as written in the file: a decimal integer, or hexadecimal after
// "$". Hexadecimal values up to $FFFFFFFF (system colours) wrap to the signed
// colour value; a decimal one must fit a signed 32-bit integer.
TColor LerCor(const QString& texto)
{
    const int64_t v = StrToInt64(texto);
    // '$', 'x' or 'X' anywhere in the text counts as hexadecimal and raises the upper bound.
    const bool hexadecimal = texto.contains(QLatin1Char('$')) || texto.contains(QLatin1Char('x'))
                             || texto.contains(QLatin1Char('X'));
    const int64_t maximo = hexadecimal ? int64_t(0xFFFFFFFF) : std::numeric_limits<int32_t>::max();
    // "$FFFFFFFF" (4294967295) passes, the same value written in decimal is rejected, and "-1"
    // passes either way.
    if (v < std::numeric_limits<int32_t>::min() || v > maximo)
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    // Going through uint32_t wraps values above the signed 32-bit maximum instead of overflowing.
    return static_cast<TColor>(static_cast<uint32_t>(v));
}

// Splits text into lines ended by CR LF, LF or CR.
QStringList Linhas(const QString& texto)
{
    QStringList r;
    int inicio = 0;
    const int n = texto.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            r << texto.mid(inicio, i - inicio);
            // CR LF counts as one break, so "a\r\nb\n\nc" gives "a", "b", "" and "c".
            if (c == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n'))
                ++i;
            inicio = i + 1;
        }
    }
    // Trailing text without a break is kept, and a final break adds no empty line.
    if (inicio < n)
        r << texto.mid(inicio);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------

void TListaCores::Change()
{
    if (OnChange)
        OnChange();
}

void TListaCores::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

int TListaCores::Add(TColor cor)
{
    m_cores.push_back(cor);
    Change();
    return Count() - 1;
}

void TListaCores::Insert(int indice, TColor cor)
{
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    m_cores.insert(m_cores.begin() + indice, cor);
    Change();
}

void TListaCores::AtribuirCor(int indice, TColor cor)
{
    VerificarIndice(indice);
    m_cores[indice] = cor;
    Change();
}

void TListaCores::Delete(int indice)
{
    VerificarIndice(indice);
    m_cores.erase(m_cores.begin() + indice);
    Change();
}

// Only the first equal colour is removed. The result is its former index, or -1.
int TListaCores::Remove(TColor cor)
{
    const int i = IndexOf(cor);
    if (i >= 0)
        Delete(i);
    return i;
}

TColor TListaCores::Extract(TColor cor)
{
    return Remove(cor) >= 0 ? cor : 0;
}

int TListaCores::IndexOf(TColor cor) const
{
    auto it = std::find(m_cores.begin(), m_cores.end(), cor);
    return it == m_cores.end() ? -1 : static_cast<int>(it - m_cores.begin());
}

TColor TListaCores::First() const
{
    return ObterCor(0);
}

TColor TListaCores::Last() const
{
    return ObterCor(Count() - 1);
}

TColor TListaCores::ObterCor(int indice) const
{
    VerificarIndice(indice);
    return m_cores[indice];
}

// ---------------------------------------------------------------------------

TTabelaDeCores::TTabelaDeCores(QObject* dono) : TSubject(dono)
{
    // Each colour list edit notifies observers, so Importar notifies once per colour added and
    // once more at the end.
    m_cores.OnChange = [this] { AvisarObservers(); };
}

void TTabelaDeCores::AtribuirRotulos(const QStringList& rotulos)
{
    // Observers are notified even when the labels are unchanged.
    if (rotulos != m_rotulos)
        m_rotulos = rotulos;
    AvisarObservers();
}

void TTabelaDeCores::Limpar()
{
    m_cores.Clear();
    m_rotulos.clear();
}

QString TTabelaDeCores::ObterRotulo(int indice) const
{
    // Out-of-range indices give an empty label, so the labels may be shorter than the colours.
    if (indice < 0 || indice >= m_rotulos.size())
        return QString();
    return m_rotulos[indice];
}

void TTabelaDeCores::Importar(const QString& arquivo)
{
    // A missing file leaves the table unchanged but still notifies.
    if (!QFileInfo::exists(arquivo)) {
        AvisarObservers();
        return;
    }
    const QStringList linhas = Linhas(LerArquivoLatin1(arquivo));
    // An empty file reports index 0; too few colour lines report the first missing index.
    if (linhas.isEmpty())
        ErroIndiceLista(0);
    const int n = StrToInt(Aparar(linhas[0]));

    // Read and check every colour line before anything enters the table.
    struct Item {
        TColor cor;
        QString rotulo;
    };
    std::vector<Item> itens;
    for (int i = 1; i <= n; ++i) {
        if (i >= linhas.size())
            ErroIndiceLista(i);
        const QString linha = Aparar(linhas[i]);
        // The first space separates the colour from the label. A line with no space has no label.
        const int espaco = linha.indexOf(QLatin1Char(' '));
        Item item;
        item.cor = LerCor(espaco < 0 ? linha : linha.left(espaco));
        if (espaco >= 0)
            item.rotulo = Aparar(linha.mid(espaco + 1));
        itens.push_back(item);
    }

    // Bring the labels to the length of the colours, then append.
    while (m_rotulos.size() < m_cores.Count())
        m_rotulos.append(QString());
    // Surplus labels from the end are dropped so label i stays with colour i.
    while (m_rotulos.size() > m_cores.Count())
        m_rotulos.removeLast();
    for (const Item& item : itens) {
        m_cores.Add(item.cor);
        QString rotulo = item.rotulo;
        // The default label is the colour's 1-based position, zero-padded to three digits: with 4
        // colours already held, the next one gets "005".
        if (rotulo.isEmpty())
            rotulo = QStringLiteral("%1").arg(m_cores.Count(), 3, 10, QLatin1Char('0'));
        m_rotulos.append(rotulo);
    }
    AvisarObservers();
}

void TTabelaDeCores::Exportar(const QString& arquivo) const
{
    const QString fim = QStringLiteral("\r\n");
    QString texto = QString::number(m_cores.Count()) + fim;
    for (int i = 0; i < m_cores.Count(); ++i) {
        // A label is one line of the file: line breaks inside it become blanks.
        QString rotulo = ObterRotulo(i);
        rotulo.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A colour with an empty label is written as "$hex " followed by a space. Import trims
        // that space, so the colour comes back with its numbered default label.
        texto += QLatin1Char('$') + CorParaHex(m_cores.ObterCor(i)) + QLatin1Char(' ') + rotulo + fim;
    }
    GravarArquivoLatin1(arquivo, texto);
}
