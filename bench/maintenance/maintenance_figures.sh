#!/bin/sh
# Whole-process figures of database maintenance beside sqlite3 on the same
# rows, in one run: reindex beside REINDEX, pack (every tenth record
# deleted) beside VACUUM, backup beside .backup, restore beside .restore,
# repair beside .recover. Not a test: run it by hand. Delete Selected
# Records has a program of its own: nk_bench_delete_selected (make bench).
#   bench/maintenance/maintenance_figures.sh build/release/tools/nkdb/nkdb [RECORDS]
set -eu
NKDB=$(realpath "$1")
RECORDS=${2:-1000000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DB="$WORK/db"
mkdir -p "$DB"

# "wall/cpu" seconds of the whole process (cpu: user + system, children
# included): the machine may be shared, and the CPU time shows it.
seconds() {
    /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$@" >/dev/null 2>&1 || echo "  (exit $?: $*)" >&2
    awk '{ printf "%.2f/%.2f", $1, $2 + $3 }' "$WORK/time"
}
line() { printf '%-26s %13s s   %-20s %13s s\n' "$1" "$2" "$3" "$4"; }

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

echo "Same run, same rows ($RECORDS records, every tenth deleted; seconds wall/cpu):"
line "reindex (nkdb regen)" "$(seconds "$NKDB" regen "$DB/data.dbf")" "sqlite3 REINDEX" "$(seconds sqlite3 "$WORK/peer.db" "REINDEX")"
line "pack (nkdb pack)" "$(seconds "$NKDB" pack "$DB/data.dbf")" "sqlite3 VACUUM" "$(seconds sqlite3 "$WORK/peer.db" "VACUUM")"
line "backup (nkdb backup)" "$(seconds "$NKDB" backup "$DB")" "sqlite3 .backup" "$(seconds sqlite3 "$WORK/peer.db" ".backup '$WORK/peer-backup.db'")"
line "restore (nkdb restore)" "$(seconds "$NKDB" restore "$DB")" "sqlite3 .restore" "$(seconds sqlite3 "$WORK/peer.db" ".restore '$WORK/peer-backup.db'")"
# .recover needs a sqlite3 built with the dbpage table; without it, it
# writes a few statements and fails, and there is no peer figure for the
# repair.
peer_repair=$(seconds sh -c "sqlite3 '$WORK/peer.db' .recover 2>/dev/null | sqlite3 '$WORK/peer-recovered.db' 2>/dev/null")
count_sql="SELECT count(*) FROM records"
if [ "$(sqlite3 "$WORK/peer-recovered.db" "$count_sql" 2>/dev/null)" != "$(sqlite3 "$WORK/peer.db" "$count_sql")" ]; then
    peer_repair="n/a"
fi
line "repair (nkdb repair)" "$(seconds "$NKDB" repair "$DB")" "sqlite3 .recover" "$peer_repair"
"$NKDB" verify "$DB/data.dbf" && echo "the repaired table verifies; $("$NKDB" count "$DB/data.dbf") records"
