#!/usr/bin/env bash
# Every mode of cvconv, side by side with another build of it: text (-j 1, the default threads,
# -o, a pipe, --report, --strict, --phrases, big52gb) on the zh_CN catalogue text repeated to
# SIZE_MIB MiB (default 1024), and --table (plain, --quiet, --report) on the benchmarks'
# million-record table. Each command runs RUNS times (default 7), this build's and the other's
# in turn, so that a drift of the machine's speed touches both alike; the medians of the wall
# times are shown with their ratio (this / other: below 1 is faster).
#   bench/cvconv_modes.sh OTHER_CVCONV [FOLDER]
# FOLDER (default: a new folder under the build folder) holds the text and the table. Needs a
# Release build in build/ (tools/test makes one) and cvconv_table_bench's table (it writes it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
this="$bin/cvconv"
other=$(realpath "${1:?usage: cvconv_modes.sh OTHER_CVCONV [FOLDER]}")
folder=${2:-}
if [ -z "$folder" ]; then
  folder=$(mktemp -d "$top/build/modes.XXXXXX")
  trap 'rm -rf "$folder"' EXIT
fi
runs=${RUNS:-7}
gb="$folder/text.gb2312"
/usr/bin/python3 "$top/bench/catalog_corpus.py" > "$folder/catalogues" 2> /dev/null
size=$(( ${SIZE_MIB:-1024} << 20 ))
: > "$gb"
while [ "$(stat -c %s "$gb")" -lt "$size" ]; do cat "$folder/catalogues" "$folder/catalogues" >> "$gb"; done
truncate -s "$size" "$gb"
"$this" gb2big5 -o "$folder/text.big5" "$gb"
table="$folder/million.dbf"
"$bin/cvconv_table_bench" --dir "$folder" --runs 1 > /dev/null
cat "$gb" "$folder/text.big5" "$table" > /dev/null  # in the page cache

# The wall time in seconds of the shell command "$1".
seconds() {
  local start end
  start=$(date +%s.%N)
  eval "$1"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# One row: the command "$2" with CVCONV standing for the build, run by this and by the other.
compare() {
  local name=$1 command=$2 a="" b=""
  for _ in $(seq "$runs"); do
    a+="$(seconds "${command//CVCONV/$this}")"$'\n'
    b+="$(seconds "${command//CVCONV/$other}")"$'\n'
  done
  a=$(printf %s "$a" | median)
  b=$(printf %s "$b" | median)
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN { printf "%-40s %9.3f s %9.3f s %7.2f\n", n, a, b, a / b }'
}

echo "cvconv modes, this build ($this) beside $other: $(stat -c %s "$gb") bytes of catalogue text,"
echo "the million-record table; nproc $(nproc), $runs runs each; $(uptime | sed 's/.*load/load/')"
printf "%-40s %11s %11s %7s\n" "command" "this" "other" "ratio"
out="$folder/out"
compare "gb2big5 -j 1" "CVCONV gb2big5 -j 1 '$gb' > /dev/null"
compare "gb2big5 (threads)" "CVCONV gb2big5 '$gb' > /dev/null"
compare "gb2big5 -o (threads)" "CVCONV gb2big5 -o '$out' '$gb'"
compare "gb2big5 through a pipe" "cat '$gb' | CVCONV gb2big5 > /dev/null"
compare "gb2big5 --report -j 1" "CVCONV gb2big5 --report -j 1 '$gb' > /dev/null 2>&1"
compare "gb2big5 --report (threads)" "CVCONV gb2big5 --report '$gb' > /dev/null 2>&1"
compare "gb2big5 --strict -o /dev/null (threads)" "CVCONV gb2big5 --strict -o /dev/null '$gb' 2> /dev/null || true"
compare "gb2big5 --phrases -j 1" "CVCONV gb2big5 --phrases -j 1 '$gb' > /dev/null"
compare "gb2big5 --phrases (threads)" "CVCONV gb2big5 --phrases '$gb' > /dev/null"
compare "big52gb -j 1" "CVCONV big52gb -j 1 '$folder/text.big5' > /dev/null"
compare "big52gb (threads)" "CVCONV big52gb '$folder/text.big5' > /dev/null"
compare "gb2big5 --table -o" "CVCONV gb2big5 --table '$table' -o '$out.dbf' 2> /dev/null"
compare "gb2big5 --table -o --quiet" "CVCONV gb2big5 --table --quiet '$table' -o '$out.dbf'"
compare "gb2big5 --table -o --report" "CVCONV gb2big5 --table --report '$table' -o '$out.dbf' 2> /dev/null"
compare "gb2big5 --table -o -j 1" "CVCONV gb2big5 --table -j 1 '$table' -o '$out.dbf' 2> /dev/null"
