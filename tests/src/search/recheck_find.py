"""Searches every record of a data file again, written apart from the
program, and compares the verdict with each record's FMARK.

Usage: recheck_find.py DATA.DBF TEXT

A record matches when TEXT, upper-cased in the ASCII letters only, occurs
in one of its text or memo fields upper-cased the same way (UTF-8 bytes;
"ö" stays "ö"). Memos are read from the .dbt file directly: the block
number from the record, then the dBase IV entry (FF FF 08 00, a length
that counts its 8-byte header, the bytes).

Prints "<n> records, <m> match, <d> differ"; exits 1 when any differ.
"""

import os
import struct
import sys

from dbfread import DBF

TEXT_FIELDS = ["TITLE", "ADDRESS", "CATEG1", "CATEG2", "KEYWORDS", "EMAIL", "TYPE", "PHONE",
               "USER1", "USER2", "USER3", "USER4"]
MEMO_FIELDS = ["DESCR", "NOTES"]


def memo_reader(dbf_path):
    base = os.path.splitext(dbf_path)[0]
    folder = os.path.dirname(dbf_path) or "."
    wanted = os.path.basename(base).lower() + ".dbt"
    name = next(n for n in os.listdir(folder) if n.lower() == wanted)
    data = open(os.path.join(folder, name), "rb").read()

    def read(raw):
        text = raw.strip(b" \x00")
        if not text:
            return b""
        start = int(text) * 512
        signature, length = struct.unpack_from("<4sI", data, start)
        assert signature == b"\xff\xff\x08\x00", signature
        return data[start + 8:start + length]

    return read


def main(path, text):
    needle = text.encode("utf-8").upper()
    memo = memo_reader(path)
    records = matching = differ = 0
    for row in DBF(path, raw=True):
        records += 1
        values = [row[f].rstrip(b" \x00") for f in TEXT_FIELDS] + [memo(row[f]) for f in MEMO_FIELDS]
        match = any(needle in value.upper() for value in values)
        matching += match
        mark = row["FMARK"].decode()
        if mark != ("2" if match else "0"):
            differ += 1
            if differ <= 5:
                print("differs:", row["RECNO"], mark, row["TITLE"], file=sys.stderr)
    print(f"{records} records, {matching} match, {differ} differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
