#!/usr/bin/python3
"""Our bookmark export as browsers and bookmark managers read it.

A bookmark file with the awkward things (markup characters and entities in
titles and addresses, non-ASCII titles, folders, descriptions) is imported
with nkdb and exported again; then headless chromium must list every link
with its address and title, and buku must import every address with its
title. Exits 77 (skipped) where chromium or buku is missing.

Usage: browsers_read_export_test.py NKDB
"""
import html.parser
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

SKIP = 77

SITES = [
    ("Home", "http://home.example/"),
    ("R&D <lab> \"quoted\"", "http://lab.example/?a=1&copy=2&lt=3"),
    ("Caf\u00e9 \u2013 \u65e5\u672c", "https://caf\u00e9.example/men\u00fc"),
    ("A < B > C", "http://cmp.example/?q=a<b"),
    ("It's", "http://quote.example/it's"),
]


def escaped(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def source_file(path):
    lines = ["<!DOCTYPE NETSCAPE-Bookmark-file-1>", "<DL><p>", "<DT><H3>Folder</H3>", "<DL><p>"]
    for number, (title, address) in enumerate(SITES):
        lines.append(f'<DT><A HREF="{escaped(address)}" ADD_DATE="{1600000000 + number}" '
                     f'TAGS="t{number}">{escaped(title)}</A>')
        lines.append(f"<DD>About {escaped(title)}")
    lines += ["</DL><p>", "</DL><p>"]
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


class Links(html.parser.HTMLParser):
    """The links of a document: (href, text)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self._href = None
        self._text = []

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self._href = dict(attrs).get("href")
            self._text = []

    def handle_data(self, data):
        if self._href is not None:
            self._text.append(data)

    def handle_endtag(self, tag):
        if tag == "a" and self._href is not None:
            self.links.append((self._href, "".join(self._text)))
            self._href = None


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, timeout=90, **kwargs)


def main():
    nkdb = sys.argv[1]
    chromium = shutil.which("chromium")
    buku = shutil.which("buku")
    if not chromium or not buku:
        print("chromium or buku is missing")
        return SKIP
    expected = [(address, title) for title, address in SITES]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source.html")
        exported = os.path.join(work, "exported.html")
        table = os.path.join(work, "sites.dbf")
        source_file(source)
        run([nkdb, "create", table])
        run([nkdb, "import-bookmarks", table, source, "--folders"])
        run([nkdb, "export-bookmarks", table, exported])

        dom = run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom",
                   "file://" + exported], env=dict(os.environ, HOME=work)).stdout.decode("utf-8")
        parser = Links()
        parser.feed(dom)
        failures = []
        if parser.links != expected:
            failures.append(f"chromium read {parser.links}, expected {expected}")

        data = os.path.join(work, "xdg")
        os.makedirs(data)
        run([buku, "--nostdin", "--tacit", "-i", exported], stdin=subprocess.DEVNULL,
            env=dict(os.environ, XDG_DATA_HOME=data, HOME=work))
        with sqlite3.connect(os.path.join(data, "buku", "bookmarks.db")) as db:
            stored = sorted(db.execute("SELECT URL, metadata FROM bookmarks").fetchall())
        if stored != sorted(expected):
            failures.append(f"buku stored {stored}, expected {sorted(expected)}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
