#!/bin/sh
# Writes libreoffice_datas_1900.xlsx, libreoffice_datas_1904.xlsx,
# libreoffice_datas_1900.xls and libreoffice_datas_1904.xls: one sheet as
# LibreOffice saves it in each date system, holding dates before and after
# 1900-03-01 (31/12/1899, 31/01/1900, 28/02/1900, 01/03/1900, 15/01/2008)
# in dd/mm/yyyy, durations of 1.5, 2.25 and 59.5 days in [h]:mm:ss and times
# of day of 0.25 and 0.5 in hh:mm:ss. Run once with Debian's LibreOffice
# installed (apt-get install libreoffice-calc-nogui); the files it writes are
# committed, so the tests need neither. The sheet is written as a flat
# OpenDocument file with each date system, then converted:
#   soffice --headless --convert-to xlsx|xls libreoffice_datas_1900.fods ...
# LibreOffice reads all four back as the tests expect
# (soffice --headless --convert-to csv ...: 12/31/1899, 01/31/1900, 36:00:00,
# 54:00:00, 1428:00:00, 06:00:00 AM, 12:00:00 PM).
#
# It also writes libreoffice_relogio.xlsx, libreoffice_relogio.xls and
# libreoffice_relogio.ods: one sheet holding a date under hh:mm (15/03/1966
# 08:30, a date-time shown as its time), a time of day under hh:mm (08:30)
# and a duration under [hh]:mm (36:00), written as a flat OpenDocument file
# and converted the same way (--convert-to xlsx, xls and ods), and
# gnumeric_relogio.xls and gnumeric_relogio.ods, the same sheet converted by
# Debian's Gnumeric from LibreOffice's .xlsx
# (ssconvert -T Gnumeric_Excel:excel_biff8 and -T Gnumeric_OpenCalc:odf).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
linha() {
  # A row: a date (or none), a duration in days (or none), a time of day in days (or none).
  printf '<table:table-row>'
  if [ -n "$1" ]; then
    printf '<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="%s"/>' "$1"
  else
    printf '<table:table-cell/>'
  fi
  if [ -n "$2" ]; then
    printf '<table:table-cell table:style-name="ce2" office:value-type="float" office:value="%s"/>' "$2"
  else
    printf '<table:table-cell/>'
  fi
  if [ -n "$3" ]; then
    printf '<table:table-cell table:style-name="ce3" office:value-type="float" office:value="%s"/>' "$3"
  fi
  printf '</table:table-row>\n'
}
gerar() {
cat > "$tmp/$2.fods" <<FODS
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="N1"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
<number:time-style style:name="N2" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<number:time-style style:name="N3"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="ce3" style:family="table-cell" style:data-style-name="N3"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:calculation-settings><table:null-date table:date-value="$1"/></table:calculation-settings>
<table:table table:name="Dados">
<table:table-row>
<table:table-cell office:value-type="string"><text:p>Data</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Duração</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Hora</text:p></table:table-cell>
</table:table-row>
$(linha 1899-12-31 1.5 0.25)
$(linha 1900-01-31 2.25 0.5)
$(linha 1900-02-28 59.5 "")
$(linha 1900-03-01 "" "")
$(linha 2008-01-15 "" "")
</table:table>
</office:spreadsheet></office:body></office:document>
FODS
}
gerar 1899-12-30 libreoffice_datas_1900
gerar 1904-01-01 libreoffice_datas_1904
for formato in xlsx xls; do
  HOME="$tmp" soffice --headless --convert-to $formato --outdir . "$tmp/libreoffice_datas_1900.fods" \
    "$tmp/libreoffice_datas_1904.fods"
done
cat > "$tmp/libreoffice_relogio.fods" <<FODS
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:time-style style:name="N1"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
<number:time-style style:name="N2" number:truncate-on-overflow="false"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Dados">
<table:table-row>
<table:table-cell office:value-type="string"><text:p>Data</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Hora</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Duração</text:p></table:table-cell>
</table:table-row>
<table:table-row>
<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="1966-03-15T08:30:00"/>
<table:table-cell table:style-name="ce1" office:value-type="time" office:time-value="PT08H30M00S"/>
<table:table-cell table:style-name="ce2" office:value-type="time" office:time-value="PT36H00M00S"/>
</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
FODS
for formato in xlsx xls ods; do
  HOME="$tmp" soffice --headless --convert-to $formato --outdir . "$tmp/libreoffice_relogio.fods"
done
HOME="$tmp" ssconvert -T Gnumeric_Excel:excel_biff8 libreoffice_relogio.xlsx gnumeric_relogio.xls
HOME="$tmp" ssconvert -T Gnumeric_OpenCalc:odf libreoffice_relogio.xlsx gnumeric_relogio.ods
