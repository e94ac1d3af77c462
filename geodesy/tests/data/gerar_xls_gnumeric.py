#!/usr/bin/env python3
# Writes two Excel 97-2003 workbooks as Gnumeric writes them, each from an
# .xlsx written here by hand (the formulas with their results), converted
# with Debian's Gnumeric 1.12 (apt-get install gnumeric):
#   ssconvert -T Gnumeric_Excel:excel_biff8 in.xlsx out.xls
# Gnumeric cuts every record longer than 8,224 bytes into CONTINUE records
# of 8,224 bytes, without the byte that gives the characters' width (but in
# its shared strings), a two-byte character cut where a record ends.
#
# gnumeric_textos_longos.xls: formula texts continued in one CONTINUE
# (A1 =REPT("水",5000), 10,000 bytes of two-byte characters, cut inside a
# character; B1 =REPT("a",9000)); C1 the text "xy", B2 the number 3.
#
# gnumeric_textos_continuados.xls: texts continued in two CONTINUEs and
# more. Row 1 formula texts: A1 =REPT("a",16446) (the last CONTINUE holds
# one byte), B1 =REPT("c",30000) (three), C1 =REPT("水",8223) (the last
# CONTINUE holds the second byte of a character cut in two), D1
# =REPT("水",16383) (three), E1 =REPT("é",9000) and F1 =REPT("é",20000)
# (written two bytes a character: two and four). A2 a rich-text cell of
# 8,252 two-byte characters (5,000 "水" in bold, then 3,252 "é"), written as
# an RSTRING continued in two CONTINUEs, its runs in the last; B2 the number
# 7, C2 the text "fim".
#
# The files it writes are committed, so the tests need neither.
import os
import subprocess
import tempfile
import zipfile

AQUI = os.path.dirname(os.path.abspath(__file__))


def partes(folha):
    return {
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
            + folha + '</sheetData></worksheet>',
    }


def formula(ref, c, n):
    return '<c r="%s" t="str"><f>REPT("%s",%d)</f><v>%s</v></c>' % (ref, c, n, c * n)


LONGOS = ('<row r="1">' + formula("A1", "水", 5000) + formula("B1", "a", 9000) +
          '<c r="C1" t="inlineStr"><is><t>xy</t></is></c></row>'
          '<row r="2"><c r="B2"><v>3</v></c></row>')
CONTINUADOS = ('<row r="1">' + formula("A1", "a", 16446) + formula("B1", "c", 30000) +
               formula("C1", "水", 8223) + formula("D1", "水", 16383) + formula("E1", "é", 9000) +
               formula("F1", "é", 20000) + '</row>'
               '<row r="2"><c r="A2" t="inlineStr"><is><r><rPr><b/></rPr><t>' + "水" * 5000 +
               '</t></r><r><t>' + "é" * 3252 + '</t></r></is></c>'
               '<c r="B2"><v>7</v></c><c r="C2" t="inlineStr"><is><t>fim</t></is></c></row>')


with tempfile.TemporaryDirectory() as tmp:
    for folha, nome in ((LONGOS, "gnumeric_textos_longos.xls"), (CONTINUADOS, "gnumeric_textos_continuados.xls")):
        xlsx = os.path.join(tmp, "in.xlsx")
        with zipfile.ZipFile(xlsx, "w", zipfile.ZIP_DEFLATED) as z:
            for parte, texto in partes(folha).items():
                z.writestr(zipfile.ZipInfo(parte, (1980, 1, 1, 0, 0, 0)), texto.encode("utf-8"), zipfile.ZIP_DEFLATED)
        subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", xlsx, os.path.join(AQUI, nome)],
                       check=True, env=dict(os.environ, HOME=tmp))
