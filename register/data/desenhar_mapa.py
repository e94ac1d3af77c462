#!/usr/bin/env python3
"""Draws the placeholder basin map of the demo, mapa_total.bmp (24-bit BMP).

The picture spans longitude -43.15 to -42.00 and latitude -22.30 to -23.05,
the corners the map view ties it to. It is a plain sketch: land, a basin
outline, a main river with two tributaries and a bay at the bottom.
Usage: desenhar_mapa.py [output] (default mapa_total.bmp beside this script).
"""
import math
import os
import struct
import sys

W, H = 230, 150


def lonlat(x, y):
    return -43.15 + 1.15 * x / W, -22.30 - 0.75 * y / H


def pixel(x, y):
    lon, lat = lonlat(x, y)
    # Bay along the bottom edge.
    if y > H - 18 + 6 * math.sin(x / 17.0):
        return (70, 130, 200)
    # Basin outline: an ellipse.
    cx, cy, rx, ry = W * 0.52, H * 0.45, W * 0.42, H * 0.38
    d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    # Main river from the north-west down to the bay, tributaries from the east.
    rio = abs(y - (20 + 0.45 * x + 10 * math.sin(x / 14.0)))
    trib1 = abs(x - (150 + 8 * math.sin(y / 9.0))) if 30 < y < 90 else 99
    trib2 = abs(y - (55 - 0.2 * (x - 120))) if 120 < x < 200 else 99
    if min(rio, trib1, trib2) < 1.3 and d < 1.05:
        return (40, 90, 200)
    if abs(d - 1.0) < 0.04:
        return (120, 80, 40)
    if d < 1.0:
        return (170, 215, 140)
    return (225, 225, 200)


def main():
    saida = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "mapa_total.bmp")
    linha = (W * 3 + 3) & ~3
    dados = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up rows
        r = bytearray()
        for x in range(W):
            cr, cg, cb = pixel(x, y)
            r += bytes((cb, cg, cr))
        r += b"\0" * (linha - W * 3)
        dados += r
    cabecalho = struct.pack("<2sIHHI", b"BM", 54 + len(dados), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(dados), 2835, 2835, 0, 0)
    with open(saida, "wb") as f:
        f.write(cabecalho + info + dados)


if __name__ == "__main__":
    main()
