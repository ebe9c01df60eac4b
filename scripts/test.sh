#!/usr/bin/env bash
# The whole suite, one build of each kind:
#   the normal build (the run command's own, build/release): its suite, the
#     Debian package made from it and the packaging checks;
#   the address + undefined sanitizer build: the suite without the GUI;
#   the thread sanitizer build: only the programs whose tests run threads;
#   the fuzz build: only the fuzz targets, each run for a bounded time.
# The suites mostly wait on the line, so each next build compiles beside the
# running suite at the lowest priority. Tests whose subject is the line's
# real schedule (label "schedule") run alone at the end of their suite, with
# the build beside them stopped.
# Each stage prints its start; the end is one table of stages with their
# tests passed, failed and skipped and their time. On a failure the table
# names the failed stage, the failed tests and the stages that did not run.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh

jobs=$(nproc)
fuzz_seconds=${ZUVO_FUZZ_SECONDS:-15}
fuzz_targets=()
for src in fuzz/*_fuzz.cpp; do fuzz_targets+=("$(basename "$src" .cpp)"); done
# Only the programs whose tests run threads: the site book's and the network
# ports' tests add no thread of their own, and the unit tests none at all.
tsan_targets=(zuvo_sim_tests zuvo_linkport_tests zuvo_link_chain_tests zuvo_core_chain_tests zuvo_cli_tests)

stages_planned "setup" "normal build" "normal suite" "sanitizer build" "sanitizer suite" \
  "thread sanitizer build" "thread sanitizer suite" "fuzz build" "fuzz runs" "package and its checks"

# The leak checker of this compiler's runtime follows a stale pointer into
# the dynamic thread-local block of a thread that has ended, and its tracer
# dies at exit ("Tracer caught signal 11"). The line module's per-thread
# last error lives in such a block, as it is loaded at run time. Not watching
# those blocks avoids it; the heap, stacks and static TLS are still scanned.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

run_stage "setup" scripts/setup.sh
run_stage "normal build" build_now release
build_behind "sanitizer build" asan
# The soak runs here only, once.
run_suite "normal suite" release
await_behind
build_behind "thread sanitizer build" tsan --target "${tsan_targets[@]}"
run_suite "sanitizer suite" asan -LE soak
await_behind
build_behind "fuzz build" fuzz --target "${fuzz_targets[@]}"
run_suite "thread sanitizer suite" tsan -L 'link|integration' -LE soak
await_behind
# The package is made from the normal build; the checks install it into a
# scratch prefix, run it from there and put it under lintian. They run beside
# the fuzzers, which stop at their time whatever else runs.
stage_start "package and its checks (beside the fuzz runs)"
run_behind "package and its checks" build/package-checks.log packaging/check.sh build/release
run_stage "fuzz runs" run_fuzzers "$fuzz_seconds"
await_behind
finish
