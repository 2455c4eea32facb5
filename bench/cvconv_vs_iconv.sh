#!/usr/bin/env bash
# Times `cvconv gb2big5 FILE > /dev/null` beside `iconv -f GB2312 -t BIG5 -c FILE > /dev/null`
# on the same file: the benchmark's generated 64 MiB GB2312 corpus, or FILE when given.
# Each command runs RUNS times (default 7); the best and the median wall time are shown
# with the throughput they give. Needs a Release build in build/ (tools/test makes one).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 1 ]; then
  file=$1
else
  file="$work/corpus-gb2312.txt"
  "$bin/cvcode_bench" --write-corpus "$file"
fi
bytes=$(stat -c %s "$file")
cat "$file" > /dev/null  # in the page cache for both

time_runs() {  # prints the sorted wall times in seconds of `runs` runs of "$@"
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
  done | sort -n
}

report() {  # name, then the sorted times
  local name=$1; shift
  local times=("$@")
  local best=${times[0]} median=${times[$(( ${#times[@]} / 2 ))]}
  awk -v n="$name" -v bytes="$bytes" -v best="$best" -v median="$median" 'BEGIN {
    printf "%-30s best %7.3f s %8.1f MB/s   median %7.3f s %8.1f MB/s\n",
           n, best, bytes / best / 1e6, median, bytes / median / 1e6 }'
}

echo "file: $file ($bytes bytes), $runs runs each"
mapfile -t t < <(time_runs cat "$file");                              report "cat (a plain copy)" "${t[@]}"
mapfile -t t < <(time_runs "$bin/cvconv" gb2big5 "$file");            report "cvconv gb2big5" "${t[@]}"
mapfile -t t < <(time_runs iconv -f GB2312 -t BIG5 -c "$file");       report "iconv -f GB2312 -t BIG5 -c" "${t[@]}"
