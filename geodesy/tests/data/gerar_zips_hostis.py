#!/usr/bin/python3
# Writes the hostile workbooks of fuzz/regressions/planilha/: small .xlsx and
# .ods packages whose zip directory or local headers declare sizes no reader
# may reserve memory for. Run once; the files it writes are committed.
#   xlsx_diretorio_4gb.xlsx  the sheet's directory entry declares ~4 GB
#   xlsx_local_4gb.xlsx      only the sheet's local header declares ~4 GB
#   xlsx_total.xlsx          three entries of 200 MB each "from" 1 MB each
#   ods_diretorio_4gb.ods    content.xml's directory entry declares ~4 GB
#   ods_taxa.ods             content.xml declares 100 MB from about 1 kB
#   ods_zip64.ods            content.xml declares 4 GiB in a zip64 extra field
import os, struct, zipfile, io

aqui = os.path.dirname(os.path.abspath(__file__))
destino = os.path.join(aqui, '..', '..', '..', 'fuzz', 'regressions', 'planilha')

def xlsx_minimo():
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml',
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '</Types>')
        z.writestr('_rels/.rels',
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        z.writestr('xl/workbook.xml',
                   '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                   '<sheet name="Dados" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                   '</Relationships>')
        z.writestr('xl/worksheets/sheet1.xml',
                   '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                   '<sheetData><row r="1"><c r="A1"><v>7</v></c><c r="B1"><v>12.5</v></c></row></sheetData></worksheet>')
    return bytearray(b.getvalue())

def entradas(dados):
    """(name, offset of the directory entry, offset of the local header) of each entry."""
    fim = dados.rfind(b'PK\x05\x06')
    n, tamanho, inicio = struct.unpack_from('<HII', dados, fim + 10)
    r, i = [], inicio
    for _ in range(n):
        ln, lm, lk = struct.unpack_from('<HHH', dados, i + 28)
        local, = struct.unpack_from('<I', dados, i + 42)
        r.append((bytes(dados[i + 46:i + 46 + ln]).decode(), i, local))
        i += 46 + ln + lm + lk
    return r

def diretorio(dados, nome, descomprimido, comprimido=None):
    for n, cd, _ in entradas(dados):
        if n == nome:
            if descomprimido is not None:
                struct.pack_into('<I', dados, cd + 24, descomprimido)
            if comprimido is not None:
                struct.pack_into('<I', dados, cd + 20, comprimido)
    return dados

def local(dados, nome, descomprimido):
    for n, _, lh in entradas(dados):
        if n == nome:
            struct.pack_into('<I', dados, lh + 22, descomprimido)
    return dados

def zip64(dados, nome, descomprimido, comprimido=None):
    """Both directory sizes 0xFFFFFFFF, the real ones (or those given) in a zip64 extra field."""
    fim = dados.rfind(b'PK\x05\x06')
    for n, cd, _ in entradas(dados):
        if n != nome:
            continue
        if comprimido is None:
            comprimido, = struct.unpack_from('<I', dados, cd + 20)
        ln, lm, lk = struct.unpack_from('<HHH', dados, cd + 28)
        extra = struct.pack('<HHQQ', 1, 16, descomprimido, comprimido)
        struct.pack_into('<II', dados, cd + 20, 0xFFFFFFFF, 0xFFFFFFFF)
        struct.pack_into('<H', dados, cd + 30, lm + len(extra))
        pos = cd + 46 + ln + lm
        dados[pos:pos] = extra
        fim += len(extra)
        tamanho, = struct.unpack_from('<I', dados, fim + 12)
        struct.pack_into('<I', dados, fim + 12, tamanho + len(extra))
    return dados

ods = bytearray(open(os.path.join(aqui, 'planilha.ods'), 'rb').read())
xlsx = xlsx_minimo()
casos = {
    'xlsx_diretorio_4gb.xlsx': diretorio(bytearray(xlsx), 'xl/worksheets/sheet1.xml', 0xFFFFFFF0),
    'xlsx_local_4gb.xlsx': local(bytearray(xlsx), 'xl/worksheets/sheet1.xml', 0xFFFFFFF0),
    'xlsx_total.xlsx': diretorio(diretorio(diretorio(bytearray(xlsx), 'xl/worksheets/sheet1.xml', 200 << 20, 1 << 20),
                                            'xl/workbook.xml', 200 << 20, 1 << 20),
                                  '[Content_Types].xml', 200 << 20, 1 << 20),
    'ods_diretorio_4gb.ods': diretorio(bytearray(ods), 'content.xml', 0xFFFFFFF0),
    'ods_taxa.ods': diretorio(bytearray(ods), 'content.xml', 100 << 20),
    'ods_zip64.ods': zip64(bytearray(ods), 'content.xml', 4 << 30),
}
os.makedirs(destino, exist_ok=True)
for nome, dados in casos.items():
    with open(os.path.join(destino, nome), 'wb') as f:
        f.write(dados)

# Packages built against the way the parser walks a package, where a check of
# the zip directory may differ from it; the check refuses them, and the
# reader program's own limits hold for them without it.
#   *_zip64_tamanhos     the 32-bit sizes say 0xFFFFFFFF, the zip64 extra
#                        field the true ones
#   *_varios_fins        a second end-of-directory record after the true one,
#                        pointing at a copy of the directory that declares
#                        ~4 GB
#   *_contagem_mentirosa the end record counts one entry less than the
#                        directory holds; the last one declares ~4 GB
#   *_comprimido_enorme  an entry declares 3,405,774,848 compressed bytes
#   *_comentario_no_fim  the last directory entry declares ~4 GB and a
#                        comment that runs into the end record
def zip64_tamanhos(dados, nome):
    for n, cd, _ in entradas(dados):
        if n == nome:
            comprimido, descomprimido = struct.unpack_from('<II', dados, cd + 20)
    return zip64(dados, nome, descomprimido, comprimido)

def varios_fins(dados, nome):
    fim = dados.rfind(b'PK\x05\x06')
    n, tamanho, inicio = struct.unpack_from('<HII', dados, fim + 10)
    # A copy of the directory, the named entry declaring ~4 GB, goes after the
    # true end record; the second end record points at it but declares a
    # directory running past itself.
    novo_inicio = len(dados)
    for nm, cd, _ in entradas(dados):
        ln, lm, lk = struct.unpack_from('<HHH', dados, cd + 28)
        bloco = bytearray(dados[cd:cd + 46 + ln + lm + lk])
        if nm == nome:
            struct.pack_into('<I', bloco, 24, 0xFFFFFFF0)
        dados += bloco
    segundo = bytearray(dados[fim:fim + 22])
    struct.pack_into('<II', segundo, 12, 0xFFFFFF00, novo_inicio)
    struct.pack_into('<H', segundo, 20, 0)
    dados += segundo
    return dados

def contagem_mentirosa(dados, nome):
    fim = dados.rfind(b'PK\x05\x06')
    n, tamanho, inicio = struct.unpack_from('<HII', dados, fim + 10)
    lista = entradas(dados)
    # The named entry moves to the end of the directory, declaring ~4 GB, and
    # the count leaves it out.
    blocos = []
    for nm, cd, _ in lista:
        ln, lm, lk = struct.unpack_from('<HHH', dados, cd + 28)
        blocos.append((nm, bytearray(dados[cd:cd + 46 + ln + lm + lk])))
    alvo = [b for nm, b in blocos if nm == nome][0]
    struct.pack_into('<I', alvo, 24, 0xFFFFFFF0)
    resto = [b for nm, b in blocos if nm != nome]
    novo = b''.join(resto) + alvo
    cauda = bytearray(dados[fim:])
    struct.pack_into('<HH', cauda, 8, n - 1, n - 1)
    return bytearray(dados[:inicio]) + novo + cauda

comprimido_enorme = lambda dados, nome: diretorio(dados, nome, None, 3405774848)

def comentario_no_fim(dados, nome):
    fim = dados.rfind(b'PK\x05\x06')
    n, tamanho, inicio = struct.unpack_from('<HII', dados, fim + 10)
    # The named entry moves to the end of the directory, declaring ~4 GB and
    # 10 bytes of comment it does not have: they are the end record's.
    blocos = []
    for nm, cd, _ in entradas(dados):
        ln, lm, lk = struct.unpack_from('<HHH', dados, cd + 28)
        blocos.append((nm, bytearray(dados[cd:cd + 46 + ln + lm + lk])))
    alvo = [b for nm, b in blocos if nm == nome][0]
    struct.pack_into('<I', alvo, 24, 0xFFFFFFF0)
    struct.pack_into('<H', alvo, 32, 10)
    novo = b''.join(b for nm, b in blocos if nm != nome) + alvo
    return bytearray(dados[:inicio]) + novo + bytearray(dados[fim:])

ataques = {}
for sufixo, base, parte in (('xlsx', xlsx, 'xl/worksheets/sheet1.xml'), ('ods', ods, 'content.xml')):
    ataques[sufixo + '_zip64_tamanhos.' + sufixo] = zip64_tamanhos(bytearray(base), parte)
    ataques[sufixo + '_varios_fins.' + sufixo] = varios_fins(bytearray(base), parte)
    ataques[sufixo + '_contagem_mentirosa.' + sufixo] = contagem_mentirosa(bytearray(base), parte)
    ataques[sufixo + '_comprimido_enorme.' + sufixo] = comprimido_enorme(bytearray(base), parte)
    ataques[sufixo + '_comentario_no_fim.' + sufixo] = comentario_no_fim(bytearray(base), parte)
for nome, dados in ataques.items():
    with open(os.path.join(destino, nome), 'wb') as f:
        f.write(dados)
