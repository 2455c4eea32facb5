#!/usr/bin/env bash
# s2t --table writing the benchmarks' million-record GBK table (282 MB, see MillionTable.h) in
# UTF-8, by words and with --chars, each beside cp of the same table, run in turn RUNS times
# (default 7), so that a drift of the machine's speed touches both alike: the medians of the
# wall and processor times (user + system) of each, their ratio, and cvconv's peak memory
# (GNU time's maximum resident set). The table is written once, by cvconv_table_bench, into
# FOLDER (default /tmp/cvconv-table-bench) and reused.
#
#     bench/cvconv_utf8_table.sh [FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/build/bin"
folder=${1:-/tmp/cvconv-table-bench}
runs=${RUNS:-7}
table="$folder/million.dbf"
[ -f "$table" ] || "$bin/cvconv_table_bench" --dir "$folder" --runs 1 > /dev/null
out=$(mktemp -d "${TMPDIR:-/tmp}/cvconv-utf8-table.XXXXXX")
trap 'rm -rf "$out"' EXIT
cat "$table" > /dev/null  # in the page cache

# One run of "$@": "wall cpu peak-KiB" on standard output.
timed() {
  /usr/bin/time -f "%e %U %S %M" -o "$out/time" "$@" > /dev/null 2>&1
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out/time"
}
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
column() { awk -v k="$1" '{ print $k }' | median; }

echo "nproc $(nproc), $runs runs each; $(uptime | sed 's/.*load/load/')"
printf "%-28s %9s %9s %9s %9s %10s\n" "cvconv s2t --table" "wall" "cp wall" "ratio" "cpu" "peak"
for options in "" "--chars"; do
  a="" b=""
  for _ in $(seq "$runs"); do
    a+="$(timed "$bin/cvconv" s2t $options --table -f gbk --truncate --quiet -o "$out/utf8.dbf" "$table")"$'\n'
    b+="$(timed cp "$table" "$out/cp.dbf")"$'\n'
  done
  wall=$(printf %s "$a" | column 1) cpu=$(printf %s "$a" | column 2) peak=$(printf %s "$a" | column 3)
  cpwall=$(printf %s "$b" | column 1)
  awk -v n="${options:-by words}" -v a="$wall" -v b="$cpwall" -v c="$cpu" -v p="$peak" \
    'BEGIN { printf "%-28s %8.3fs %8.3fs %8.2fx %8.2fs %6.1f MiB\n", n, a, b, a / b, c, p / 1024 }'
done
