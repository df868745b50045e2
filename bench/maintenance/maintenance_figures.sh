#!/bin/sh
# Whole-process figures of database maintenance beside sqlite3 on the same
# rows, in one run: reindex beside REINDEX, pack (every tenth record
# deleted) beside VACUUM, backup beside .backup, restore beside .restore,
# repair beside .recover. Not a test: run it by hand.
#   bench/maintenance/maintenance_figures.sh build/release/tools/nkdb/nkdb [RECORDS]
set -eu
NKDB=$(realpath "$1")
RECORDS=${2:-1000000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DB="$WORK/db"
mkdir -p "$DB"

seconds() {
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || echo "  (exit $?: $*)" >&2
    end=$(date +%s.%N)
    echo "$end $start" | awk '{ printf "%.2f", $1 - $2 }'
}
line() { printf '%-34s %9s s   %-22s %9s s\n' "$1" "$2" "$3" "$4"; }

echo "Filling $RECORDS records..."
"$NKDB" create "$DB/data.dbf"
"$NKDB" fill "$DB/data.dbf" "$RECORDS" --seed 1 >/dev/null
"$NKDB" addtag "$DB/data.dbf" IDX0 "STR(RECNO, 20, 4)"
"$NKDB" addtag "$DB/data.dbf" IDX1 "UPPER(TITLE)"

# The same rows in sqlite3, with the same two indexes; every tenth record
# deleted in both.
"$NKDB" dump "$DB/data.dbf" > "$WORK/rows.tsv"
/usr/bin/python3 - "$WORK/rows.tsv" "$WORK/peer.db" "$DB/data.dbf" <<'PY'
import mmap, sqlite3, struct, sys
rows, peer, dbf = sys.argv[1:4]
con = sqlite3.connect(peer)
with open(rows, encoding="utf-8", errors="replace") as f:
    first = f.readline().rstrip("\n").split("\t")
    width = len(first)
    cols = ", ".join("c%d" % i for i in range(width))
    con.execute("CREATE TABLE records (%s)" % cols)
    marks = ", ".join("?" * width)
    def all_rows():
        yield first
        for line in f:
            values = line.rstrip("\n").split("\t")
            yield (values + [""] * width)[:width]
    con.executemany("INSERT INTO records VALUES (%s)" % marks, all_rows())
con.execute("CREATE INDEX idx0 ON records (c1)")
con.execute("CREATE INDEX idx1 ON records (upper(c3))")
con.execute("DELETE FROM records WHERE rowid % 10 = 0")
con.commit()
con.close()
with open(dbf, "r+b") as f:
    m = mmap.mmap(f.fileno(), 0)
    count, header, length = struct.unpack_from("<IHH", m, 4)
    for n in range(10, count + 1, 10):
        m[header + (n - 1) * length] = ord("*")
    m.flush()
PY
"$NKDB" regen "$DB/data.dbf"

echo "Same run, same rows ($RECORDS records, every tenth deleted):"
line "reindex (nkdb regen)" "$(seconds "$NKDB" regen "$DB/data.dbf")" "sqlite3 REINDEX" "$(seconds sqlite3 "$WORK/peer.db" "REINDEX")"
line "pack (nkdb pack)" "$(seconds "$NKDB" pack "$DB/data.dbf")" "sqlite3 VACUUM" "$(seconds sqlite3 "$WORK/peer.db" "VACUUM")"
line "backup (nkdb backup)" "$(seconds "$NKDB" backup "$DB")" "sqlite3 .backup" "$(seconds sqlite3 "$WORK/peer.db" ".backup '$WORK/peer-backup.db'")"
line "restore (nkdb restore)" "$(seconds "$NKDB" restore "$DB")" "sqlite3 .restore" "$(seconds sqlite3 "$WORK/peer.db" ".restore '$WORK/peer-backup.db'")"
# .recover needs a sqlite3 built with the dbpage table; without it there is
# no peer figure for the repair.
if sqlite3 "$WORK/peer.db" ".recover" 2>/dev/null | head -c 1 | grep -q .; then
    peer_repair=$(seconds sh -c "sqlite3 '$WORK/peer.db' .recover | sqlite3 '$WORK/peer-recovered.db'")
else
    peer_repair="n/a"
fi
line "repair (nkdb repair)" "$(seconds "$NKDB" repair "$DB")" "sqlite3 .recover" "$peer_repair"
"$NKDB" verify "$DB/data.dbf" && echo "the repaired table verifies; $("$NKDB" count "$DB/data.dbf") records"
