#!/usr/bin/env bash
# Builds the planner, the stand-in and every test with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer into a build folder of its own (build-sanitize/ by default) and
# runs the whole suite there. Any sanitizer report fails the run: undefined behaviour stops
# the process at once, and every report is also written to a log file of its own (child
# processes included), which the script prints before it fails.
#
#   scripts/sanitize.sh                 (or: make sanitize)
#   JOBS=4 TEST_JOBS=2 scripts/sanitize.sh
#   SANITIZE_BUILD_DIR=/tmp/san scripts/sanitize.sh -R tst_statistics   (extra ctest arguments)
#
# Not part of CI: a full build of its own that takes a while.
#
# One report is not ours and is switched off by name, for one test only: Qt WebEngine frees
# memory with a delete that does not match its allocation (tst_web_view_page); that test
# runs with alloc_dealloc_mismatch=0. Nothing else is suppressed.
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
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"

status=0
(cd "$build" && ctest --output-on-failure -j "$test_jobs" -E "^${web_test}\$" "$@") || status=1
(cd "$build" && ASAN_OPTIONS="$ASAN_OPTIONS:alloc_dealloc_mismatch=0" \
  ctest --output-on-failure -R "^${web_test}\$" "$@") || status=1
done_at=$(date +%s)

reports=$(find "$logs" -type f -size +0 | sort)
if [ -n "$reports" ]; then
  for f in $reports; do
    echo "==== $f"
    cat "$f"
  done
  echo "sanitize: $(echo "$reports" | wc -l) sanitizer report(s)" >&2
  status=1
fi

echo "sanitize: build $((built - start)) s, tests $((done_at - built)) s"
if [ "$status" -ne 0 ]; then
  echo "sanitize: FAILED" >&2
  exit 1
fi
echo "sanitize: the whole suite passed with no sanitizer report"
