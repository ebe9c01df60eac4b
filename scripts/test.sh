#!/usr/bin/env bash
# The whole suite: normal build (the soak runs here, once), address+undefined
# sanitizer build, thread sanitizer build of the tests that run threads,
# a bounded fuzz run and the packaging checks. Each step prints its time.
#
# The tests mostly wait on the line, so while one suite runs, the next
# build compiles beside it at the lowest priority: the tests keep the CPU
# whenever they want it, and the wall time shrinks by most of a build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# Each step's start, with the seconds since the script began.
stage() { echo "== $* (at ${SECONDS} s)"; }
fuzz_seconds=${ZUVO_FUZZ_SECONDS:-20}
fuzz_targets=()
for src in fuzz/*_fuzz.cpp; do fuzz_targets+=("$(basename "$src" .cpp)"); done
# Only the programs whose tests run threads: the site book's and the network
# ports' tests add no thread of their own, and the unit tests none at all.
tsan_targets=(zuvo_sim_tests zuvo_linkport_tests zuvo_link_chain_tests zuvo_core_chain_tests zuvo_cli_tests)

background_pid=""
background_log=""
# Configures PRESET and builds it (with any --target arguments) in the
# background at the lowest priority.
build_behind() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  background_log="build/$preset-build.log"
  mkdir -p build
  stage "$preset build started beside the tests"
  nice -n 19 cmake --build --preset "$preset" -j "$jobs" "$@" >"$background_log" 2>&1 &
  background_pid=$!
}
# Waits for the build started by build_behind; its output on failure.
await_build() {
  if ! wait "$background_pid"; then
    tail -n 60 "$background_log"
    echo "the build in the background failed; its whole output: $background_log"
    exit 1
  fi
  stage "${background_log#build/} done"
  background_pid=""
}
# A kill that finds the build gone is no failure of the run.
trap 'if [[ -n $background_pid ]]; then kill "$background_pid" 2>/dev/null || true; fi' EXIT

stage "normal build"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
build_behind asan
stage "normal suite"
ctest --preset ci -j "$jobs"

await_build
build_behind tsan --target "${tsan_targets[@]}"
stage "address + undefined sanitizer suite"
# The leak checker of this compiler's runtime follows a stale pointer into
# the dynamic thread-local block of a thread that has ended, and its tracer
# dies at exit ("Tracer caught signal 11"). The line module's per-thread
# last error lives in such a block, as it is loaded at run time. Not watching
# those blocks avoids it; the heap, stacks and static TLS are still scanned.
# The soak ran in the normal suite.
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j "$jobs" -LE soak

await_build
build_behind fuzz --target "${fuzz_targets[@]}"
stage "thread sanitizer suite (the line, the core's chain, the CLI)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --preset tsan -j "$jobs" -L 'link|integration' -LE 'sites|network'

await_build
# The package's own hardened build compiles while the fuzz targets, one
# process at a time, leave a core free.
background_log=build/package-build.log
stage "package build started beside the fuzz runs"
nice -n 19 scripts/package.sh >"$background_log" 2>&1 &
background_pid=$!
stage "fuzz targets, ${fuzz_seconds} s each"
for target in build/fuzz/bin/*_fuzz; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  if [[ -d fuzz/corpus/$name ]]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
await_build
stage "packaging: desktop entry, metainfo, manual pages, file type, install, package"
packaging/check.sh build/ci

stage "all suites passed"
