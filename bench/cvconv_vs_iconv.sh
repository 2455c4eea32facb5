#!/usr/bin/env bash
# The whole process on one thread: `cvconv -j 1` beside `iconv -c` on the same file in the
# page cache, to /dev/null, in both directions; `cvconv` with its default threads beside them.
# The file: FILE (GB2312) when given, else the text of the zh_CN message catalogues
# (bench/catalog_corpus.py) repeated to SIZE_MIB MiB (default 256); the Big5 direction
# converts cvconv's own Big5 conversion of it. Each command runs RUNS times (default 7); the
# best and the median wall time are shown with the throughput they give, and the ratio of
# the medians. Needs a Release build in build/ (tools/test makes one).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
. "$top/bench/timing.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gb="$work/text.gb2312"
if [ $# -ge 1 ]; then
  cp "$1" "$gb"
else
  /usr/bin/python3 "$top/bench/catalog_corpus.py" > "$work/catalogues"
  size=$(( ${SIZE_MIB:-256} << 20 ))
  while [ "$(stat -c %s "$gb" 2>/dev/null || echo 0)" -lt "$size" ]; do cat "$work/catalogues" >> "$gb"; done
  truncate -s "$size" "$gb"
fi
big5="$work/text.big5"
"$bin/cvconv" gb2big5 -o "$big5" "$gb"
bytes=$(stat -c %s "$gb")
cat "$gb" "$big5" > /dev/null  # in the page cache

echo "cvconv $("$bin/cvconv" --version | cut -d' ' -f2) on $bytes bytes of catalogue text, nproc $(nproc), $runs runs each; $(uptime | sed 's/.*load/load/')"
for way in "gb2big5 GB2312 BIG5 $gb" "big52gb BIG5 GB2312 $big5"; do
  set -- $way
  ours=$(time_runs "'$bin/cvconv' $1 -j 1 '$4' > /dev/null" | median)
  theirs=$(time_runs "iconv -c -f $2 -t $3 '$4' > /dev/null" | median)
  report "cat" "$bytes" "cat '$4' > /dev/null"
  report "cvconv $1 -j 1" "$bytes" "'$bin/cvconv' $1 -j 1 '$4' > /dev/null"
  report "cvconv $1 (threads: as many as pay)" "$bytes" "'$bin/cvconv' $1 '$4' > /dev/null"
  report "iconv -c -f $2 -t $3" "$bytes" "iconv -c -f $2 -t $3 '$4' > /dev/null"
  awk -v a="$theirs" -v b="$ours" -v w="$1" 'BEGIN { printf "%s: iconv / cvconv -j 1, medians: %.2f\n\n", w, a / b }'
done
