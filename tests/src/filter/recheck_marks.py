"""Judges every record of a data file again, written apart from the program,
for the filter the mark test applies:

  Category 1 One Of "news", "Travel"
  Date >= 01/01/2010 (month/day/year)
  Title Between "b" and "m" (both ends excluded)
  User Field 1 > 1000

and compares the verdict with each record's FMARK. Prints
"<n> records, <p> pass, <d> differ"; exits 1 when any differ.

The rules: text is upper-cased on both sides and compared as UTF-8 bytes;
a text that is a number (blanks, sign, digits, "." fraction, exponent,
after removing every ",") compares as a number with a numeric condition;
a blank date is day 0 and fails ">=".
"""

import datetime
import re
import sys

from dbfread import DBF

NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def number(text):
    text = text.replace(",", "").strip(" \t")
    if not NUMBER.fullmatch(text):
        return None
    value = float(text)
    return None if value in (float("inf"), float("-inf")) else value


def upper(text):
    return (text or "").upper().encode("utf-8")


def passes(row):
    if upper(row["CATEG1"]) not in (b"NEWS", b"TRAVEL"):
        return False
    date = row["RDATE"]
    if date is None or date < datetime.date(2010, 1, 1):
        return False
    if not (b"B" < upper(row["TITLE"]) < b"M"):
        return False
    user = row["USER1"] or ""
    value = number(user)
    if value is not None:
        return value > 1000
    return upper(user) > b"1000"


def main(path):
    records = passing = differ = 0
    for row in DBF(path, encoding="utf-8", ignore_missing_memofile=True):
        records += 1
        verdict = passes(row)
        passing += verdict
        if (row["FMARK"] == "2") != verdict or row["FMARK"] not in ("0", "2"):
            differ += 1
            if differ <= 5:
                print("differs:", row["RECNO"], row["FMARK"], row["TITLE"], row["CATEG1"], row["RDATE"],
                      row["USER1"], file=sys.stderr)
    print(f"{records} records, {passing} pass, {differ} differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
