"""Index tags through nkdb, checked against independent sorts and dbfread."""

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


def nkdb(*args, check=True, stdin=None):
    result = subprocess.run([NKDB, *map(str, args)], capture_output=True, input=stdin)
    if check and result.returncode != 0:
        raise AssertionError(f"nkdb {args} failed ({result.returncode}): {result.stderr.decode()}")
    return result


def upper_az(text):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in text)


def make_titles(count, seed):
    rnd = random.Random(seed)
    pieces = ["alpha", "Beta", "gamma", "Äpfel", "öl", "~tilde", "#hash", "42", "zebra", "été", "Ñu",
              "x", "Zürich", "apple", "1st", "_under", "[bracket", "~", "a", "Z"]
    titles = []
    for _ in range(count):
        words = [rnd.choice(pieces) for _ in range(rnd.randint(1, 3))]
        if rnd.random() < 0.2:
            words.insert(0, str(rnd.randint(0, 999)))
        titles.append(" ".join(words)[:100] if rnd.random() > 0.02 else "")
    return titles


def key_of(title):
    # UPPER(TITLE) on a C(100) field: the stored bytes, upper-cased a-z only,
    # padded to 100 bytes.
    return upper_az(title).encode("utf-8").ljust(100, b" ")


def letter_bounds(letter):
    low = b"\x01" if letter == "A" else letter.encode()
    high = b"\xff" if letter == "Z" else letter.encode() + b"\xff"
    return low, high


def escape_bound(raw):
    return "".join(f"\\x{b:02x}" if b < 0x20 or b >= 0x7f or b == 0x5c else chr(b) for b in raw)


class NkdbIndexTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        nkdb("create-templates", self.dir.name)
        self.data = os.path.join(self.dir.name, "data.dbf")

    def tearDown(self):
        self.dir.cleanup()

    def load_titles(self, titles):
        lines = ["RECNO\tTITLE"] + [f"{i + 1}\t{t}" for i, t in enumerate(titles)]
        nkdb("load", self.data, "-", stdin=("\n".join(lines) + "\n").encode())

    def listed(self, *args):
        out = nkdb("list", self.data, *args).stdout
        return [line.split(b"\t", 1) for line in out.split(b"\n") if line]

    def test_title_order_and_letter_counts_match_an_independent_sort(self):
        titles = make_titles(20000, 11)
        self.load_titles(titles)
        nkdb("addtag", self.data, "TITLE", "UPPER(TITLE)")
        nkdb("addtag", self.data, "TITLED", "UPPER(TITLE)", "--descending")

        expected = sorted(range(len(titles)), key=lambda i: (key_of(titles[i]), i))
        rows = self.listed("--tag", "TITLE")
        self.assertEqual([int(r[0]) for r in rows], [i + 1 for i in expected])
        self.assertEqual([r[1] for r in rows[:50]], [key_of(titles[i]) for i in expected[:50]])
        self.assertEqual([int(r[0]) for r in self.listed("--tag", "TITLED")], [i + 1 for i in reversed(expected)])

        total = 0
        for letter in "ABCMXZ":
            low, high = letter_bounds(letter)
            want = sum(1 for t in titles if low <= key_of(t) <= high.ljust(100, b"\xff"))
            for tag in ("TITLE", "TITLED"):
                for a, b in ((low, high), (high, low)):
                    got = nkdb("count", self.data, "--tag", tag, "--range", escape_bound(a), escape_bound(b))
                    self.assertEqual(int(got.stdout), want, (letter, tag))
            total += want
        # Paging by position lands where the sort says.
        page = self.listed("--tag", "TITLE", "--from", 19990, "--count", 5)
        self.assertEqual([int(r[0]) for r in page], [i + 1 for i in expected[19990:19995]])

    def test_tags_stay_right_while_another_process_walks_them(self):
        titles = make_titles(3000, 5)
        self.load_titles(titles)
        nkdb("addtag", self.data, "TITLE", "UPPER(TITLE)")
        rnd = random.Random(9)
        changes = "".join(f"{rnd.randint(1, 3000)}\tTITLE={rnd.choice(make_titles(50, rnd.random()))}\n"
                          for _ in range(10000))
        writer = subprocess.Popen([NKDB, "update", self.data, "-"], stdin=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        writer.stdin.write(changes.encode())
        writer.stdin.close()
        walks = 0
        while writer.poll() is None or walks == 0:
            rows = self.listed("--tag", "TITLE")
            keys = [r[1] for r in rows]
            # A walk is no snapshot: a record whose key moves ahead may be met
            # twice, but every step goes forward in key order.
            self.assertEqual(keys, sorted(keys))
            self.assertEqual(int(nkdb("count", self.data, "--tag", "TITLE").stdout), 3000)
            walks += 1
        self.assertEqual(writer.wait(), 0, writer.stderr.read().decode())
        writer.stderr.close()
        nkdb("verify", self.data)
        self.assertEqual(len(list(dbfread.DBF(self.data, encoding="utf-8"))), 3000)

    def test_killed_fill_with_three_tags_is_rebuilt(self):
        nkdb("addtag", self.data, "TITLE", "UPPER(TITLE)")
        nkdb("addtag", self.data, "RDATE", "DTOS(RDATE)")
        nkdb("addtag", self.data, "DESCNO", "STR(999999999999999999-RECNO, 20, 4)")
        writer = subprocess.Popen([NKDB, "fill", self.data, "100000", "--seed", "8"])
        time.sleep(random.uniform(0.1, 0.6))
        writer.send_signal(signal.SIGKILL)
        writer.wait()
        self.assertEqual(nkdb("verify", self.data).stdout.strip(), b"ok")
        records = len(list(dbfread.DBF(self.data, encoding="utf-8")))
        self.assertGreater(records, 0)
        for tag in ("TITLE", "RDATE", "DESCNO"):
            self.assertEqual(int(nkdb("count", self.data, "--tag", tag).stdout), records)
        recnos = [int(r[0]) for r in self.listed("--tag", "DESCNO")]
        self.assertEqual(recnos, sorted(recnos, reverse=True))

    def test_forty_eighth_tag_is_refused(self):
        nkdb("fill", self.data, 20, "--seed", 1)
        for n in range(47):
            nkdb("addtag", self.data, f"T{n}", "UPPER(TITLE)" if n % 2 else "DTOS(RDATE)")
        result = nkdb("addtag", self.data, "T47", "UPPER(TITLE)", check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("47", result.stderr.decode())
        nkdb("fill", self.data, 5)
        nkdb("verify", self.data)
        self.assertEqual(len(nkdb("tags", self.data).stdout.splitlines()), 47)
        bad = nkdb("addtag", self.data, "BAD", "UPPER(NOFIELD)", check=False)
        self.assertNotEqual(bad.returncode, 0)
        self.assertIn("NOFIELD", bad.stderr.decode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
