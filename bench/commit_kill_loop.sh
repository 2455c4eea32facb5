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

kills() { "$bench" "$runs" "$1"; }
. "$top/bench/idle_then_loaded.sh"
idle_then_loaded kills 1 7
