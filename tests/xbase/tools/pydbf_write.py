"""Writes a table with python dbf, for the xbase tests to read.

Usage: /usr/bin/python3 pydbf_write.py DBF_TYPE TABLE CODEPAGE SPEC < ROWS

DBF_TYPE is a python dbf table type (vfp, db3); SPEC its field list, e.g.
"NOM C(20); PRIX N(10,2); NOTES M". ROWS: one line per record, "-" (live)
or "*" (deleted, marked after the append), then the values, tab-separated,
in the escaped form of dbfread_dump.py (\\N for None). Values are given as
text and turned into the field's type: dates as YYYY-MM-DD, date-times as
YYYY-MM-DD HH:MM:SS, logicals as T/F.
"""
import datetime
import decimal
import re
import sys

import dbf

ESCAPES = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            if nxt == "x":
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(ESCAPES[nxt])
            i += 2
            continue
        out.append(ch)
        i += 1
    return "".join(out)


def convert(kind, decimals, text):
    if text == "\\N":
        return None
    text = unescape(text)
    if kind in "CM":
        return text
    if kind in "NF":
        return decimal.Decimal(text) if decimals else int(text)
    if kind == "Y":
        return decimal.Decimal(text)
    if kind == "I":
        return int(text)
    if kind == "B":
        return float(text)
    if kind == "D":
        return datetime.date.fromisoformat(text)
    if kind == "T":
        return datetime.datetime.fromisoformat(text)
    if kind == "L":
        return {"T": True, "F": False}[text]
    raise ValueError("type %s" % kind)


def main():
    dbf_type, path, codepage, spec = sys.argv[1:5]
    kinds = []
    for item in spec.split(";"):
        m = re.match(r"\s*\w+\s+(\w)(?:\((\d+)(?:,(\d+))?\))?", item)
        kinds.append((m.group(1).upper(), int(m.group(3) or 0)))
    table = dbf.Table(path, spec, dbf_type=dbf_type, codepage=codepage)
    table.open(dbf.READ_WRITE)
    for line in sys.stdin.read().splitlines():
        cells = line.split("\t")
        values = tuple(convert(k, d, c) for (k, d), c in zip(kinds, cells[1:]))
        table.append(values)
        if cells[0] == "*":
            dbf.delete(table[-1])
    table.close()


if __name__ == "__main__":
    sys.stdin.reconfigure(encoding="utf-8")
    main()
