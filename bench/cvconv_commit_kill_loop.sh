#!/usr/bin/env bash
# cvconv --table killed with SIGKILL at random moments (of the whole run, or of its commit)
# while it writes -o over an existing set and while it converts a table in place, RUNS times
# each (1000 by default), first on an idle machine, then with every processor kept busy by a
# spinning shell; after each kill a reader on the engine opens the set and it must be the
# whole old set or the whole new one. Prints the runs, the mixes and where the kills landed
# (the commit's step, from build/bin/cvconv_probe's trace); exits with 1 on any mix.
#   bench/cvconv_commit_kill_loop.sh [RUNS [SEED]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/bin
runs=${1:-1000}
seed=${2:-1}
[ -x "$bin/cvconv" ] && [ -x "$bin/cvconv_probe" ] || { echo "cvconv_commit_kill_loop.sh: build first (tools/test)" >&2; exit 2; }
loop() { /usr/bin/python3 "$top/cli/tests/table_commit_test.py" "$bin/cvconv" "$bin/cvconv_probe" --loop "$runs" "$1"; }

echo "== idle: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
loop "$seed" || status=1

spinners=()
stop() { for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop EXIT
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  spinners+=($!)
done
echo "== loaded: $(nproc) spinning shells"
loop "$((seed + 100))" || status=1
echo "== load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
