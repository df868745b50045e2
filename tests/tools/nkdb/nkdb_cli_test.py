"""nkdb from the outside: what it writes, an independent dBase reader reads."""

import hashlib
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbfread

NKDB = sys.argv.pop(1) if len(sys.argv) > 1 else "nkdb"

LOCKED, IN_USE = 3, 4


def nkdb(*args, check=True):
    result = subprocess.run([NKDB, *map(str, args)], capture_output=True)
    if check and result.returncode != 0:
        raise AssertionError(f"nkdb {args} failed ({result.returncode}): {result.stderr.decode()}")
    return result


def unescape(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            out.append({"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}[value[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def dump(path):
    lines = nkdb("dump", path).stdout.decode("utf-8").splitlines()
    return [[unescape(v) for v in line.split("\t")] for line in lines]


def read_dbf(path):
    table = dbfread.DBF(path, encoding="utf-8", char_decode_errors="strict")
    return table, list(table)


def release(process):
    process.kill()
    process.wait()
    process.stdout.close()
    process.stderr.close()


def header_count(path):
    """The record count in a dBase header, 0 while the file is not there."""
    try:
        with open(path, "rb") as f:
            header = f.read(8)
    except FileNotFoundError:
        return 0
    return int.from_bytes(header[4:8], "little") if len(header) == 8 else 0


def checksum(*paths):
    digest = hashlib.sha256()
    for path in paths:
        with open(path, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()


def hold(*args):
    """Starts an nkdb command that holds something; returns once it holds it."""
    process = subprocess.Popen([NKDB, *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = process.stdout.readline().decode().strip()
    if line != "holding":
        process.kill()
        raise AssertionError(f"nkdb {args} did not start holding: {process.stderr.read().decode()}")
    return process


class NkdbTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        nkdb("create-templates", self.root)
        self.data = os.path.join(self.root, "data.dbf")

    def tearDown(self):
        self.dir.cleanup()

    def compare_with_dbfread(self, path):
        """Every text, number and date field of every record agrees."""
        table, records = read_dbf(path)
        rows = dump(path)
        self.assertEqual(len(records), len(rows))
        for record, row in zip(records, rows):
            for field, value in zip(table.fields, row[1:]):
                if field.type == "C":
                    self.assertEqual(record[field.name] or "", value, field.name)
                elif field.type == "N":
                    self.assertEqual(record[field.name], int(value) if value else None)
                elif field.type == "D":
                    expected = record[field.name].strftime("%Y%m%d") if record[field.name] else ""
                    self.assertEqual(expected, value)
        return len(records)

    def test_templates_and_filled_table_read_elsewhere(self):
        table = dbfread.DBF(self.data, encoding="utf-8")
        self.assertEqual((table.header.dbversion, len(table.fields)), (139, 19))
        nkdb("fill", self.data, 1000, "--seed", 7)
        nkdb("delete", self.data, 500)
        self.assertEqual(self.compare_with_dbfread(self.data), 999)
        titles = "".join(row[3] for row in dump(self.data))
        self.assertRegex(titles, "[äöüßÅØéï]")
        # RECNO goes on from the largest one.
        nkdb("fill", self.data, 1)
        self.assertEqual(int(dump(self.data)[-1][1]), 1001)

    def test_records_appended_here_are_numbered_by_the_catalog_beside_the_table(self):
        catalog = os.path.join(self.root, "master.dbf")
        entries = os.path.join(self.root, "entries.txt")
        with open(entries, "w") as f:
            f.write("FILENAME\tDBNAME\tCOUNTER\nother.dbf\tOther\t90\nDATA.DBF\tMine\t7\n")
        nkdb("load", catalog, entries)
        nkdb("fill", self.data, 5, "--seed", 5)
        rows = os.path.join(self.root, "rows.txt")
        with open(rows, "w") as f:
            f.write("TITLE\tRECNO\nno number\t\nbrings 50\t50\nno number either\n")
        nkdb("load", self.data, rows)
        numbers = [int(r["RECNO"]) for r in dbfread.DBF(self.data, encoding="utf-8")]
        self.assertEqual(numbers, [8, 9, 10, 11, 12, 13, 50, 14])
        counters = {r["FILENAME"]: int(r["COUNTER"]) for r in dbfread.DBF(catalog, encoding="utf-8")}
        self.assertEqual(counters, {"other.dbf": 90, "DATA.DBF": 50})
        # A table without a catalog entry numbers on from its largest record.
        os.remove(catalog)
        nkdb("fill", self.data, 1)
        self.assertEqual(int(dump(self.data)[-1][1]), 51)

    def test_bench_runs_again_in_the_same_directory(self):
        directory = os.path.join(self.root, "bench")
        os.mkdir(directory)
        for _ in range(2):
            out = nkdb("bench", "--records", 300, "--dir", directory).stdout.decode()
            self.assertIn("build a new tag on UPPER(TITLE)", out)
            if "sqlite3" in out:  # both engines count the same rows, not the last run's too
                self.assertIn("letters counted 300 (sqlite3 300)", out)

    def test_pictures_and_memos_come_back_unchanged(self):
        nkdb("fill", self.data, 5, "--seed", 1)
        picture = bytes(random.Random(3).randrange(256) for _ in range(5000)) + b"\x1a\x00\x1f"
        source = os.path.join(self.root, "in.bin")
        target = os.path.join(self.root, "out.bin")
        with open(source, "wb") as f:
            f.write(picture)
        nkdb("put-blob", self.data, 2, "PICTURE", source)
        nkdb("get-blob", self.data, 2, "PICTURE", target)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), picture)

        memo = "first line\r\nzweite Zeile äöü\r\nthird line".encode()
        with open(source, "wb") as f:
            f.write(memo)
        nkdb("put-blob", self.data, 3, "DESCR", source)
        memo_file = os.path.join(self.root, "data.dbt")
        size = os.path.getsize(memo_file)
        for _ in range(10):
            nkdb("get-blob", self.data, 3, "DESCR", target)
            nkdb("put-blob", self.data, 3, "DESCR", target)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), memo)
        self.assertEqual(os.path.getsize(memo_file), size)
        self.assertEqual(nkdb("get", self.data, 3, "DESCR").stdout.decode(), memo.decode() + "\n")

    def test_a_locked_record_cannot_be_changed(self):
        nkdb("fill", self.data, 10, "--seed", 2)
        holder = hold("lock", self.data, 5, "--hold", 5)
        try:
            result = nkdb("set", self.data, 5, "TITLE=x", check=False)
            self.assertEqual(result.returncode, LOCKED)
            self.assertIn("locked", result.stderr.decode())
            nkdb("set", self.data, 6, "TITLE=y")
        finally:
            release(holder)
        nkdb("set", self.data, 5, "TITLE=x")
        self.assertEqual(dump(self.data)[4][3], "x")

    def test_an_open_table_is_never_replaced(self):
        nkdb("fill", self.data, 20, "--seed", 3)
        files = [self.data, os.path.join(self.root, "data.dbt")]
        before = checksum(*files)
        holder = hold("open", self.data, "--hold", 10)
        try:
            for args in (["rename", self.data, os.path.join(self.root, "x.dbf")],
                         ["empty", self.data], ["pack", self.data], ["remove", self.data],
                         ["copy", os.path.join(self.root, "list.dbf"), self.data],
                         ["open", self.data, "--exclusive", "--hold", 0]):
                result = nkdb(*args, check=False)
                self.assertEqual(result.returncode, IN_USE, args)
            self.assertEqual(checksum(*files), before)
        finally:
            release(holder)
        nkdb("pack", self.data)

    def test_two_writers_at_once(self):
        writers = [subprocess.Popen([NKDB, "fill", self.data, "5000", "--seed", str(s)]) for s in (1, 2)]
        self.assertEqual([w.wait() for w in writers], [0, 0])
        self.assertEqual(self.compare_with_dbfread(self.data), 10000)
        self.assertEqual(nkdb("count", self.data).stdout.strip(), b"10000")

    def test_killed_writer_leaves_a_readable_table(self):
        writer = subprocess.Popen([NKDB, "fill", self.data, "200000", "--seed", "4"])
        # Kill it once it has committed records, at a random moment after: on
        # a loaded machine a fixed delay can end before the first record.
        deadline = time.monotonic() + 60
        while header_count(self.data) == 0 and time.monotonic() < deadline:
            time.sleep(0.01)
        time.sleep(random.uniform(0.0, 0.3))
        writer.send_signal(signal.SIGKILL)
        writer.wait()
        count = self.compare_with_dbfread(self.data)
        self.assertGreater(count, 0)
        # Memos and pictures of every record read too.
        rows = dump(self.data)
        self.assertEqual(len(rows), count)


if __name__ == "__main__":
    unittest.main(verbosity=2)
