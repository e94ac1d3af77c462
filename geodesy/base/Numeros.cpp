/*
 * Converts between long double values and text under one shared TFormatSettings, a function-local
 * static whose separators are set for good by AtribuirSeparadorDecimal or for a scope by
 * TSeparadorDecimalTemporario. Formatting splits a value into decimal digits and a power of ten
 * (TDecimal), rounds those digits, then lays them out as general, exponent or fixed text. Parsing
 * copies trimmed text into a point-separated ASCII string for std::from_chars, and integers are
 * read in decimal or hexadecimal with overflow checks. Conversion failures throw EMathError or
 * EConvertError, while the Try variants return false; the "Ponto" variants use a fixed '.'
 * setting.
 */
#include "merrowin/Numeros.h"
#include "merrowin/Excecoes.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

// Only the month and day names are filled here, in English; the separators are not touched by this
// constructor.
TFormatSettings::TFormatSettings()
{
    ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    LongMonthNames = {"January", "February", "March", "April", "May", "June", "July",
                      "August", "September", "October", "November", "December"};
    ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
}

TFormatSettings& FormatSettings()
{
    // Created on first call and shared by every caller, so a separator change made through it
    // affects all later default-settings formatting and parsing.
    static TFormatSettings fs;
    return fs;
}

namespace {
// The regional settings always paired the two separators: a decimal comma goes
// with a thousands point and a decimal point with a thousands comma.
QChar MilharDoDecimal(QChar decimal)
{
    return decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}
}  // namespace

// The thousands separator always follows the decimal one: ',' gives '.', and any other character
// gives ','.
void AtribuirSeparadorDecimal(QChar c)
{
    FormatSettings().DecimalSeparator = c;
    FormatSettings().ThousandSeparator = MilharDoDecimal(c);
}
QChar SeparadorDecimal() { return FormatSettings().DecimalSeparator; }

// Saves the current pair before replacing it; a null `milhar` derives the thousands separator from
// `decimal` the same way AtribuirSeparadorDecimal does.
TSeparadorDecimalTemporario::TSeparadorDecimalTemporario(QChar decimal, QChar milhar)
    : m_decimal(FormatSettings().DecimalSeparator), m_milhar(FormatSettings().ThousandSeparator)
{
    FormatSettings().DecimalSeparator = decimal;
    FormatSettings().ThousandSeparator = milhar.isNull() ? MilharDoDecimal(decimal) : milhar;
}

// Restores the pair saved at construction, so nested objects must end in reverse order of
// creation, which scoped lifetimes give.
TSeparadorDecimalTemporario::~TSeparadorDecimalTemporario()
{
    FormatSettings().DecimalSeparator = m_decimal;
    FormatSettings().ThousandSeparator = m_milhar;
}

namespace {

void ChecarFinito(long double x)
{
    if (!std::isfinite(x))
        throw EMathError(QStringLiteral("Operação de ponto flutuante inválida"));
}

// Accepts [-2^63, 2^63); callers pass a value already truncated, so the cast drops no fraction.
int64_t ParaInt64(long double r)
{
    // 2^63 is exactly representable in long double.
    if (r >= 9223372036854775808.0L || r < -9223372036854775808.0L)
        throw EMathError(QStringLiteral("Estouro na conversão para inteiro"));
    return static_cast<int64_t>(r);
}

// The decimal digits of a value: value = 0.d1d2d3... x 10^exp10.
struct TDecimal {
    bool negativo = false;
    std::string digitos;  // without leading zeros; empty means zero
    int exp10 = 0;
};

// Negative zero keeps negativo set with empty digits; the layouts print '-' only when there are
// digits, so it prints as "0".
TDecimal Decompor(long double v)
{
    TDecimal d;
    d.negativo = std::signbit(v);
    if (v == 0)
        return d;
    char buf[64];
    // Precision 17 in scientific form gives 18 significant digits: 1234.5 becomes
    // "1.23450000000000000e+03", where stoi reads "+03" as 3.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
    std::string s(buf, r.ptr);
    auto e = s.find('e');
    std::string mant = s.substr(0, e);
    int expo = std::stoi(s.substr(e + 1));
    for (char c : mant)
        if (c != '.')
            d.digitos += c;
    while (!d.digitos.empty() && d.digitos.back() == '0')
        d.digitos.pop_back();
    // d.ddd x 10^expo equals 0.dddd x 10^(expo+1): for 1234.5 the digits are "12345" and exp10 is
    // 4.
    d.exp10 = expo + 1;
    return d;
}

// Keeps `n` significant digits, rounding half away from zero.
void ArredondarDigitos(TDecimal& d, int n)
{
    if (d.digitos.empty())
        return;
    // A negative count keeps nothing, so the value becomes zero.
    if (n < 0) {
        d.digitos.clear();
        return;
    }
    if (static_cast<size_t>(n) >= d.digitos.size())
        return;
    // Only the first dropped digit decides; the sign is stored apart, so rounding up moves away
    // from zero.
    bool sobe = d.digitos[n] >= '5';
    d.digitos.resize(n);
    if (sobe) {
        int i = n - 1;
        while (i >= 0 && d.digitos[i] == '9') {
            d.digitos[i] = '0';
            --i;
        }
        // A carry through all nines: "999" kept to 2 digits turns into "00", then "100" is trimmed
        // back to 2 digits as "10", and exp10 grows by one, so 9.99 (exp10 1) becomes 10 (digits
        // "1", exp10 2).
        if (i < 0) {
            d.digitos.insert(d.digitos.begin(), '1');
            d.digitos.pop_back();
            // With n == 0 the string is empty after the insert and pop, so a carry yields the
            // single digit "1" one place higher.
            if (d.digitos.empty())
                d.digitos = "1";
            d.exp10 += 1;
        } else {
            d.digitos[i] += 1;
        }
    }
    while (!d.digitos.empty() && d.digitos.back() == '0')
        d.digitos.pop_back();
}

// Positions before or past the stored digits read as '0', which gives the leading and trailing
// zero padding of the layouts.
char Digito(const TDecimal& d, int i)
{
    return (i >= 0 && static_cast<size_t>(i) < d.digitos.size()) ? d.digitos[i] : '0';
}

// Does no rounding itself; callers round to casas + 1 digits first, so digits "12345" with exp10 4
// and casas 3 print "1.234E+03" with two exponent digits.
QString Exponencial(const TDecimal& d, int casas, bool geral, int digitosExp, QChar sep)
{
    // casas: digits after the point (all printed unless geral).
    QString s;
    if (d.negativo && !d.digitos.empty())
        s += QLatin1Char('-');
    s += QLatin1Char(Digito(d, 0));
    QString frac;
    for (int i = 1; i <= casas; ++i)
        frac += QLatin1Char(Digito(d, i));
    if (geral)
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    if (!frac.isEmpty())
        s += sep + frac;
    // The exponent is exp10 - 1 because the mantissa shows one digit before the point; zero prints
    // exponent 0.
    int e = d.digitos.empty() ? 0 : d.exp10 - 1;
    s += QLatin1Char('E');
    if (e < 0)
        s += QLatin1Char('-');
    else if (!geral)
        s += QLatin1Char('+');
    QString num = QString::number(std::abs(e));
    while (num.size() < digitosExp)
        num.prepend(QLatin1Char('0'));
    s += num;
    return s;
}

// Lays out digits already rounded by the caller to exp10 + casas places; values below 1 get the
// integer part "0".
QString Fixo(const TDecimal& d, int casas, bool milhares, const TFormatSettings& fs)
{
    QString inteiro;
    if (d.exp10 <= 0 || d.digitos.empty())
        inteiro = QStringLiteral("0");
    else
        for (int i = 0; i < d.exp10; ++i)
            inteiro += QLatin1Char(Digito(d, i));
    if (milhares && !fs.ThousandSeparator.isNull() && inteiro.size() > 3) {
        QString agrupado;
        int n = inteiro.size();
        for (int i = 0; i < n; ++i) {
            // A separator goes before each position whose remaining count is a multiple of three:
            // "1234567" becomes "1.234.567" when the separator is '.'.
            if (i > 0 && (n - i) % 3 == 0)
                agrupado += fs.ThousandSeparator;
            agrupado += inteiro[i];
        }
        inteiro = agrupado;
    }
    QString s;
    if (d.negativo && !d.digitos.empty())
        s += QLatin1Char('-');
    s += inteiro;
    if (casas > 0) {
        s += fs.DecimalSeparator;
        for (int i = 0; i < casas; ++i)
            s += QLatin1Char(Digito(d, d.exp10 + i));
    }
    return s;
}

// Precision is clamped to 1..18, the 18 matching the digits Decompor produces.
QString Geral(TDecimal d, int precisao, int digitosExp, const TFormatSettings& fs)
{
    if (precisao < 1)
        precisao = 1;
    if (precisao > 18)
        precisao = 18;
    ArredondarDigitos(d, precisao);
    if (d.digitos.empty())
        return QStringLiteral("0");
    // Switches to exponent form when the integer part needs more digits than the precision, or
    // when the value is below 0.0001 (exp10 < -3): 0.0001 (exp10 -3) prints "0.0001", while
    // 0.00001 prints "1E-5" with digitosExp 0.
    if (d.exp10 > precisao || d.exp10 < -3)
        return Exponencial(d, precisao - 1, true, digitosExp, fs.DecimalSeparator);
    QString s;
    if (d.negativo)
        s += QLatin1Char('-');
    if (d.exp10 <= 0) {
        s += QLatin1Char('0');
        s += fs.DecimalSeparator;
        // Inserts -exp10 zeros after the point, so digits "5" with exp10 -2 give "0.005".
        for (int i = d.exp10; i < 0; ++i)
            s += QLatin1Char('0');
        s += QString::fromStdString(d.digitos);
        return s;
    }
    for (int i = 0; i < d.exp10; ++i)
        s += QLatin1Char(Digito(d, i));
    if (static_cast<int>(d.digitos.size()) > d.exp10) {
        s += fs.DecimalSeparator;
        s += QString::fromStdString(d.digitos.substr(d.exp10));
    }
    return s;
}

}  // namespace

int64_t Round(long double x)
{
    // Every map vertex goes through here on each redraw and file read, so the
    // rounding is the single llrintl (halves to even in the default rounding
    // mode) behind a range check; a long double just below 2^63 has no
    // fractional part, so the checked range never rounds out of int64.
    if (!(x < 9223372036854775808.0L && x >= -9223372036854775808.0L)) {
        // NaN and the infinities also fail the range test; checking them first gives them the
        // invalid-operation message instead of the overflow one.
        ChecarFinito(x);
        throw EMathError(QStringLiteral("Estouro na conversão para inteiro"));
    }
    return static_cast<int64_t>(std::llrint(x));
}

// Positive `digits` rounds to a multiple of 10^digits, so RoundTo(1234.5, 2) is 1200, while -2
// keeps two decimals. std::nearbyint follows the current rounding mode, which gives RoundTo(2.5,
// 0) = 2 in the default mode.
long double RoundTo(long double x, int digits)
{
    ChecarFinito(x);
    // Negative digits are decimals: scale up by a power of ten, so that the
    // factor itself is exact.
    long double fator = 1.0L;
    for (int i = 0; i < (digits < 0 ? -digits : digits); ++i)
        fator *= 10.0L;
    const long double r = digits < 0 ? std::nearbyint(x * fator) / fator : std::nearbyint(x / fator) * fator;
    // Scaling by a large factor can overflow to infinity even for a finite x, so the result is
    // checked again.
    ChecarFinito(r);
    return r;
}

int64_t Trunc(long double x)
{
    ChecarFinito(x);
    return ParaInt64(std::trunc(x));
}

// Keeps the sign of x: Frac(-2.75) is -0.75. NaN is not checked and passes through.
long double Frac(long double x) { return x - std::trunc(x); }

int RoundInt(long double x)
{
    // Outside this window the value cannot round into an int (NaN fails it too).
    if (!(x < 2147483648.0L && x > -2147483649.0L)) {
        ChecarFinito(x);
        throw EMathError(QStringLiteral("Estouro na conversão para inteiro"));
    }
    int64_t r = static_cast<int64_t>(std::llrint(x));
    // Values inside the window can still round one step past the int range, as 2147483647.7 rounds
    // to 2147483648, so the rounded result is checked too.
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min())
        throw EMathError(QStringLiteral("Estouro na conversão para inteiro"));
    return static_cast<int>(r);
}

QString FloatToStrF(long double valor, TFloatFormat formato, int precisao, int digitos,
                    const TFormatSettings& fs)
{
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    if (std::isinf(valor))
        return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (precisao > 18)
        precisao = 18;
    // NaN and the infinities returned above never reach Decompor.
    TDecimal d = Decompor(valor);
    switch (formato) {
    case TFloatFormat::ffGeneral:
        return Geral(d, precisao, digitos, fs);
    case TFloatFormat::ffExponent: {
        if (precisao < 1)
            precisao = 1;
        ArredondarDigitos(d, precisao);
        // Exponent digits are clamped to 0..4. FloatToStrF(1234.5, ffExponent, 3, 2) rounds
        // "12345" to "123" and prints "1.23E+03".
        return Exponencial(d, precisao - 1, false, std::clamp(digitos, 0, 4), fs.DecimalSeparator);
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
        if (digitos < 0)
            digitos = 0;
        if (digitos > 18)
            digitos = 18;
        // A value whose integer part needs more digits than the precision falls back to the
        // general layout.
        if (!d.digitos.empty() && d.exp10 > precisao)
            return Geral(d, precisao, 0, fs);
        // Keeps the integer digits plus `digitos` decimals, limited by the precision. For 0.0004
        // with 2 decimals (exp10 -3) the count is -1, and the value rounds to zero.
        int manter = std::min(precisao, d.exp10 + digitos);
        // For 0.006 with 2 decimals (digits "6", exp10 -2) the count is 0: the first digit rounds
        // up to "1" at exp10 -1, giving 0.01. For 0.004 the digits empty and the value prints
        // "0.00", with no '-' even when it is negative.
        if (manter == 0 && !d.digitos.empty()) {
            bool sobe = d.digitos[0] >= '5';
            d.digitos = sobe ? "1" : "";
            d.exp10 += 1;
        } else {
            ArredondarDigitos(d, manter);
        }
        // Thousands grouping applies to ffNumber and ffCurrency only.
        return Fixo(d, digitos, formato != TFloatFormat::ffFixed, fs);
    }
    }
    // An enumerator outside the cases gives an empty string.
    return QString();
}

QString FloatToStrF(long double valor, TFloatFormat formato, int precisao, int digitos)
{
    return FloatToStrF(valor, formato, precisao, digitos, FormatSettings());
}

// General layout with 15 significant digits under the shared settings.
QString FloatToStr(long double valor) { return FloatToStrF(valor, TFloatFormat::ffGeneral, 15, 0); }

QString FloatToStr(long double valor, const TFormatSettings& fs)
{
    return FloatToStrF(valor, TFloatFormat::ffGeneral, 15, 0, fs);
}

namespace {
// The thousands separator is null, so Fixo never groups digits under these settings.
const TFormatSettings& Ponto()
{
    static const TFormatSettings fs = [] {
        TFormatSettings f;
        f.DecimalSeparator = QLatin1Char('.');
        f.ThousandSeparator = QChar();
        return f;
    }();
    return fs;
}
}  // namespace

QString FloatToStrPonto(long double valor) { return FloatToStr(valor, Ponto()); }

QString FloatToStrFPonto(long double valor, TFloatFormat formato, int precisao, int digitos)
{
    return FloatToStrF(valor, formato, precisao, digitos, Ponto());
}

QString FormatarPonto(long double valor, int decimais)
{
    if (!std::isfinite(valor))
        return FloatToStrPonto(valor);
    // Precision 18 with `decimais` places; a value needing more than 18 integer digits falls back
    // to the general layout.
    return FloatToStrF(valor, TFloatFormat::ffFixed, 18, decimais, Ponto());
}

namespace {

// Only ASCII digits are accepted, and the separator only once, before any exponent. With sep ','
// the text "1,5e-3" becomes "1.5e-3". A thousands separator is refused, so "1.234,5" fails.
bool Ler(const QString& texto, QChar sep, long double& valor)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    std::string s;
    s.reserve(t.size());
    bool digito = false, ponto = false, expoente = false;
    for (int i = 0; i < t.size(); ++i) {
        QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            digito = true;
            s += char(c.unicode());
        } else if (c == sep && !ponto && !expoente) {
            ponto = true;
            s += '.';
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-'))
                   && (i == 0 || (expoente && (s.back() == 'e')))) {
            // The sign is allowed only first or right after 'e'; '+' is dropped because
            // std::from_chars accepts no leading '+'.
            if (c == QLatin1Char('-'))
                s += '-';
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digito && !expoente) {
            expoente = true;
            s += 'e';
        } else {
            return false;
        }
    }
    // Rejects text with no digit, or ending in a bare "e" or a lone sign.
    if (!digito || s.back() == 'e' || s.back() == '-')
        return false;
    long double v = 0;
    // Every character must be consumed; a value outside long double's range makes from_chars
    // report an error, and the read fails.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    if (!std::isfinite(v))
        return false;
    valor = v;
    return true;
}

// A value read for a double must stay finite in a double.
bool CabeEmDouble(long double v)
{
    // A larger magnitude would become infinite when narrowed to double.
    return std::fabs(v) <= static_cast<long double>(std::numeric_limits<double>::max());
}

[[noreturn]] void ErroFloat(const QString& texto)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
}

}  // namespace

long double StrToFloat(const QString& texto, const TFormatSettings& fs)
{
    long double v;
    if (!Ler(texto, fs.DecimalSeparator, v))
        ErroFloat(texto);
    return v;
}

long double StrToFloat(const QString& texto) { return StrToFloat(texto, FormatSettings()); }

bool TryStrToFloat(const QString& texto, long double& valor)
{
    return Ler(texto, FormatSettings().DecimalSeparator, valor);
}

bool TryStrToFloat(const QString& texto, double& valor)
{
    long double v;
    if (!TryStrToFloat(texto, v) || !CabeEmDouble(v))
        return false;
    valor = static_cast<double>(v);
    return true;
}

long double StrToFloatDef(const QString& texto, long double padrao)
{
    long double v;
    return TryStrToFloat(texto, v) ? v : padrao;
}

long double StrToFloatPonto(const QString& texto)
{
    long double v;
    if (!Ler(texto, QLatin1Char('.'), v))
        ErroFloat(texto);
    return v;
}

bool TryStrToFloatPonto(const QString& texto, double& valor)
{
    long double v;
    if (!Ler(texto, QLatin1Char('.'), v) || !CabeEmDouble(v))
        return false;
    valor = static_cast<double>(v);
    return true;
}

bool TryStrToFloatLivre(const QString& texto, double& valor)
{
    QString t = texto;
    // Every comma becomes a point, so "1,5" and "1.5" both read, while "1,234.5" turns into
    // "1.234.5" and fails on the second point.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return TryStrToFloatPonto(t, valor);
}

long double StrToFloatLivre(const QString& texto)
{
    double v;
    if (!TryStrToFloatLivre(texto, v))
        ErroFloat(texto);
    return v;
}

namespace {

// Only leading spaces are skipped, not tabs or trailing spaces. A prefix of '$' or "0x" selects
// base 16.
bool LerInteiro(const QString& texto, int64_t& valor)
{
    QString t = texto;
    int i = 0;
    while (i < t.size() && t[i] == QLatin1Char(' '))
        ++i;
    bool negativo = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negativo = t[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == QLatin1Char('0')
               && (t[i + 1] == QLatin1Char('x') || t[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it ("-", "$", "0x") fails.
    if (i >= t.size())
        return false;
    uint64_t acc = 0;
    for (; i < t.size(); ++i) {
        int d = -1;
        QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d = c.unicode() - '0';
        else if (base == 16 && c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'))
            d = c.toUpper().unicode() - 'A' + 10;
        if (d < 0)
            return false;
        // Checked before multiplying: past 2^63 the sum would wrap around.
        if (acc > ((uint64_t(1) << 63) - uint64_t(d)) / uint64_t(base))
            return false;
        // The check above keeps acc * base + d at most 2^63, the magnitude of the smallest int64.
        acc = acc * base + d;
    }
    // A positive value stops at 2^63 - 1; only a negative one may reach 2^63.
    if (!negativo && acc > uint64_t(std::numeric_limits<int64_t>::max()))
        return false;
    // Negating acc - 1 avoids negating 2^63, which has no int64 form: "-9223372036854775808" gives
    // INT64_MIN.
    valor = negativo ? -int64_t(acc - 1) - 1 : int64_t(acc);
    return true;
}

[[noreturn]] void ErroInt(const QString& texto)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
}

}  // namespace

int64_t StrToInt64(const QString& texto)
{
    int64_t v;
    if (!LerInteiro(texto, v))
        ErroInt(texto);
    return v;
}

// Reads the full int64 range, then refuses values outside int instead of narrowing them.
bool TryStrToInt(const QString& texto, int& valor)
{
    int64_t v;
    if (!LerInteiro(texto, v) || v > std::numeric_limits<int>::max()
        || v < std::numeric_limits<int>::min())
        return false;
    valor = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& texto)
{
    int v;
    if (!TryStrToInt(texto, v))
        ErroInt(texto);
    return v;
}

int StrToIntDef(const QString& texto, int padrao)
{
    int v;
    return TryStrToInt(texto, v) ? v : padrao;
}

// Plain decimal digits, with no thousands separator.
QString IntToStr(int64_t valor) { return QString::number(valor); }
