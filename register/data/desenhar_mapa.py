#!/usr/bin/env python3
"""Draws the basin map of the demo register, mapa_total.bmp, and its world file
mapa_total.bpw, from the real river reaches of the Carinhanha basin
(data/carinhanha/trechos.shp, geographic WGS 84 degrees).

The picture spans longitude -46.20 to -43.70 and latitude -13.80 to -15.50;
the world file (six lines: pixel width, two rotations, minus the pixel
height, and the centre of the top left pixel) tells the map view so. The
basin is shaded around its reaches; the reaches are drawn thicker as their
Strahler order grows. A 4-bit BMP keeps the file small.
Usage: desenhar_mapa.py [output.bmp] (default mapa_total.bmp beside this script).
"""
import os
import struct
import sys

OESTE, LESTE, NORTE, SUL = -46.20, -43.70, -13.80, -15.50
W, H = 780, 530

TERRA, BACIA, RIO, MOLDURA = 0, 1, 2, 3
PALETA = [(225, 225, 200), (196, 224, 168), (40, 90, 200), (120, 110, 90)]

RAIZ = os.path.dirname(os.path.abspath(__file__))
TRECHOS = os.path.join(RAIZ, "..", "..", "data", "carinhanha", "trechos")


def ler_linhas(caminho):
    """The parts of every polyline record of a shapefile, in record order."""
    dados = open(caminho, "rb").read()
    pos, linhas = 100, []
    while pos + 8 <= len(dados):
        _, tamanho = struct.unpack(">ii", dados[pos:pos + 8])
        registro = dados[pos + 8:pos + 8 + tamanho * 2]
        pos += 8 + tamanho * 2
        if struct.unpack("<i", registro[:4])[0] == 0:
            linhas.append([])
            continue
        npartes, npontos = struct.unpack("<ii", registro[36:44])
        partes = list(struct.unpack("<%di" % npartes, registro[44:44 + 4 * npartes])) + [npontos]
        base = 44 + 4 * npartes
        pontos = [struct.unpack("<2d", registro[base + 16 * i:base + 16 * i + 16]) for i in range(npontos)]
        linhas.append([pontos[partes[k]:partes[k + 1]] for k in range(npartes)])
    return linhas


def ler_ordens(caminho):
    """The Strahler order (field nustrahler) of every record of a dBase file."""
    dados = open(caminho, "rb").read()
    n, cabecalho, tamanho = struct.unpack("<IHH", dados[4:12])
    campos, o = [], 32
    while dados[o] != 0x0D:
        campos.append((dados[o:o + 11].split(b"\0")[0].decode(), dados[o + 16]))
        o += 32
    ordens = []
    for i in range(n):
        registro = dados[cabecalho + i * tamanho + 1:cabecalho + (i + 1) * tamanho]
        k = 0
        for nome, largura in campos:
            if nome == "nustrahler":
                ordens.append(int(registro[k:k + largura].decode("latin1").strip() or 1))
            k += largura
    return ordens


def pixel(lon, lat):
    return (lon - OESTE) / (LESTE - OESTE) * W, (NORTE - lat) / (NORTE - SUL) * H


def carimbar(imagem, x, y, raio, cor, so_sobre=None):
    r2 = raio * raio
    for dy in range(-raio, raio + 1):
        yy = int(round(y)) + dy
        if not 0 <= yy < H:
            continue
        for dx in range(-raio, raio + 1):
            xx = int(round(x)) + dx
            if 0 <= xx < W and dx * dx + dy * dy <= r2:
                if so_sobre is None or imagem[yy][xx] in so_sobre:
                    imagem[yy][xx] = cor


def tracar(imagem, linha, raio, cor, so_sobre=None):
    for a, b in zip(linha, linha[1:]):
        (x0, y0), (x1, y1) = pixel(*a), pixel(*b)
        passos = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) * 2))
        for i in range(passos + 1):
            t = i / passos
            carimbar(imagem, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, raio, cor, so_sobre)


def main():
    saida = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, "mapa_total.bmp")
    trechos = ler_linhas(TRECHOS + ".shp")
    ordens = ler_ordens(TRECHOS + ".dbf")
    imagem = [[TERRA] * W for _ in range(H)]
    for partes in trechos:
        for linha in partes:
            tracar(imagem, linha, 6, BACIA, so_sobre=(TERRA,))
    for partes, ordem in zip(trechos, ordens):
        raio = 0 if ordem <= 2 else (1 if ordem <= 4 else 2)
        for linha in partes:
            tracar(imagem, linha, raio, RIO)
    for x in range(W):
        imagem[0][x] = imagem[H - 1][x] = MOLDURA
    for y in range(H):
        imagem[y][0] = imagem[y][W - 1] = MOLDURA

    linha_bytes = ((W + 1) // 2 + 3) & ~3
    dados = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up rows, two pixels a byte
        r = bytearray()
        for x in range(0, W, 2):
            alto = imagem[y][x]
            baixo = imagem[y][x + 1] if x + 1 < W else 0
            r.append((alto << 4) | baixo)
        r += b"\0" * (linha_bytes - len(r))
        dados += r
    paleta = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETA + [(0, 0, 0)] * (16 - len(PALETA)))
    inicio = 14 + 40 + len(paleta)
    cabecalho = struct.pack("<2sIHHI", b"BM", inicio + len(dados), 0, 0, inicio)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(dados), 2835, 2835, 16, 0)
    with open(saida, "wb") as f:
        f.write(cabecalho + info + paleta + dados)

    largura, altura = (LESTE - OESTE) / W, (NORTE - SUL) / H
    mundo = os.path.splitext(saida)[0] + ".bpw"
    with open(mundo, "w") as f:
        for v in (largura, 0.0, 0.0, -altura, OESTE + largura / 2, NORTE - altura / 2):
            f.write("%.12f\n" % v)


if __name__ == "__main__":
    main()
