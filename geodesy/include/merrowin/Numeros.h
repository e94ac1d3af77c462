#pragma once
// Number rules of the suite, in one place:
//  * Round() rounds halves to even (Round(2.5) = 2, Round(3.5) = 4);
//  * the process-wide decimal and thousands separators and date formats;
//  * FloatToStrF / FloatToStr / StrToFloat follow those separators;
//  * FloatToStrPonto / StrToFloatPonto always use a point (files, SQL, XML).
// Nothing here depends on the C library's locale.
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    // Formats in the old notation (d, m, y, h, n, s); see FormatDateTime.
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QStringList ShortMonthNames;  // 12, January first
    QStringList LongMonthNames;   // 12
    QStringList ShortDayNames;    // 7, Sunday first
    QStringList LongDayNames;     // 7
    TFormatSettings();
};

// The settings of this process. Changing them changes every routine that
// follows "the process's decimal separator".
TFormatSettings& FormatSettings();
void AtribuirSeparadorDecimal(QChar c);
QChar SeparadorDecimal();

// Restores the process separators when it goes out of scope.
class TSeparadorDecimalTemporario {
public:
    explicit TSeparadorDecimalTemporario(QChar decimal, QChar milhar = QChar());
    ~TSeparadorDecimalTemporario();
    TSeparadorDecimalTemporario(const TSeparadorDecimalTemporario&) = delete;
    TSeparadorDecimalTemporario& operator=(const TSeparadorDecimalTemporario&) = delete;

private:
    QChar m_decimal, m_milhar;
};

// Halves to even. Throws EMathError for NaN, infinity or a result outside
// 64-bit integers.
int64_t Round(long double x);
// x rounded to a multiple of 10^digits, halves to even: RoundTo(1234.5, 2)
// = 1200, RoundTo(0.25, -1) = 0.2. Throws EMathError for NaN or infinity.
long double RoundTo(long double x, int digits);
// Truncation toward zero, with the same checks.
int64_t Trunc(long double x);
long double Frac(long double x);
// Round(x) as a 32-bit integer; throws EMathError when it does not fit.
int RoundInt(long double x);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

QString FloatToStrF(long double valor, TFloatFormat formato, int precisao, int digitos,
                    const TFormatSettings& fs);
QString FloatToStrF(long double valor, TFloatFormat formato, int precisao, int digitos);
// ffGeneral with 15 digits.
QString FloatToStr(long double valor);
QString FloatToStr(long double valor, const TFormatSettings& fs);
// The same texts with a point as decimal separator and no thousands separator.
QString FloatToStrPonto(long double valor);
QString FloatToStrFPonto(long double valor, TFloatFormat formato, int precisao, int digitos);
// Fixed notation with `decimais` decimals and a point ("%.Nf").
QString FormatarPonto(long double valor, int decimais);

// Reads a number written with the process decimal separator (blanks around it
// are allowed, thousands separators are not). Throws EConvertError.
long double StrToFloat(const QString& texto);
long double StrToFloat(const QString& texto, const TFormatSettings& fs);
bool TryStrToFloat(const QString& texto, long double& valor);
bool TryStrToFloat(const QString& texto, double& valor);
long double StrToFloatDef(const QString& texto, long double padrao);
// Reads a number with a point as decimal separator.
long double StrToFloatPonto(const QString& texto);
bool TryStrToFloatPonto(const QString& texto, double& valor);
// Reads a number typed by a user: a comma or a point both serve as decimal
// separator (the last one of them found). Throws EConvertError.
long double StrToFloatLivre(const QString& texto);
bool TryStrToFloatLivre(const QString& texto, double& valor);

// Decimal integers, optional sign, "$" prefix for hexadecimal.
// Throws EConvertError.
int StrToInt(const QString& texto);
int64_t StrToInt64(const QString& texto);
bool TryStrToInt(const QString& texto, int& valor);
int StrToIntDef(const QString& texto, int padrao);
QString IntToStr(int64_t valor);
