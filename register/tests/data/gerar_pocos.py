#!/usr/bin/python3
# Writes the well-import fixtures of the register's tests. Run once with
# Debian's python3-xlwt installed (apt-get install python3-xlwt); the files
# it writes are committed, so the tests need neither.
#   pocos.xls  Excel 97-2003 workbook written by xlwt
#   pocos.ods  OpenDocument spreadsheet zipped by hand (content.xml below)
# Both hold a title row, a header on row 3 and two wells from row 4 in the
# columns B..H (identification, description, address, latitude, longitude,
# depth, pumping flow); row 6 is empty, so the import stops there.
import os, zipfile
import xlwt

aqui = os.path.dirname(os.path.abspath(__file__))

wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('Pocos')
s.write(0, 1, 'Lista de Poços')
for c, t in enumerate(['Identificação', 'Descrição', 'Endereço', 'Latitude', 'Longitude', 'Profundidade', 'Vazão']):
    s.write(2, 1 + c, t)
for c, v in enumerate(['P-10', 'Poço raso', 'Sítio A', -22.5, -42.75, 30, 0.002]):
    s.write(3, 1 + c, v)
for c, v in enumerate(['P-11', 'Poço fundo', 'Sítio B', '-22,6', '-42,8', 'NI', '']):
    s.write(4, 1 + c, v)
s.write(6, 1, 'depois da linha vazia')
wb.save(os.path.join(aqui, 'pocos.xls'))


def celula(v):
    if isinstance(v, str):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % v
    return '<table:table-cell office:value-type="float" office:value="%r"><text:p>%r</text:p></table:table-cell>' % (v, v)


def linha(valores):
    return '<table:table-row><table:table-cell/>' + ''.join(celula(v) for v in valores) + '</table:table-row>\n'


vazia = '<table:table-row><table:table-cell/></table:table-row>\n'
conteudo = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
<office:body><office:spreadsheet>
<table:table table:name="Pocos">
''' + linha(['Lista de Poços']) + vazia + \
    linha(['Identificação', 'Descrição', 'Endereço', 'Latitude', 'Longitude', 'Profundidade', 'Vazão']) + \
    linha(['P-10', 'Poço raso', 'Sítio A', -22.5, -42.75, 30, 0.002]) + \
    linha(['P-11', 'Poço fundo', 'Sítio B', '-22,6', '-42,8', 'NI']) + vazia + \
    linha(['depois da linha vazia']) + '''</table:table>
</office:spreadsheet></office:body></office:document-content>
'''
manifesto = '''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
'''
with zipfile.ZipFile(os.path.join(aqui, 'pocos.ods'), 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
    z.writestr('META-INF/manifest.xml', manifesto, zipfile.ZIP_DEFLATED)
    z.writestr('content.xml', conteudo, zipfile.ZIP_DEFLATED)
