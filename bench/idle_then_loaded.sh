# Sourced by the kill loops: idle_then_loaded FUNCTION IDLE_SEED LOADED_SEED runs FUNCTION with
# IDLE_SEED on the machine as it is, then with LOADED_SEED while a spinning shell keeps every
# processor busy, as a loaded machine would be; returns 1 when either run failed.
idle_then_loaded() {
  local run=$1 status=0 spinners=() pid
  echo "== idle: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
  "$run" "$2" || status=1
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    spinners+=($!)
  done
  trap 'kill "${spinners[@]}" 2>/dev/null || true' EXIT
  echo "== loaded: $(nproc) spinning shells"
  "$run" "$3" || status=1
  echo "== load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  return $status
}
