#!/usr/bin/env bash
# The whole suite: normal build (the soak runs here, once), address+undefined
# sanitizer build, thread sanitizer build of the link and integration tests,
# a bounded fuzz run and the packaging checks. Each stage prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# Each stage's start, with the seconds since the script began.
stage() { echo "== $* (at ${SECONDS} s)"; }
fuzz_seconds=${ZUVO_FUZZ_SECONDS:-20}

stage "normal build"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

stage "address + undefined sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"

stage "thread sanitizer build (link and integration tests)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$jobs" -L 'link|integration'

stage "fuzz targets, ${fuzz_seconds} s each"
cmake --preset fuzz >/dev/null
fuzz_targets=()
for src in fuzz/*_fuzz.cpp; do fuzz_targets+=("$(basename "$src" .cpp)"); done
cmake --build --preset fuzz -j "$jobs" --target "${fuzz_targets[@]}"
for target in build/fuzz/bin/*_fuzz; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  if [[ -d fuzz/corpus/$name ]]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
stage "packaging: desktop entry, metainfo, manual pages, file type, install, package"
packaging/check.sh build/ci

stage "all suites passed"
