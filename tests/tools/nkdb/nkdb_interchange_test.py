"""nkdb's text and dBase export and import, read and written by independent
tools: Python's csv module, python3-dbfread and python3-dbf."""

import csv
import datetime
import os
import subprocess
import sys
import tempfile
import unittest

import dbf
import dbfread

NKDB = sys.argv.pop(1) if len(sys.argv) > 1 else "nkdb"
ETX = "\x03"


def nkdb(*args, check=True):
    result = subprocess.run([NKDB, *map(str, args)], capture_output=True)
    if check and result.returncode != 0:
        raise AssertionError(f"nkdb {args} failed ({result.returncode}): {result.stderr.decode()}")
    return result


def load(table, header, rows):
    """Appends rows through nkdb load (values escaped as it reads them)."""
    def esc(value):
        return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")
    text = "\t".join(header) + "\n" + "".join("\t".join(esc(v) for v in row) + "\n" for row in rows)
    subprocess.run([NKDB, "load", table], input=text.encode("utf-8"), check=True, capture_output=True)


def unescape(value):
    """A value as nkdb dump escapes it."""
    out, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            out.append({"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}[value[i + 1]])
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


def records(path):
    return list(dbfread.DBF(path, encoding="utf-8", char_decode_errors="strict"))


class Interchange(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.dir.name, name)
        self.table = self.path("data.dbf")
        nkdb("create", self.table)

    def tearDown(self):
        self.dir.cleanup()

    def test_csv_reads_a_commas_and_quotes_export(self):
        rows = [
            ["He said \"hi\"", "http://a.example/?q=1,2", "first line\r\nsecond, \"line\"", "03/07/1999"],
            ["plain", "", "", ""],
        ]
        load(self.table, ["TITLE", "ADDRESS", "DESCR", "RDATE"],
             [[r[0], r[1], r[2], "19990307" if r[3] else ""] for r in rows])
        out = self.path("out.txt")
        result = nkdb("export-text", self.table, out, "--fields", "TITLE,ADDRESS,DESCR,RDATE",
                      "--separator", "comma", "--delimiter", "quote")
        self.assertEqual(result.stdout.decode(), "exported 2 records\n")
        with open(out, newline="", encoding="utf-8") as f:
            read = list(csv.reader(f))
        self.assertEqual(read, [[r[0], r[1], ETX + r[2] + ETX, r[3]] for r in rows])

    def test_text_round_trip_through_the_tool(self):
        nkdb("fill", self.table, 300, "--seed", 5)
        fields = "TITLE,ADDRESS,CATEG1,KEYWORDS,RDATE,DESCR,NOTES,USER1"
        for separator, delimiter in [("tab", "none"), ("comma", "quote"), (";", "'")]:
            out = self.path("out.txt")
            nkdb("export-text", self.table, out, "--fields", fields, "--separator", separator,
                 "--delimiter", delimiter, "--date-format", "dmy")
            back = self.path("back.dbf")
            nkdb("create", back)
            result = nkdb("import-text", back, out, "--fields", fields, "--separator", separator,
                          "--delimiter", delimiter, "--date-format", "dmy")
            self.assertEqual(result.stdout.decode(), "imported 300 records\n")
            names = fields.split(",")
            source = [[r[n] for n in names] for r in records(self.table)]
            copied = records(back)
            # Memos come back as prefixes from this reader (see the engine notes).
            for want, got in zip(source, copied):
                for name, value in zip(names, want):
                    if name in ("DESCR", "NOTES"):
                        self.assertTrue((got[name] or "").startswith(value or ""), (separator, name))
                    else:
                        self.assertEqual(got[name], value, (separator, name))
            self.assertEqual({r["FMARK"] for r in copied}, {"2"})
            self.assertEqual(len({r["RECNO"] for r in copied}), 300)
            nkdb("remove", back)

    def test_dbfread_reads_the_dbase_export_field_for_field(self):
        nkdb("fill", self.table, 250, "--seed", 9)
        out = self.path("SITES.DBF")
        self.assertEqual(nkdb("export-dbf", self.table, out).stdout.decode(), "exported 250 records\n")
        source, copied = records(self.table), records(out)
        self.assertEqual(len(copied), 250)
        for want, got in zip(source, copied):
            self.assertEqual(list(got.keys()), list(want.keys()))
            for name, value in want.items():
                if name in ("DESCR", "NOTES", "LOGO", "PICTURE"):
                    continue
                self.assertEqual(got[name], value, name)
        # Memo texts: the independent reader returns them with the bytes that
        # follow in their block, so compare what the tool reads as prefixes.
        dumped = nkdb("dump", out).stdout.decode("utf-8").splitlines()
        for line, got in zip(dumped, copied):
            self.assertTrue((got["DESCR"] or "").startswith(unescape(line.split("\t")[17])))
        # The template's two tags came along.
        tags = nkdb("tags", out).stdout.decode()
        self.assertIn("IDX0", tags)
        self.assertIn("IDX1", tags)

    def test_a_dbase_iii_table_of_another_program_imports_by_field_name(self):
        nkdb("fill", self.table, 3, "--seed", 1)
        foreign = self.path("foreign.dbf")
        t = dbf.Table(foreign, "title C(30); rdate D; descr M; extra C(10); recno N(5,0)",
                      dbf_type="db3", codepage="cp1252")
        t.open(mode=dbf.READ_WRITE)
        t.append(("Caf\u00e9 \u201cquoted\u201d", datetime.date(1999, 5, 6), "Stra\u00dfe\r\nzwei", "x", 7))
        t.append(("second", None, "", "y", 8))
        t.close()
        result = nkdb("import-dbf", self.table, foreign)
        self.assertEqual(result.stdout.decode(), "imported 2 records\n")
        self.assertIn("fields not imported: EXTRA", result.stderr.decode())
        rows = records(self.table)
        self.assertEqual(len(rows), 5)
        first, second = rows[3], rows[4]
        self.assertEqual(first["TITLE"], "Caf\u00e9 \u201cquoted\u201d")
        self.assertEqual(first["RDATE"], datetime.date(1999, 5, 6))
        self.assertTrue(first["DESCR"].startswith("Stra\u00dfe\r\nzwei"))
        self.assertEqual(second["TITLE"], "second")
        self.assertIsNone(second["RDATE"])
        # New numbers above the table's, not the file's 7 and 8.
        numbers = [r["RECNO"] for r in rows]
        self.assertEqual(len(set(numbers)), 5)
        self.assertGreater(min(first["RECNO"], second["RECNO"]), max(numbers[:3]))
        self.assertEqual({first["FMARK"], second["FMARK"]}, {"2"})

        other = self.path("other.dbf")
        t = dbf.Table(other, "name C(10); recno N(5,0)", dbf_type="db3")
        t.open(mode=dbf.READ_WRITE)
        t.append(("n", 1))
        t.close()
        refused = nkdb("import-dbf", self.table, other, check=False)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("The file has none of this database's fields!!!", refused.stderr.decode())
        self.assertEqual(len(records(self.table)), 5)

    def test_usage_and_missing_files(self):
        self.assertEqual(nkdb("export-text", self.table, self.path("o.txt"), check=False).returncode, 2)
        self.assertEqual(nkdb("export-text", self.table, self.path("o.txt"), "--fields", "PICTURE",
                              check=False).returncode, 2)
        self.assertEqual(nkdb("export-text", self.table, self.path("o.txt"), "--fields", "TITLE",
                              "--separator", "x", "--delimiter", "x", check=False).returncode, 2)
        self.assertEqual(nkdb("import-text", self.table, self.path("none.txt"), "--fields", "TITLE",
                              check=False).returncode, 5)
        self.assertEqual(nkdb("import-dbf", self.table, self.path("none.dbf"), check=False).returncode, 5)
        failed = nkdb("export-text", self.table, self.path("no/dir/o.txt"), "--fields", "TITLE", check=False)
        self.assertEqual(failed.returncode, 1)
        self.assertIn("Could Not Create A File For Export!!!", failed.stderr.decode())


if __name__ == "__main__":
    unittest.main()
