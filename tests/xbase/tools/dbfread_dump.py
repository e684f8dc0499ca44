"""Prints a table as dbfread reads it, in the line form the xbase tests parse.

Usage: /usr/bin/python3 dbfread_dump.py TABLE ENCODING

First line: "#" then the field names. Then one line per live record ("-"),
then one per deleted record ("*"), each followed by its values, all
separated by tabs. A missing value (None) is \\N; texts are escaped
(backslash, tab, CR, LF and other control characters).
"""
import datetime
import decimal
import sys

import dbfread


def escape(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def show(value):
    if value is None:
        return "\\N"
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, (int, decimal.Decimal)):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, datetime.datetime):
        return "%04d-%02d-%02d %02d:%02d:%02d.%03d" % (
            value.year, value.month, value.day, value.hour, value.minute,
            value.second, value.microsecond // 1000)
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, bytes):
        return "x:" + value.hex()
    return escape(str(value))


def main():
    path, encoding = sys.argv[1], sys.argv[2]
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors="replace",
                        recfactory=None)
    shown = [f.name for f in table.fields if f.type != "0"]
    out = sys.stdout
    out.write("\t".join(["#"] + shown) + "\n")
    for flag, records in (("-", table), ("*", table.deleted)):
        for record in records:
            values = [show(v) for (_, v), field in zip(record, table.fields) if field.type != "0"]
            out.write("\t".join([flag] + values) + "\n")


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    main()
