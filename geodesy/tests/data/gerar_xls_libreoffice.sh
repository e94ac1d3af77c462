#!/bin/sh
# Writes libreoffice_1900.xls and libreoffice_1904.xls, Excel 97-2003
# workbooks as an office suite writes them (formula results of every kind,
# a text result longer than one record, dates after 2100, a date-time, the
# 1900 and the 1904 date systems). Run once with Debian's LibreOffice
# installed (apt-get install libreoffice-calc-nogui); the files it writes
# are committed, so the tests need neither. The same sheet is written as a
# flat OpenDocument file with each date system, then converted:
#   soffice --headless --convert-to xls libreoffice_1900.fods libreoffice_1904.fods
# Formulas whose cached text is empty are computed by LibreOffice on load,
# so the workbooks store their true results. LibreOffice reads both back as
# the tests expect (soffice --headless --convert-to csv ...).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gerar() {
cat > "$tmp/$2.fods" <<FODS
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:date-style style:name="N2"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:date-style>
<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:calculation-settings><table:null-date table:date-value="$1"/></table:calculation-settings>
<table:table table:name="Dados">
<table:table-row>
<table:table-cell office:value-type="string"><text:p>Posto</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Data</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Vazão</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Resultado</text:p></table:table-cell>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="float" office:value="1"/>
<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2100-03-01"/>
<table:table-cell office:value-type="float" office:value="12.5"/>
<table:table-cell table:formula="of:=[.C2]*2" office:value-type="float" office:value="25"/>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="float" office:value="2"/>
<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2100-12-31"/>
<table:table-cell office:value-type="float" office:value="7.25"/>
<table:table-cell table:formula="of:=REPT(&quot;ab&quot;;1)" office:value-type="string" office:string-value=""/>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="float" office:value="3"/>
<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="1904-01-02"/>
<table:table-cell table:formula="of:=[.C2]+[.C3]" office:value-type="float" office:value="19.75"/>
<table:table-cell table:formula="of:=[.C4]&gt;10" office:value-type="boolean" office:boolean-value="true"/>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="string"><text:p>Vazão ç € 漢</text:p></table:table-cell>
<table:table-cell table:style-name="ce2" office:value-type="date" office:date-value="2008-01-15T10:30:00"/>
<table:table-cell table:formula="of:=1/0"/>
<table:table-cell table:formula="of:=&quot;&quot;" office:value-type="string" office:string-value=""/>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="string"><text:p>média</text:p></table:table-cell>
<table:table-cell table:style-name="ce1" table:formula="of:=[.B2]+1" office:value-type="date" office:date-value="2100-03-02"/>
<table:table-cell table:formula="of:=AVERAGE([.C2:.C4])" office:value-type="float" office:value="13.1666666666667"/>
<table:table-cell table:formula="of:=REPT(&quot;longo &quot;;1500)" office:value-type="string" office:string-value=""/>
</table:table-row>
</table:table>
<table:table table:name="Outra"><table:table-row><table:table-cell office:value-type="string"><text:p>ignorada</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
FODS
}
gerar 1899-12-30 libreoffice_1900
gerar 1904-01-01 libreoffice_1904
HOME="$tmp" soffice --headless --convert-to xls --outdir . "$tmp/libreoffice_1900.fods" "$tmp/libreoffice_1904.fods"
