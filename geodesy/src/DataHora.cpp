/*
 * Formats a QDateTime from a letter-pattern format and parses text back into a TDateTime serial.
 * Every FormatDateTime overload ends in the recursive Formatar with explicit TFormatSettings. In
 * the format, runs of y, m, d, h, n, s and z print fields; /, :, quotes and am/pm markers are also
 * handled, and ddddd, t and c expand into another format from the settings. TryStrToDateTime reads
 * its field order and separators from the global FormatSettings(), and StrToDateTime throws when
 * it fails.
 */
#include "merrowin/DataHora.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

namespace {

void Numero(QString& r, int n, int digitos)
{
    // rightJustified pads but never truncates, so digitos is a minimum width: 7 with 2 gives "07"
    // and 2024 with 2 stays "2024".
    r += QString::number(n).rightJustified(digitos, QLatin1Char('0'));
}

QString Nome(const QStringList& nomes, int indice)
{
    // An index outside the list yields an empty string instead of failing.
    return indice >= 0 && indice < nomes.size() ? nomes.at(indice) : QString();
}

// Whether an "am/pm", "a/p" or "ampm" follows in the format before the next
// hour specifier (outside quotes): the hour is then on a 12-hour clock.
bool RelogioDe12Horas(const QString& f, int i)
{
    bool entreAspas = false;
    for (; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            entreAspas = !entreAspas;
        } else if (!entreAspas && (c == QLatin1Char('a') || c == QLatin1Char('A'))) {
            // The first unquoted a decides the result: if it starts none of the three markers, the
            // hour stays on the 24-hour clock.
            const QStringView resto = QStringView(f).mid(i);
            return resto.startsWith(u"am/pm", Qt::CaseInsensitive)
                   || resto.startsWith(u"a/p", Qt::CaseInsensitive)
                   || resto.startsWith(u"ampm", Qt::CaseInsensitive);
        } else if (!entreAspas && (c == QLatin1Char('h') || c == QLatin1Char('H'))) {
            return false;
        }
    }
    return false;
}

void Formatar(QString& r, const QString& f, const QDateTime& dt, const TFormatSettings& fs, int nivel)
{
    // Levels 0 to 2 run and deeper calls append nothing, which ends formats that expand into
    // themselves.
    if (nivel > 2)
        return;  // formats that name each other
    const QDate d = dt.date();
    const QTime t = dt.time();
    // ultimo holds the last letter seen, uppercased. Non-letters leave it alone, so in "hh:mm" the
    // m still follows H.
    QChar ultimo = QLatin1Char(' ');
    int i = 0;
    const int n = f.size();
    // The letter already consumed counts as 1. The rest of the run is matched case-insensitively
    // and skipped, so "yyyy" gives 4.
    auto contar = [&](QChar inicial) {
        int c = 1;
        while (i < n && f.at(i).toUpper() == inicial) {
            ++i;
            ++c;
        }
        return c;
    };
    while (i < n) {
        const QChar original = f.at(i);
        QChar inicial = original.toUpper();
        ++i;
        if (inicial >= QLatin1Char('A') && inicial <= QLatin1Char('Z')) {
            // Once M becomes N, ultimo is N, so in "hh:mm dd/mm" the last mm is a month again.
            if (inicial == QLatin1Char('M') && ultimo == QLatin1Char('H'))
                inicial = QLatin1Char('N');
            ultimo = inicial;
        }
        switch (inicial.unicode()) {
        case 'Y': {
            const int c = contar(QLatin1Char('Y'));
            // One or two y print the year modulo 100 (2024 gives "24"); three or more print at
            // least four digits.
            if (c <= 2)
                Numero(r, d.year() % 100, 2);
            else
                Numero(r, d.year(), 4);
            break;
        }
        case 'M': {
            const int c = contar(QLatin1Char('M'));
            if (c <= 2)
                Numero(r, d.month(), c);
            else if (c == 3)
                r += Nome(fs.ShortMonthNames, d.month() - 1);
            else
                r += Nome(fs.LongMonthNames, d.month() - 1);
            break;
        }
        case 'D': {
            const int c = contar(QLatin1Char('D'));
            // dayOfWeek gives 1 for Monday and 7 for Sunday; % 7 maps these to indices 1 and 0.
            const int semana = d.dayOfWeek() % 7;  // Sunday first
            switch (c) {
            case 1:
            case 2: Numero(r, d.day(), c); break;
            case 3: r += Nome(fs.ShortDayNames, semana); break;
            case 4: r += Nome(fs.LongDayNames, semana); break;
            // Five d print the short date format and six or more the long one, each one nesting
            // level deeper.
            case 5: Formatar(r, fs.ShortDateFormat, dt, fs, nivel + 1); break;
            default: Formatar(r, fs.LongDateFormat, dt, fs, nivel + 1); break;
            }
            break;
        }
        case 'H': {
            const int c = std::min(contar(inicial), 2);
            int h = t.hour();
            // i already points past the h run, so the test scans what follows it. Hour 0 becomes
            // 12, 13 becomes 1, and 12 stays 12.
            if (RelogioDe12Horas(f, i)) {
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            Numero(r, h, c);
            break;
        }
        case 'N': {
            // "m" right after an hour counts as minutes: count its own letter.
            const int c = std::min(contar(original.toUpper()), 2);
            Numero(r, t.minute(), c);
            break;
        }
        case 'S': Numero(r, t.second(), std::min(contar(inicial), 2)); break;
        case 'Z': {
            const int c = contar(inicial);
            // Three or more z pad the milliseconds to three digits, so 5 ms prints as "005".
            Numero(r, t.msec(), c > 2 ? 3 : c);
            break;
        }
        case 'T': {
            const int c = contar(inicial);
            Formatar(r, c == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, nivel + 1);
            break;
        }
        case 'C':
            contar(inicial);
            Formatar(r, fs.ShortDateFormat, dt, fs, nivel + 1);
            // The time is added only off midnight, so a bare QDate formatted with c shows the date
            // alone.
            if (t.msecsSinceStartOfDay() != 0) {
                r += QLatin1Char(' ');
                Formatar(r, fs.LongTimeFormat, dt, fs, nivel + 1);
            }
            break;
        case 'A': {
            // resto starts at the consumed a; i then skips the marker's remaining characters: 4
            // for am/pm, 2 for a/p, 3 for ampm.
            const QStringView resto = QStringView(f).mid(i - 1);
            const bool tarde = t.hour() >= 12;
            if (resto.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                // The case of the format's own text is kept: "AM/PM" at 15:00 prints "PM", and
                // "a/p" prints "p".
                r += resto.mid(tarde ? 3 : 0, 2);
                i += 4;
            } else if (resto.startsWith(u"a/p", Qt::CaseInsensitive)) {
                r += resto.mid(tarde ? 2 : 0, 1);
                i += 2;
            } else if (resto.startsWith(u"ampm", Qt::CaseInsensitive)) {
                r += tarde ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 3;
            } else {
                r += original;
            }
            break;
        }
        case '/': r += fs.DateSeparator; break;
        case ':': r += fs.TimeSeparator; break;
        case '"':
        case '\'': {
            // Only the same quote character closes the quote. An unclosed quote copies the rest of
            // the format verbatim.
            const int fim = f.indexOf(original, i);
            if (fim < 0) {
                r += f.mid(i);
                i = n;
            } else {
                r += f.mid(i, fim - i);
                i = fim + 1;
            }
            break;
        }
        default: r += original; break;
        }
    }
}

}  // namespace

QString FormatDateTime(const QString& formato, const QDateTime& dataHora, const TFormatSettings& fs)
{
    QString r;
    Formatar(r, formato.isEmpty() ? QStringLiteral("c") : formato, dataHora, fs, 0);
    return r;
}

QString FormatDateTime(const QString& formato, const QDateTime& dataHora)
{
    return FormatDateTime(formato, dataHora, FormatSettings());
}

QString FormatDateTime(const QString& formato, const QDate& data)
{
    return FormatDateTime(formato, QDateTime(data, QTime(0, 0)));
}

QString FormatDateTime(const QString& formato, TDateTime serial)
{
    return FormatDateTime(formato, SerialToDateTime(serial));
}

QString DateToStr(const QDate& data) { return FormatDateTime(QStringLiteral("ddddd"), data); }

QString DateTimeToStr(const QDateTime& dataHora) { return FormatDateTime(QStringLiteral("c"), dataHora); }

bool TryStrToDateTime(const QString& texto, TDateTime& valor)
{
    const TFormatSettings& fs = FormatSettings();
    QString t = texto.trimmed();
    if (t.isEmpty())
        return false;

    // Order of day, month and year as the short date format gives it.
    QString ordem;
    // The first d, m and y are kept in order, so "yyyy-mm-dd" gives "ymd". A format lacking one of
    // them falls back to dmy.
    for (QChar c : fs.ShortDateFormat.toLower()) {
        if ((c == u'd' || c == u'm' || c == u'y') && !ordem.contains(c))
            ordem += c;
    }
    if (ordem.size() != 3)
        ordem = QStringLiteral("dmy");

    QString parteData = t, parteHora;
    // A time-only text leaves serial at 0, so the result is just the fraction of a day.
    const qsizetype espaco = t.indexOf(u' ');
    if (espaco >= 0) {
        parteData = t.left(espaco);
        parteHora = t.mid(espaco + 1).trimmed();
    } else if (t.contains(fs.TimeSeparator) && !t.contains(fs.DateSeparator)) {
        parteData.clear();
        parteHora = t;
    }

    double serial = 0;
    if (!parteData.isEmpty()) {
        const QStringList campos = parteData.split(fs.DateSeparator);
        if (campos.size() < 2 || campos.size() > 3)
            return false;
        int valores[3] = {0, 0, 0};
        int d = 0, m = 0, y = QDate::currentDate().year();
        for (int i = 0; i < campos.size(); ++i) {
            bool ok = false;
            valores[i] = campos[i].toInt(&ok);
            // toInt accepts a leading sign, so signed fields are rejected here.
            if (!ok || campos[i].startsWith(u'+') || campos[i].startsWith(u'-'))
                return false;
        }
        // With two fields the year is left out.
        QString ordemUsada = ordem;
        // The other two keep their order: with "ymd", "3/15" reads as month 3, day 15, in the
        // current year.
        if (campos.size() == 2)
            ordemUsada.remove(u'y');
        for (int i = 0; i < campos.size(); ++i) {
            const QChar c = ordemUsada[i];
            if (c == u'd')
                d = valores[i];
            else if (c == u'm')
                m = valores[i];
            else {
                y = valores[i];
                // One- or two-digit years are windowed: 49 becomes 2049 and 50 becomes 1950, while
                // "0049" stays year 49.
                if (campos[i].size() <= 2)
                    y += (y < 50) ? 2000 : 1900;
            }
        }
        const QDate data(y, m, d);
        if (!data.isValid())
            return false;
        serial = DateToSerial(data);
    }
    if (!parteHora.isEmpty()) {
        const QStringList campos = parteHora.split(fs.TimeSeparator);
        if (campos.size() < 2 || campos.size() > 3)
            return false;
        int v[3] = {0, 0, 0};
        for (int i = 0; i < campos.size(); ++i) {
            bool ok = false;
            v[i] = campos[i].toInt(&ok);
            if (!ok || campos[i].startsWith(u'+') || campos[i].startsWith(u'-'))
                return false;
        }
        // Missing seconds stay 0, and QTime rejects hours past 23, so "24:00" fails.
        const QTime hora(v[0], v[1], v[2]);
        if (!hora.isValid())
            return false;
        // The time is added as a fraction of a day: 18:00 adds 64800000 / 86400000 = 0.75.
        serial += hora.msecsSinceStartOfDay() / 86400000.0;
    }
    valor = serial;
    return true;
}

TDateTime StrToDateTime(const QString& texto)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(texto, v))
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(texto));
    return v;
}
