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
#
# Not part of CI: a full build of its own that takes a while.
#
# One report is not ours and is switched off by name, for one test only: Qt WebEngine frees
# memory with a delete of another size than its new (new-delete-type-mismatch in
# tst_web_view_page); that test runs with new_delete_type_mismatch=0. Nothing else is
# suppressed.
#
# Leak checking is off: Qt WebEngine (with fontconfig and udev under it) and PulseAudio
# (under Qt Multimedia) keep memory to the end of the process, and the test fixtures drop
# plug-ins that live as long as the process; none of that can pass without suppressions.
# SANITIZE_LEAKS=1 turns it on for a hunt (expect those reports).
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
export ASAN_OPTIONS="detect_leaks=${SANITIZE_LEAKS:-0}:halt_on_error=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
# The output of every test, for the search below (ctest keeps the last run's only).
run_ctest() { # run_ctest NAME ctest-arguments...
  local name=$1
  shift
  (cd "$build" && ctest --output-on-failure "$@") || status=1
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
