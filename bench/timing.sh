# Shared by the cvconv benchmarks (sourced): wall times of whole commands, best and median.
# RUNS (default 7) runs of each; output goes where the command line sends it.

runs=${RUNS:-7}

# Prints the sorted wall times in seconds of `runs` runs of the shell command "$1", each
# after the untimed shell command "$2" when given.
time_runs() {
  for _ in $(seq "$runs"); do
    local start end
    eval "${2:-:}"
    start=$(date +%s.%N)
    eval "$1"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
  done | sort -n
}

# The median of the sorted times on standard input.
median() { awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# Prints one row: a name, the byte count, then the best and median time and throughput of
# the shell command "$3" (each run after the untimed "$4", when given).
report() {
  local name=$1 bytes=$2 times
  times=$(time_runs "$3" "${4:-}")
  awk -v n="$name" -v bytes="$bytes" -v list="$times" 'BEGIN {
    k = split(list, t, "\n"); best = t[1]; med = t[int((k + 1) / 2)]
    printf "%-44s best %8.4f s %9.1f MB/s   median %8.4f s %9.1f MB/s\n",
           n, best, bytes / best / 1e6, med, bytes / med / 1e6 }'
}
