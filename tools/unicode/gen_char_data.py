#!/usr/bin/env python3
"""Generates the Unicode character tables of quarnel::txt::unicode::CharData.

Only characters assigned by Unicode 5.1.0 are kept (DerivedAge.txt); their properties are taken
from the data files given (Debian's unicode-data package), with the property values that later
versions introduced folded back onto the 5.1 value sets.

Remake the committed output with:
    python3 tools/unicode/gen_char_data.py /usr/share/unicode \
        > src/lib/quarnel/txt/unicode/CharDataTables.cpp
"""
import os
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
MAX_CP = 0x10FFFF

CATEG = {
    "Lu": 0x00, "Ll": 0x01, "Lt": 0x02, "Lm": 0x03, "Lo": 0x04,
    "Mn": 0x10, "Mc": 0x11, "Me": 0x12,
    "Nd": 0x20, "Nl": 0x21, "No": 0x22,
    "Pc": 0x30, "Pd": 0x31, "Ps": 0x32, "Pe": 0x33, "Pi": 0x34, "Pf": 0x35, "Po": 0x36,
    "Sm": 0x40, "Sc": 0x41, "Sk": 0x42, "So": 0x43,
    "Zs": 0x50, "Zl": 0x51, "Zp": 0x52,
    "Cc": 0x60, "Cf": 0x61, "Cs": 0x62, "Co": 0x63, "Cn": 0x64,
}
GRAPH = {"Other": 0, "CR": 1, "LF": 2, "Control": 3, "Extend": 4, "Prepend": 5,
         "SpacingMark": 6, "L": 7, "V": 8, "T": 9, "LV": 10, "LVT": 11,
         # later additions folded back
         "ZWJ": 4, "Regional_Indicator": 0}
LINE = ["OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO", "NU", "AL", "ID", "IN",
        "HY", "BA", "BB", "B2", "ZW", "CM", "WJ", "H2", "H3", "JL", "JV", "JT", "SA", "SP",
        "--", "BK", "CR", "LF", "NL", "CB", "SG", "AI", "XX"]
LINE_IDX = {n: i for i, n in enumerate(LINE)}
LINE_FOLD = {"CP": "CL", "HL": "AL", "CJ": "NS", "EB": "ID", "EM": "ID", "ZWJ": "CM",
             "RI": "AL", "AK": "AL", "AP": "AL", "AS": "AL", "VF": "AL", "VI": "AL"}
WORD = {"Other": 0, "CR": 1, "LF": 2, "Newline": 3, "Extend": 4, "Format": 5, "Katakana": 6,
        "ALetter": 7, "MidLetter": 8, "MidNum": 9, "MidNumLet": 10, "Numeric": 11,
        "ExtendNumLet": 12,
        # later additions folded back
        "ZWJ": 4, "Hebrew_Letter": 7, "Single_Quote": 10, "Double_Quote": 0,
        "WSegSpace": 0, "Regional_Indicator": 0}
BIDI = {"L": 0, "LRE": 1, "LRO": 2, "R": 3, "AL": 4, "RLE": 5, "RLO": 6, "PDF": 7, "EN": 8,
        "ES": 9, "ET": 10, "AN": 11, "CS": 12, "NSM": 13, "BN": 14, "B": 15, "S": 16,
        "WS": 17, "ON": 18, "LRI": 18, "RLI": 18, "FSI": 18, "PDI": 18}


def ranges(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, val = [x.strip() for x in line.split(";")[:2]]
            if ".." in cps:
                a, b = cps.split("..")
                yield int(a, 16), int(b, 16), val
            else:
                c = int(cps, 16)
                yield c, c, val


def age_ok(v):
    major, minor = (int(x) for x in v.split("."))
    return (major, minor) <= (5, 1)


assigned = bytearray(MAX_CP + 1)
for a, b, v in ranges(os.path.join(UCD, "DerivedAge.txt")):
    if age_ok(v):
        for c in range(a, b + 1):
            assigned[c] = 1

upper = {}
lower = {}
title = {}
categ = {}
bidi = {}
with open(os.path.join(UCD, "UnicodeData.txt"), encoding="utf-8") as f:
    first = None
    for line in f:
        fld = line.rstrip("\n").split(";")
        cp = int(fld[0], 16)
        name = fld[1]
        if name.endswith(", First>"):
            first = cp
            continue
        lo = first if (name.endswith(", Last>") and first is not None) else cp
        first = None
        for c in range(lo, cp + 1):
            categ[c] = CATEG[fld[2]]
            bidi[c] = BIDI[fld[4]]
            if fld[12]:
                upper[c] = int(fld[12], 16)
            if fld[13]:
                lower[c] = int(fld[13], 16)
            if fld[14]:
                title[c] = int(fld[14], 16)

graph = {}
for a, b, v in ranges(os.path.join(UCD, "auxiliary", "GraphemeBreakProperty.txt")):
    for c in range(a, b + 1):
        graph[c] = GRAPH[v]
word = {}
for a, b, v in ranges(os.path.join(UCD, "auxiliary", "WordBreakProperty.txt")):
    for c in range(a, b + 1):
        word[c] = WORD[v]
line_brk = {}
for a, b, v in ranges(os.path.join(UCD, "LineBreak.txt")):
    v = LINE_FOLD.get(v, v)
    for c in range(a, b + 1):
        line_brk[c] = LINE_IDX[v]


def mapped_or_zero(table, c):
    m = table.get(c, 0)
    # A mapping to a character that 5.1 did not have is dropped.
    if m and not assigned[m]:
        return 0
    return m


UNASSIGNED = (0, 0, 0, CATEG["Cn"], 0, LINE_IDX["XX"], 0, BIDI["ON"])
records = [UNASSIGNED]
record_idx = {UNASSIGNED: 0}
per_cp = [0] * (MAX_CP + 1)
for c in range(MAX_CP + 1):
    if not assigned[c] or c not in categ:
        continue
    rec = (mapped_or_zero(upper, c), mapped_or_zero(lower, c), mapped_or_zero(title, c),
           categ[c], graph.get(c, 0), line_brk.get(c, LINE_IDX["XX"]), word.get(c, 0),
           bidi.get(c, BIDI["ON"]))
    idx = record_idx.get(rec)
    if idx is None:
        idx = len(records)
        records.append(rec)
        record_idx[rec] = idx
    per_cp[c] = idx

pages = []
blocks = []
block_idx = {}
for p in range(0x1100):
    blk = tuple(per_cp[p * 256:(p + 1) * 256])
    if all(x == blk[0] for x in blk):
        pages.append(0x8000 | blk[0])
        continue
    bi = block_idx.get(blk)
    if bi is None:
        bi = len(blocks)
        blocks.append(blk)
        block_idx[blk] = bi
    pages.append(bi)

assert len(records) < 0x7FFF and len(blocks) < 0x8000

out = sys.stdout
out.write("// Generated by tools/unicode/gen_char_data.py from the Unicode Character Database;\n")
out.write("// characters assigned after Unicode 5.1.0 are left out. Do not edit.\n")
out.write("// clang-format off\n\n")
out.write('#include "lib/quarnel/txt/unicode/CharData.h"\n\n')
out.write("namespace quarnel {\nnamespace txt {\nnamespace unicode {\n\n")
out.write("const uint16_t CharData::_index_page_list[CharData::NBR_PAGES] = {\n")
for i in range(0, len(pages), 12):
    out.write("\t" + ", ".join("0x%04X" % x for x in pages[i:i + 12]) + ",\n")
out.write("};\n\n")
out.write("const int16_t CharData::_index_info_list[%d * 256] = {\n" % len(blocks))
for blk in blocks:
    for i in range(0, 256, 16):
        out.write("\t" + ", ".join(str(x) for x in blk[i:i + 16]) + ",\n")
out.write("};\n\n")
out.write("const CharInfo CharData::_info_unique_list[%d] = {\n" % len(records))
for r in records:
    out.write("\t{ 0x%X, 0x%X, 0x%X, 0x%02X, %d, %d, %d, %d },\n" % r)
out.write("};\n\n")
out.write("const int32_t CharData::NBR_INFO_BLOCKS = %d;\n" % len(blocks))
out.write("const int32_t CharData::NBR_INFO_RECORDS = %d;\n\n" % len(records))
out.write("}  // namespace unicode\n}  // namespace txt\n}  // namespace quarnel\n")
