#!/usr/bin/env bash
# The random-kill loop of a table commit (build/bin/commit_kill_bench) for long runs: RUNS
# (default 1000) kills for each way of committing a table's files, first on an idle machine,
# then with every processor kept busy by a spinning shell, as a loaded machine would be.
# Exits with 1 when any run found a mix.
#   bench/commit_kill_loop.sh [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bench=$top/build/bin/commit_kill_bench
runs=${1:-1000}
[ -x "$bench" ] || { echo "commit_kill_loop.sh: build first (tools/test)" >&2; exit 2; }

echo "== idle: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
"$bench" "$runs" 1 || status=1

spinners=()
stop() { for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop EXIT
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  spinners+=($!)
done
echo "== loaded: $(nproc) spinning shells"
"$bench" "$runs" 7 || status=1
echo "== load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
