#!/usr/bin/env bash
# Builds the planner, the stand-in and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into a build folder of its own (build-sanitize/ by default) and
# runs the whole suite there. Any sanitizer report fails the run: undefined behaviour stops
# the process at once; the output of every test is searched for reports afterwards, and
# AddressSanitizer also writes each report to a log file of its own (child processes
# included), which the script prints.
#
#   scripts/sanitize.sh                 (or: make sanitize)
#   JOBS=4 TEST_JOBS=2 scripts/sanitize.sh
#   SANITIZE_BUILD_DIR=/tmp/san scripts/sanitize.sh -R tst_statistics   (extra ctest arguments)
#   TEST_TIMEOUT=900 scripts/sanitize.sh   (seconds one test program may take; 600 by default)
#
# Not part of CI: a full build of its own that takes a while.
#
# Leak checking (LeakSanitizer) is on: any memory of ours still unreachable when a test
# program ends fails the run. SANITIZE_LEAKS=0 turns it off.
#
# What is suppressed, and why (nothing of ours ever is):
# - scripts/lsan.supp names six libraries, each by its file name: Qt WebEngine (Chromium),
#   fontconfig and udev (which Chromium opens), PulseAudio (under Qt Multimedia's sound
#   output), OpenSSL's libcrypto (under Qt's TLS) and libdbus (under Qt D-Bus, which the
#   planner on an X display reaches). They keep memory to the end of the process by design
#   (engine state, caches, a device monitor, a sound context and a bus connection that are
#   never closed, the error state of a network thread that has ended), and nothing we do
#   frees it; a report is dropped only when its allocation stack passes through one of them.
# - Qt WebEngine also frees memory with a delete of another size than its new
#   (new-delete-type-mismatch in tst_web_view_page); that one test runs with
#   new_delete_type_mismatch=0.
# The planner's own objects that live as long as the process are freed when the application
# goes (the platform plug-ins belong to it) or stay reachable to the end (the state holders,
# the web module), so they need no suppression.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-3}
web_test=tst_web_view_page

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"

start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  "${launcher[@]}"
cmake --build "$build" -j "$jobs"
built=$(date +%s)

logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=${SANITIZE_LEAKS:-1}:halt_on_error=1:log_path=$logs/asan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
# The output of every test, for the search below (ctest keeps the last run's only).
run_ctest() { # run_ctest NAME ctest-arguments...
  local name=$1
  shift
  (cd "$build" && ctest --output-on-failure --timeout "${TEST_TIMEOUT:-600}" "$@") || status=1
  cp "$build/Testing/Temporary/LastTest.log" "$logs/output-$name.log" 2>/dev/null || true
}
run_ctest suite -j "$test_jobs" -E "^${web_test}\$" "$@"
ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" run_ctest web -R "^${web_test}\$" "$@"
done_at=$(date +%s)

reports=$(find "$logs" -type f -name 'asan.*' -size +0 | sort)
for f in $reports; do
  echo "==== $f"
  cat "$f"
done
pattern='runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: UndefinedBehaviorSanitizer'
found=$(cat "$logs"/output-*.log 2>/dev/null | grep -cE "$pattern" || true)
if [ -n "$reports" ] || [ "$found" -gt 0 ]; then
  grep -hE -A12 "$pattern" "$logs"/output-*.log 2>/dev/null | head -200 || true
  echo "sanitize: sanitizer reports: $(echo -n "$reports" | grep -c . || true) log file(s), $found line(s) in the tests' output" >&2
  status=1
fi

echo "sanitize: build $((built - start)) s, tests $((done_at - built)) s"
if [ "$status" -ne 0 ]; then
  echo "sanitize: FAILED" >&2
  exit 1
fi
echo "sanitize: the whole suite passed with no sanitizer report"
