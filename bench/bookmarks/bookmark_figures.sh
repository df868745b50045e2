#!/bin/bash
# Figures for bookmark files: nkdb importing a generated file of COUNT
# bookmarks (50 folders, ADD_DATE, TAGS, a description per link) into an
# empty database, buku importing the same file in the same run, and nkdb
# exporting the records again. Prints whole-process seconds (wall and CPU)
# and the ratios.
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

# Prints "wall cpu" seconds of the whole process (cpu: user + system).
seconds() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" </dev/null \
        || { cat "$work/stderr" >&2; return 1; }
    awk '{ printf "%.2f %.2f", $1, $2 + $3 }' "$work/time"
}
# ratio "wall cpu" "wall cpu": both ratios of the first to the second.
ratio() {
    echo "$1 $2" | awk '{ printf "wall %s, cpu %s", ($3 > 0 ? sprintf("%.1f", $1 / $3) : "-"),
                          ($4 > 0 ? sprintf("%.1f", $2 / $4) : "-") }'
}

size=$(du -k "$work/bookmarks.html" | cut -f1)
echo "bookmark file: $count links, $size kB (seconds: wall, cpu)"
nk_import=$(seconds "$nkdb" import-bookmarks "$work/sites.dbf" "$work/bookmarks.html" --folders)
echo "nkdb import-bookmarks: $nk_import"
mkdir -p "$work/xdg"
buku_import=$(XDG_DATA_HOME="$work/xdg" HOME="$work" seconds buku --nostdin --tacit -i "$work/bookmarks.html")
echo "buku -i:               $buku_import"
echo "ratio buku / nkdb:     $(ratio "$buku_import" "$nk_import")"
nk_export=$(seconds "$nkdb" export-bookmarks "$work/sites.dbf" "$work/out.html")
echo "nkdb export-bookmarks: $nk_export ($(grep -c '<DT><A ' "$work/out.html") links)"
