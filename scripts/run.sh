#!/usr/bin/env bash
# Starts the planner. When the local stand-in server is built, it is started on loopback
# first and the planner is pointed at it. Without a display, the planner runs under Xvfb,
# which admits only clients holding the cookie made for this run.
set -euo pipefail
BUILD_DIR=${1:-build}
shift || true # what follows the build folder goes to the planner (kestu://classtable)
BIN="$BUILD_DIR/bin"

cleanup() {
  if [ -n "${STANDIN_PID:-}" ]; then kill "$STANDIN_PID" 2>/dev/null || true; fi
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true # the cookie goes once the display it opens is gone
  fi
  if [ -n "${XVFB_DIR:-}" ]; then rm -rf "$XVFB_DIR"; fi
}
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
  # The X server runs in a session of its own: Ctrl+C or a closed terminal reaches the
  # planner, which ends as at Ctrl+Q (it stores what it holds), not the display under it.
  # It admits only clients holding the cookie made for this run, which the planner gets in
  # XAUTHORITY: 16 random bytes in a file only this user can read, removed with the run (an
  # empty file would let every local client in). The file holds one X authority record:
  # family FamilyWild (0xffff) with an empty address and display number, so that it holds
  # for whichever display Xvfb picks, then the protocol name and the cookie, each after its
  # length in 2 bytes.
  XVFB_DIR=$(mktemp -d)
  XAUTH_FILE="$XVFB_DIR/cookie"
  (
    umask 077
    { printf '\377\377\0\0\0\0\0\022%s\0\020' MIT-MAGIC-COOKIE-1; head -c 16 /dev/urandom; } >"$XAUTH_FILE"
  )
  if [ "$(stat -c %s "$XAUTH_FILE")" -ne 44 ]; then
    echo "The display's cookie could not be made." >&2
    exit 1
  fi
  setsid Xvfb -displayfd 3 -auth "$XAUTH_FILE" -screen 0 1440x900x24 -nolisten tcp \
    3>"$XVFB_DIR/display" 2>"$XVFB_DIR/log" &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$XVFB_DIR/display" ] && break; sleep 0.1; done
  if [ ! -s "$XVFB_DIR/display" ]; then
    cat "$XVFB_DIR/log" >&2
    echo "Xvfb did not start; see its messages above." >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$XVFB_DIR/display")"
  export XAUTHORITY="$XAUTH_FILE"
fi

# Ctrl+C, a closed terminal or a signal to this script end the planner as Ctrl+Q does, and
# the stand-in and the display stay until it has stored what it holds and ended.
"$BIN/kestu" "$@" &
KESTU_PID=$!
trap 'kill -TERM "$KESTU_PID" 2>/dev/null || true' HUP INT TERM
while :; do
  status=0
  wait "$KESTU_PID" || status=$?
  kill -0 "$KESTU_PID" 2>/dev/null || break
done
exit "$status"
