/*
 * Builds an HTML report of simulated plants and writes it to a file as Latin-1. GerarRelatorioHtml
 * asks for a file name, and GravarRelatorioHtml adds ".html" when needed. MontarRelatorioHtml then
 * wraps each plant's section, written by CUsina::EscreverRelatorio, in one HTML body. A section
 * shows the plant's volumes and flows, then one table row per month, with decimal commas. Any
 * value that is not finite throws EMathError.
 */
#include "ostrel/Relatorio.h"

#include "ostrel/Mensagens.h"
#include "ostrel/Paginas.h"
#include "ostrel/Usina.h"

#include <merrowin/Excecoes.h>
#include <merrowin/Texto.h>

#include <QDir>

#include <algorithm>
#include <charconv>
#include <cmath>

// Writes a number in fixed notation with exactly two decimals and a dot, so 3.14159 gives "3.14".
// Values that are not finite are spelled out instead of being formatted.
QString Formatar2(double valor)
{
    if (!std::isfinite(valor))
        return std::isnan(valor) ? QStringLiteral("nan") : (valor < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    // Fixed notation of the largest double needs 309 integer digits plus a sign, a point and two
    // decimals, so 400 characters always fit.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, 2);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString Formatar52(double valor)
{
    // Pads on the left to at least five characters: 1.5 gives " 1.50". Longer text is kept whole.
    return Formatar2(valor).rightJustified(5, QLatin1Char(' '));
}

namespace {

QString ComVirgula(QString texto)
{
    texto.replace(QLatin1Char('.'), QLatin1Char(','));
    return texto;
}

// The report shows finite numbers only: a value that is not finite stops it.
double Finito(double valor, const QString& usina, const QString& grandeza)
{
    if (!std::isfinite(valor))
        throw EMathError(QStringLiteral("%1: %2 tem um valor não finito, que o relatório não pode mostrar.")
                             .arg(usina, grandeza));
    return valor;
}

}  // namespace

// Appends one plant's section to s. Months are numbered from mesInicio of year anoInicio.
void CUsina::EscreverRelatorio(QString& s, int anoInicio, int mesInicio) const
{
    s += QStringLiteral("<PRE>%1\n\n%2\nTotal de meses de simulação: %3\n")
             .arg(EscaparXMLLatin1(Rio), EscaparXMLLatin1(NomeUsina))
             .arg(MesesDoPeriodo());
    s += QStringLiteral("<table><tr><td  colspan=2>Volume total:</td><td colspan=2>%1</td>")
             .arg(ComVirgula(Formatar2(Finito(VolumeTotal, NomeUsina, QStringLiteral("o volume total")))));
    s += QStringLiteral("<td colspan=2>Volume morto:</td><td>%1</td></tr>").arg(ComVirgula(Formatar2(Finito(VolumeMorto, NomeUsina, QStringLiteral("o volume morto")))));
    s += QStringLiteral("<tr><td colspan=2>Volume útil:</td><td colspan=2>%1</td>")
             .arg(ComVirgula(Formatar2(Finito(VolumeUtil, NomeUsina, QStringLiteral("o volume útil")))));
    s += QStringLiteral("<td colspan=2>Vazao Regularizada:</td><td>%1</td></tr>")
             .arg(ComVirgula(Formatar2(Finito(VazaoRegularizada, NomeUsina, QStringLiteral("a vazão regularizada")))));
    s += QStringLiteral("<tr><td colspan=2>Vazão MLT:</td><td colspan=2>%1</td></tr></table></pre>")
             .arg(ComVirgula(Formatar2(Finito(VazaoMLT, NomeUsina, QStringLiteral("a vazão MLT")))));
    s += QStringLiteral("<table border=\"1\" cellpadding=\"10\">");
    s += QStringLiteral("\n<tr align=\"center\"> <td>MES</td> <td>ANO</td> <td>QAFLU</td> <td>QEVAP</td> "
                        "<td>QDEFL</td> <td>QVERT</td> <td>VOL.ÚTIL</td> <td>NAres</td> </tr>\n");
    // Rows stop at the shortest series, so no series is read past its end.
    const size_t n = std::min({VazoesDisponiveis.size(), VolumeEvaporado.size(), VazaoDefluente.size(),
                               VazaoVertida.size(), Armazenamento.size(), PercentualUtil.size(),
                               NivelMontante.size()});
    int ano = anoInicio;
    for (size_t i = 0; i < n; ++i) {
        // Calendar month of row i, from 1 to 12. With mesInicio 11 and i 3, (11 + 3 - 1) % 12 + 1
        // gives 2, February.
        const int k = int((mesInicio + int(i) - 1) % 12) + 1;
        const QString mes = QStringLiteral("%1/%2").arg(NomeDoMes(k)).arg(ano);
        const auto numero = [&](double v, const char* coluna) {
            return Formatar52(Finito(v, NomeUsina, QStringLiteral("%1 de %2").arg(QLatin1String(coluna), mes)));
        };
        // Rows whose index is listed in MesesDeficit are painted yellow.
        const bool deficit = std::find(MesesDeficit.begin(), MesesDeficit.end(), int(i)) != MesesDeficit.end();
        const QString cor = deficit ? QStringLiteral("YELLOW") : QStringLiteral("WHITE");
        QString util;
        const double armazenado = Armazenamento[i];
        // At or within 0.000001 of the minimum level, VOL.ÚTIL reads 0.0. The percentage is shown
        // only when storage and useful volume share a sign or storage is zero; otherwise " - " is
        // shown.
        if (NivelMontante[i] - NivelMinimo < 0.000001)
            util = QStringLiteral("0.0");
        else if ((armazenado > 0 && VolumeUtil > 0) || (armazenado < 0 && VolumeUtil < 0) || armazenado == 0)
            util = Formatar52(Finito(PercentualUtil[i], NomeUsina, QStringLiteral("VOL.ÚTIL de ") + mes));
        else
            util = QStringLiteral(" - ");
        QString linha = QStringLiteral("<tr bgcolor=%1 align=\"right\">\n<td>%2</td>").arg(cor).arg(k);
        // The year cell spans the rest of its calendar year. A first row in March spans 12 - 2 =
        // 10 rows, and each January spans 12.
        if (i == 0 || k == 1)
            linha += QStringLiteral(" <td rowspan=\"%1\">%2</td> ").arg(12 - (k - 1)).arg(ano);
        linha += QStringLiteral("<td>%1</td> <td>%2</td> <td>%3</td> <td>%4</td> <td>%5</td> <td>%6</td> </tr>\n")
                     .arg(numero(VazoesDisponiveis[i], "QAFLU"),
                          numero(VolumeEvaporado[i] / SegundosMesEvaporacao, "QEVAP"),
                          numero(VazaoDefluente[i], "QDEFL"), numero(VazaoVertida[i], "QVERT"), util,
                          numero(NivelMontante[i], "NAres"));
        // Every dot in the row becomes a comma; the row's tags contain none, so only the numbers
        // change.
        s += ComVirgula(linha);
        // The year advances after December, so the next January's row opens a new year cell.
        if (k == 12)
            ++ano;
    }
    s += QStringLiteral("</table><br>\n");
}

QString MontarRelatorioHtml(const std::vector<const CUsina*>& usinas, int anoInicio, int mesInicio)
{
    QString s = QStringLiteral("<HTML><BODY>\n");
    for (const CUsina* u : usinas)
        u->EscreverRelatorio(s, anoInicio, mesInicio);
    s += QStringLiteral("</BODY></HTML>");
    return s;
}

bool GravarRelatorioHtml(COstrelPs& ps, QString arquivo)
{
    // "relatorio" becomes "relatorio.html"; a dot anywhere in the path, even in a folder name,
    // leaves it as given.
    if (!arquivo.contains(QLatin1Char('.')))
        arquivo += QStringLiteral(".html");
    try {
        GravarArquivoLatin1(arquivo, MontarRelatorioHtml(ps.UsinasDoRelatorio(), ps.AnoInicio, ps.MesInicio));
    } catch (const Exception& e) {
        MostrarMensagem(&ps, e.Mensagem());
        return false;
    }
    return true;
}

bool GerarRelatorioHtml(COstrelPs& ps)
{
    const QString pasta = QDir::currentPath();
    const QString arquivo = EscolherArquivo(&ps, TipoDialogoArquivo::Salvar, QString(),
                                            QStringLiteral("Arquivo HTML(*.html)"));
    // The chooser may change the working directory; it is put back before writing.
    QDir::setCurrent(pasta);
    // An empty name means the chooser was cancelled: nothing is written and false is returned.
    if (arquivo.isEmpty())
        return false;
    return GravarRelatorioHtml(ps, arquivo);
}
