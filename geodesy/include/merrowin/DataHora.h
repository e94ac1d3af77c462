#pragma once
// Date and time text in the old format notation, following the process's
// date settings (FormatSettings() of merrowin/Numeros.h).
//
// Specifiers (case-insensitive):
//   d dd        day without / with leading zero
//   ddd dddd    short / long day name (ShortDayNames / LongDayNames)
//   ddddd       the short date format, dddddd the long date format
//   m mm        month without / with leading zero (minutes right after h/hh)
//   mmm mmmm    short / long month name
//   yy yyyy     two-digit / four-digit year
//   h hh        hour (12-hour clock when am/pm or a/p follows in the format)
//   n nn        minute;  s ss  second;  z zzz  milliseconds
//   t tt        short / long time format;  c  short date and long time
//               (the time only when it is not midnight)
//   am/pm a/p ampm   the half of the day
//   /           the date separator;  :  the time separator
//   "text" 'text'    literal text
// Any other character is copied.
#include "merrowin/Texto.h"

#include <QDate>
#include <QDateTime>
#include <QString>

struct TFormatSettings;

QString FormatDateTime(const QString& formato, const QDateTime& dataHora);
QString FormatDateTime(const QString& formato, const QDateTime& dataHora, const TFormatSettings& fs);
QString FormatDateTime(const QString& formato, const QDate& data);
// A day serial (days since 1899-12-30, fraction = time of day).
QString FormatDateTime(const QString& formato, TDateTime serial);

// The date in ShortDateFormat, the time in LongTimeFormat, both together.
QString DateToStr(const QDate& data);
QString DateTimeToStr(const QDateTime& dataHora);

// Reads a date, a time, or a date and a time separated by a blank, in the
// order of the process's short date format and with its date and time
// separators; a year of one or two digits is 20xx below 50 and 19xx from 50
// on, and a date of two fields takes the current year. The result is a day
// serial. TryStrToDateTime gives false and StrToDateTime throws
// EConvertError for a text that is no such date or time.
bool TryStrToDateTime(const QString& texto, TDateTime& valor);
TDateTime StrToDateTime(const QString& texto);
