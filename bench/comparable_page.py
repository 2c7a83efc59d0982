#!/usr/bin/env python3
"""Writes page1.ps and page50.ps: a PostScript page comparable to the mixed
page of mixed_page_bench.cpp (a paragraph, vector figures, the same grey
picture, a line of text), once and fifty times, for timing a general page
renderer beside the mixed page (see README.md)."""
import math

W, H = 256, 160
pixels = bytearray()
for y in range(H):
    for x in range(W):
        dx, dy = (x - 80.0) / 256, (y - 50.0) / 160
        pixels.append(int(255 * (0.2 + 0.4 * (1 - x / 256.0) + 0.4 * math.exp(-(dx * dx + dy * dy) * 6)) * 0.99))
LINE = "The quick brown fox jumps over the lazy dog while the printer sets its own face."
TOP = "11.69 inch"  # A4: y measured down from the top edge
PAGE = f"""
/Times-Roman findfont 10 scalefont setfont
0 1 39 {{ /i exch def 0.7 inch {TOP} 1.0 inch sub i 12 mul sub moveto ({LINE}) show }} for
0.627 setgray 0.7 inch {TOP} 9.5 inch sub 1.8 inch 1.5 inch rectfill
0 setgray 0.7 inch {TOP} 9.5 inch sub 1.8 inch 1.5 inch rectstroke
gsave 3.75 inch {TOP} 8.75 inch sub translate 0.75 inch 0.75 inch scale
  0 0 1 0 360 arc closepath 0.627 setgray gsave fill grestore 0 setgray 1 0.75 inch div setlinewidth stroke grestore
newpath 5.5 inch {TOP} 8.0 inch sub moveto 6.2 inch {TOP} 9.5 inch sub lineto
  4.8 inch {TOP} 8.6 inch sub lineto 6.3 inch {TOP} 8.6 inch sub lineto
  4.9 inch {TOP} 9.5 inch sub lineto closepath
  gsave 0.627 setgray eofill grestore 0 setgray stroke
[18 6] 0 setdash 0.12 setlinewidth
newpath 0.5 inch {TOP} 0.5 inch sub moveto 7.7 inch {TOP} 0.5 inch sub lineto
  7.7 inch {TOP} 10.5 inch sub lineto 0.5 inch {TOP} 10.5 inch sub lineto closepath stroke
[] 0 setdash
gsave 4.7 inch {TOP} 6.6 inch sub translate 2.5 inch 1.6 inch scale
  256 160 8 [256 0 0 -160 0 160] {{pic}} image grestore
/Times-Roman findfont 12 scalefont setfont 0.7 inch {TOP} 7.5 inch sub moveto
(A TrueType line, downloaded once and then printed by number.) show
showpage
"""
for n in (1, 50):
    with open(f"page{n}.ps", "w") as f:
        f.write("%!PS-Adobe-3.0\n/inch {72 mul} def\n")
        f.write(f"/pic <{pixels.hex()}> def\n")
        f.write("/page {" + PAGE + "} def\n")
        f.write(f"{n} {{ page }} repeat\n")
