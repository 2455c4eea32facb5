#!/bin/sh
# s2t --table writing the benchmarks' million-record GBK table (282 MB, see MillionTable.h) in
# UTF-8, by words and with --chars, each beside cp of the same table, in turn (farm-bench: A B A
# B, the ratio pair by pair), with its peak memory. The table is written once, by
# cvconv_table_bench, into FOLDER (default /tmp/cvconv-table-bench) and reused.
#
#     bench/cvconv_utf8_table.sh [FOLDER]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/build/bin"
folder=${1:-/tmp/cvconv-table-bench}
table="$folder/million.dbf"
[ -f "$table" ] || "$bin/cvconv_table_bench" --dir "$folder" --runs 1 >/dev/null
out=$(mktemp -d "${TMPDIR:-/tmp}/cvconv-utf8-table.XXXXXX")
trap 'rm -rf "$out"' EXIT
echo "nproc $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
for options in "" "--chars"; do
    echo "== cvconv s2t $options --table -f gbk --truncate --quiet, beside cp"
    farm-bench -n 5 --timeout 600 --vs "cp $table $out/cp.dbf" -- \
        "$bin/cvconv" s2t $options --table -f gbk --truncate --quiet -o "$out/utf8.dbf" "$table"
done
