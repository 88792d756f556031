#!/usr/bin/env bash
# Starts the planner. When the local stand-in server is built, it is started on loopback
# first and the planner is pointed at it. Without a display, the planner runs under Xvfb.
set -euo pipefail
BUILD_DIR=${1:-build}
shift || true # what follows the build folder goes to the planner (kestu://classtable)
BIN="$BUILD_DIR/bin"

cleanup() { [ -n "${STANDIN_PID:-}" ] && kill "$STANDIN_PID" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$BIN/kestu-standin" ]; then
  RUN_DIR="$BUILD_DIR/run"
  mkdir -p "$RUN_DIR"
  rm -f "$RUN_DIR/kestu.conf" # a file left by the last run would point at a port that is gone
  "$BIN/kestu-standin" --config-out "$RUN_DIR/kestu.conf" --state "$RUN_DIR/standin-state.json" &
  STANDIN_PID=$!
  for _ in $(seq 50); do [ -s "$RUN_DIR/kestu.conf" ] && break; sleep 0.1; done
  if [ ! -s "$RUN_DIR/kestu.conf" ]; then
    echo "The local stand-in server did not start; see its messages above." >&2
    exit 1
  fi
  export KESTU_CONFIG="$(cd "$RUN_DIR" && pwd)/kestu.conf"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1440x900x24" "$BIN/kestu" "$@"
  exit $?
fi
"$BIN/kestu" "$@"
