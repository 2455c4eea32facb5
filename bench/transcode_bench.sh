#!/bin/sh
# s2t and t2s in UTF-8 on one core (build/bin/transcode_bench) on the zh_CN catalogues'
# messages, beside OpenCC (opencc -c s2tw.json) on the same text, with the ratio.
#   bench/transcode_bench.sh [BUILD_DIR]
set -e
build=${1:-build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 "$(dirname "$0")/zh_corpus.py" "$dir/gb.txt" "$dir/utf8.txt"
echo "nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/transcode_bench" "$dir/utf8.txt" | tee "$dir/ours.txt"
bytes=$(stat -c %s "$dir/utf8.txt")
start=$(date +%s.%N)
opencc -c s2tw.json -i "$dir/utf8.txt" -o "$dir/opencc.txt"
end=$(date +%s.%N)
opencc_rate=$(echo "$bytes $start $end" | awk '{printf "%.1f", $1 / 1e6 / ($3 - $2)}')
echo "opencc -c s2tw.json (whole process)  $opencc_rate MB/s"
awk -v o="$opencc_rate" '/^s2t UTF-8/ {printf "%s %s: %.0f times OpenCC\n", $1, $4 == "words" ? "by words" : "--chars", $(NF-6) / o}' "$dir/ours.txt"
