#!/usr/bin/python3
# Writes the spreadsheet fixtures of the reader's tests. Run once with
# Debian's python3-xlwt installed (apt-get install python3-xlwt); the files
# it writes are committed, so the tests need neither.
#   planilha.xls  Excel 97-2003 workbook written by xlwt
#   planilha.ods  OpenDocument spreadsheet zipped by hand (content.xml below)
# The date cell of the .ods carries a date style, as office suites write it.
# Both hold the same first sheet; a second sheet must be ignored.
import datetime, os, zipfile
import xlwt

aqui = os.path.dirname(os.path.abspath(__file__))

wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('Dados')
data = xlwt.easyxf(num_format_str='dd/mm/yyyy')
hora = xlwt.easyxf(num_format_str='hh:mm')
datahora = xlwt.easyxf(num_format_str='dd/mm/yyyy hh:mm:ss')
for c, t in enumerate(['Id', 'Data', 'Valor', 'Texto']):
    s.write(0, c, t)
s.write(1, 0, 7)
s.write(1, 1, datetime.date(2008, 1, 15), data)
s.write(1, 2, 12.5)
s.write(1, 3, 'Vazão "alta"; ç')
s.write(2, 0, 8)
s.write(2, 1, datetime.time(10, 30), hora)
s.write(2, 2, -0.25)
# row 3, column D left empty; a cell further out widens the used range
s.write(3, 4, datetime.datetime(2009, 2, 28, 6, 0, 0), datahora)
outra = wb.add_sheet('Outra')
outra.write(0, 0, 'ignorada')
outra.write(20, 20, 1)
wb.save(os.path.join(aqui, 'planilha.xls'))

conteudo = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2">
<office:automatic-styles>
<number:date-style style:name="N36"><number:day number:style="long"/><number:text>/</number:text>
<number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N36"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Dados">
<table:table-row>
<table:table-cell office:value-type="string"><text:p>Id</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Data</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Valor</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Texto</text:p></table:table-cell>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>
<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2008-01-15"><text:p>15/01/2008</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="12.5"><text:p>12,5</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Vazão "alta"; ç</text:p></table:table-cell>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="float" office:value="8"><text:p>8</text:p></table:table-cell>
<table:table-cell/>
<table:table-cell office:value-type="float" office:value="-0.25"><text:p>-0,25</text:p></table:table-cell>
</table:table-row>
</table:table>
<table:table table:name="Outra">
<table:table-row><table:table-cell office:value-type="string"><text:p>ignorada</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document-content>
'''
manifesto = '''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
'''
with zipfile.ZipFile(os.path.join(aqui, 'planilha.ods'), 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
    z.writestr('META-INF/manifest.xml', manifesto, zipfile.ZIP_DEFLATED)
    z.writestr('content.xml', conteudo, zipfile.ZIP_DEFLATED)
