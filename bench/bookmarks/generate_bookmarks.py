#!/usr/bin/python3
"""Writes a bookmark file as today's browsers and managers write it: LF line
ends, 50 folders, ADD_DATE and TAGS on every link, a DD description per
link, entities in titles and addresses.

Usage: generate_bookmarks.py COUNT FILE
"""
import sys

def main():
    count = int(sys.argv[1])
    folders = 50
    per_folder = (count + folders - 1) // folders
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as out:
        out.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                  '<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">\n'
                  "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n")
        written = 0
        for folder in range(folders):
            out.write(f'    <DT><H3 ADD_DATE="1600000000" LAST_MODIFIED="1600000000">Folder {folder} &amp; co</H3>\n'
                      "    <DL><p>\n")
            for _ in range(per_folder):
                if written == count:
                    break
                i = written
                out.write(f'        <DT><A HREF="https://site{i}.example.com/path/{i}?a=1&amp;b={i % 97}" '
                          f'ADD_DATE="{1500000000 + i}" LAST_MODIFIED="{1600000000 + i}" '
                          f'TAGS="tag{i % 13},group{i % 7}">Site {i} &#8211; caf\u00e9 &lt;{i % 11}&gt;</A>\n'
                          f"        <DD>Notes on site {i}: a page worth keeping\n")
                written += 1
            out.write("    </DL><p>\n")
        out.write("</DL><p>\n")

if __name__ == "__main__":
    main()
