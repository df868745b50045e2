#!/bin/bash
# Figures for bookmark files: nkdb importing a generated file of COUNT
# bookmarks (50 folders, ADD_DATE, TAGS, a description per link) into an
# empty database, buku importing the same file in the same run, and nkdb
# exporting the records again. Prints whole-process seconds and the ratio.
#
# Usage: bench/bookmarks/bookmark_figures.sh [COUNT] [NKDB]
set -euo pipefail
count=${1:-100000}
here=$(cd "$(dirname "$0")" && pwd)
nkdb=${2:-$here/../../build/release/tools/nkdb/nkdb}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/generate_bookmarks.py" "$count" "$work/bookmarks.html"
"$nkdb" create "$work/sites.dbf" >/dev/null

seconds() { # command... : prints the wall time of the whole process
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; return 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

size=$(du -k "$work/bookmarks.html" | cut -f1)
echo "bookmark file: $count links, $size kB"
nk_import=$(seconds "$nkdb" import-bookmarks "$work/sites.dbf" "$work/bookmarks.html" --folders)
echo "nkdb import-bookmarks: $nk_import s"
mkdir -p "$work/xdg"
buku_import=$(XDG_DATA_HOME="$work/xdg" seconds buku --nostdin --tacit -i "$work/bookmarks.html")
echo "buku -i:               $buku_import s"
echo "ratio buku / nkdb:     $(echo "scale=1; $buku_import / $nk_import" | bc)"
nk_export=$(seconds "$nkdb" export-bookmarks "$work/sites.dbf" "$work/out.html")
echo "nkdb export-bookmarks: $nk_export s ($(grep -c '<DT><A ' "$work/out.html") links)"
