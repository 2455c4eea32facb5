#!/usr/bin/env bash
# How cvconv's time grows with the input and with its threads, beside cp: for each size in
# SIZES_MIB (default 1 16 256 1024 4096) a file of the zh_CN catalogue text (GB2312) in
# FOLDER (default: a new folder under the build folder, which is on disk), in the page
# cache, converted with -j 1, 2, 4, 8 and nproc: to /dev/null, and with -o to a new file in
# FOLDER (which fsyncs), beside `cp` to a new file in FOLDER and `cp` followed by `sync`.
# RUNS (default 5; 3 from 1 GiB on) runs each, the target removed (and the disk synced)
# before each run, untimed.
# Needs a Release build in build/ and room for three times the largest size in FOLDER.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
. "$top/bench/timing.sh"
folder=${1:-}
if [ -z "$folder" ]; then
  folder=$(mktemp -d "$top/build/scaling.XXXXXX")
  trap 'rm -rf "$folder"' EXIT
fi
/usr/bin/python3 "$top/bench/catalog_corpus.py" > "$folder/catalogues" 2> /dev/null
cores=$(nproc)
threads="1 2 4 8 $cores"
echo "cvconv gb2big5 in $folder ($(df -T "$folder" | awk 'NR == 2 { print $2 }')), nproc $cores; $(uptime | sed 's/.*load/load/')"
for mib in ${SIZES_MIB:-1 16 256 1024 4096}; do
  size=$(( mib << 20 ))
  in="$folder/in.txt"
  : > "$in"
  while [ "$(stat -c %s "$in")" -lt "$size" ]; do cat "$folder/catalogues" "$folder/catalogues" >> "$in"; done
  truncate -s "$size" "$in"
  cat "$in" > /dev/null
  runs=${RUNS:-$([ "$mib" -ge 1024 ] && echo 3 || echo 5)}
  echo
  echo "== $mib MiB ($size bytes), $runs runs each"
  for t in $threads default; do
    j=$([ "$t" = default ] && echo "" || echo "-j $t")
    report "cvconv ${j:-(default threads)} > /dev/null" "$size" "'$bin/cvconv' gb2big5 $j '$in' > /dev/null"
  done
  for t in $threads default; do
    j=$([ "$t" = default ] && echo "" || echo "-j $t")
    report "cvconv ${j:-(default threads)} -o new file" "$size" \
      "'$bin/cvconv' gb2big5 $j -o '$folder/out.txt' '$in'" "rm -f '$folder/out.txt'; sync"
  done
  rm -f "$folder/out.txt"
  report "cp to a new file" "$size" "cp '$in' '$folder/copy.txt'" "rm -f '$folder/copy.txt'; sync"
  report "cp to a new file, then sync" "$size" "cp '$in' '$folder/copy.txt'; sync" "rm -f '$folder/copy.txt'; sync"
  rm -f "$folder/copy.txt" "$in"
done
