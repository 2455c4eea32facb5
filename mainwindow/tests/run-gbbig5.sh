#!/usr/bin/env bash
# Runs gbbig5_probe (the program with its screenshot hook, GBBIG5_SCREENSHOT) once: the hook
# saves the window as it is first shown and then closes it as its close button would. Passes
# when the program ends with 0, saved a PNG and opened no error box on the way.
#   run-gbbig5.sh offscreen|xvfb GBBIG5_PROBE SCREENSHOT.png
set -euo pipefail
platform=$1 program=$2 shot=$3
rm -f "$shot"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
case $platform in
  offscreen) QT_QPA_PLATFORM=offscreen GBBIG5_SCREENSHOT=$shot "$program" 2>"$log" || status=$? ;;
  xvfb) GBBIG5_SCREENSHOT=$shot QT_QPA_PLATFORM=xcb \
          xvfb-run -a -s "-screen 0 1024x768x24" "$program" 2>"$log" || status=$? ;;
  *) echo "run-gbbig5.sh: unknown platform $platform" >&2; exit 2 ;;
esac
cat "$log" >&2
if [ "$status" -ne 0 ]; then
  echo "run-gbbig5.sh: gbbig5 ended with $status, not 0" >&2; exit 1
fi
if [ ! -s "$shot" ]; then
  echo "run-gbbig5.sh: no screenshot at $shot" >&2; exit 1
fi
if grep -q 'gbbig5: a dialog opened' "$log"; then
  echo "run-gbbig5.sh: gbbig5 opened a dialog at start" >&2; exit 1
fi
if ! grep -q 'gbbig5: window shown' "$log"; then
  echo "run-gbbig5.sh: the window was never shown" >&2; exit 1
fi
echo "run-gbbig5.sh: exit 0, screenshot $shot"
