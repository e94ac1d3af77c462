#!/usr/bin/env python3
# Writes gnumeric_textos_longos.xls, an Excel 97-2003 workbook as Gnumeric
# writes it: formula texts longer than one record (A1 =REPT("水",5000),
# 10,000 bytes of two-byte characters; B1 =REPT("a",9000)), whose STRING
# record of 8,224 bytes is continued in a CONTINUE record without the byte
# that gives the characters' width, the two-byte text cut inside a character;
# C1 the text "xy", B2 the number 3. An .xlsx holding the formulas with
# their results is written here by hand, then converted with Debian's
# Gnumeric (apt-get install gnumeric):
#   ssconvert -T Gnumeric_Excel:excel_biff8 in.xlsx gnumeric_textos_longos.xls
# The file it writes is committed, so the tests need neither.
import os
import subprocess
import tempfile
import zipfile

AQUI = os.path.dirname(os.path.abspath(__file__))
PARTES = {
    "[Content_Types].xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
    "_rels/.rels":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<sheets><sheet name="Dados" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/sheet1.xml"/></Relationships>',
    "xl/worksheets/sheet1.xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1">'
        '<c r="A1" t="str"><f>REPT("水",5000)</f><v>' + "水" * 5000 + '</v></c>'
        '<c r="B1" t="str"><f>REPT("a",9000)</f><v>' + "a" * 9000 + '</v></c>'
        '<c r="C1" t="inlineStr"><is><t>xy</t></is></c></row>'
        '<row r="2"><c r="B2"><v>3</v></c></row>'
        '</sheetData></worksheet>',
}

with tempfile.TemporaryDirectory() as tmp:
    xlsx = os.path.join(tmp, "in.xlsx")
    with zipfile.ZipFile(xlsx, "w", zipfile.ZIP_DEFLATED) as z:
        for nome, texto in PARTES.items():
            z.writestr(zipfile.ZipInfo(nome, (1980, 1, 1, 0, 0, 0)), texto.encode("utf-8"), zipfile.ZIP_DEFLATED)
    subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", xlsx,
                    os.path.join(AQUI, "gnumeric_textos_longos.xls")],
                   check=True, env=dict(os.environ, HOME=tmp))
