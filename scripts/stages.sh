# Stages of the test command (sourced by scripts/test.sh): each prints its
# start, adds a row to the closing table, and on a failure the run ends with
# the table, the failed stage, its failed tests and the stages not run.
# Every process group started here is ended when the run ends, however it ends.

summary_rows=()
planned=()
done_stages=()
groups=()          # process groups started in the background
background_pid=""
background_stage=""
background_log=""
background_start=0

stages_planned() { planned=("$@"); }

stage_start() { echo "== $1 (at ${SECONDS} s)"; }

# NAME PASSED FAILED SKIPPED SECONDS
add_row() {
  summary_rows+=("$(printf '%-24s %7s %7s %8s %8s' "$1" "$2" "$3" "$4" "$5")")
  done_stages+=("$1")
}

print_table() {
  echo
  printf '%-24s %7s %7s %8s %8s\n' "stage" "passed" "failed" "skipped" "seconds"
  local row
  for row in "${summary_rows[@]}"; do echo "$row"; done
  printf '%-24s %7s %7s %8s %8s\n' "all" "" "" "" "$SECONDS"
}

# Names the stages of the plan that have no row.
stages_not_run() {
  local stage seen out=()
  for stage in "${planned[@]}"; do
    seen=0
    for d in "${done_stages[@]}"; do [[ $d == "$stage" ]] && seen=1; done
    ((seen)) || out+=("$stage")
  done
  local IFS=,
  echo "${out[*]}"
}

# Ends the run: the table, and what failed and what never ran.
fail_run() {
  local stage=$1 detail=$2
  print_table
  echo
  echo "FAILED: the stage \"$stage\" failed. $detail"
  local rest
  rest=$(stages_not_run)
  [[ -n $rest ]] && echo "Not run: ${rest//,/, }"
  exit 1
}

finish() {
  print_table
  echo
  echo "all stages passed"
  exit 0
}

# Runs a command in a process group of its own, so that ending the run ends
# all it started; its output goes to LOG (or a scratch file) and is shown as
# it comes. Returns the command's status.
in_group() {
  local log=$1 own=0
  shift
  if [[ -z $log ]]; then log=$(mktemp); own=1; fi
  # Emptied before the reader starts, so it never shows an earlier run's lines.
  : >"$log"
  setsid "$@" >>"$log" 2>&1 &
  local pid=$!
  groups+=("$pid")
  tail -n +1 -f --pid="$pid" "$log" &
  local tailer=$!
  local status=0
  wait "$pid" || status=$?
  wait "$tailer" 2>/dev/null
  ((own)) && rm -f "$log"
  return "$status"
}

# A stopped group gets CONT first, so that it sees the TERM.
end_groups() {
  local g
  for g in "${groups[@]}"; do
    kill -CONT -- "-$g" 2>/dev/null
    kill -TERM -- "-$g" 2>/dev/null
  done
  return 0
}
trap end_groups EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a command as stage NAME; its failure ends the run.
run_stage() {
  local name=$1
  shift
  stage_start "$name"
  local start=$SECONDS
  local status=0
  # A function of this script starts its own groups; a program gets one.
  if [[ $(type -t "$1") == function ]]; then "$@" || status=$?; else in_group "" "$@" || status=$?; fi
  if ((status != 0)); then
    add_row "$name" - FAILED - $((SECONDS - start))
    fail_run "$name" ""
  fi
  add_row "$name" - - - $((SECONDS - start))
}

build_now() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null && in_group "" cmake --build --preset "$preset" -j "$jobs" "$@"
}

# Runs a command as stage NAME in a process group of its own, beside the
# stages that follow, until await_behind; its output goes to LOG.
run_behind() {
  background_stage=$1
  background_log=$2
  shift 2
  mkdir -p build
  background_start=$SECONDS
  setsid "$@" >"$background_log" 2>&1 &
  background_pid=$!
  groups+=("$background_pid")
}

# Configures PRESET and builds it (with any --target arguments) in a process
# group of its own at the lowest priority, as stage NAME.
build_behind() {
  local name=$1 preset=$2
  shift 2
  stage_start "$name (beside the next suite)"
  if ! cmake --preset "$preset" >/dev/null; then
    fail_run "$name" "cmake could not configure the $preset preset."
  fi
  run_behind "$name" "build/$preset-build.log" nice -n 19 cmake --build --preset "$preset" -j "$jobs" "$@"
}

await_behind() {
  if ! wait "$background_pid"; then
    tail -n 40 "$background_log"
    add_row "$background_stage" - FAILED - $((SECONDS - background_start))
    fail_run "$background_stage" "Its whole output: $background_log"
  fi
  echo "-- $background_stage: done (its output: $background_log)"
  tail -n 3 "$background_log" | sed 's/^/   /'
  add_row "$background_stage" - - - $((SECONDS - background_start))
  background_pid=""
}

# The build beside the suite holds still while the tests of the real
# schedule run.
pause_build() { [[ -n $background_pid ]] && kill -STOP -- "-$background_pid" 2>/dev/null; return 0; }
resume_build() { [[ -n $background_pid ]] && kill -CONT -- "-$background_pid" 2>/dev/null; return 0; }

# Counts of one ctest run, from its own summary lines: sets t_total, t_failed,
# t_skipped and appends the failed tests' names to failed_tests.
count_ctest() {
  local log=$1 line
  t_total=0 t_failed=0 t_skipped=0
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    t_failed=${BASH_REMATCH[1]}
    t_total=${BASH_REMATCH[2]}
  fi
  t_skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
  while IFS= read -r line; do
    failed_tests+=("$line")
  done < <(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' | sed -E 's/^[[:space:]]+[0-9]+ - //')
}

# Why each skipped test of the last ctest run in BUILD was skipped, from the
# test output ctest keeps: the line after GoogleTest's "Skipped".
print_skip_reasons() {
  local log=$1/Testing/Temporary/LastTest.log
  [[ -f $log ]] || return 0
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name) }
    /: Skipped$/ { getline reason; if (!(name in seen)) { seen[name] = 1; printf "   skipped %s: %s\n", name, reason } }
  ' "$log"
}

# Runs the suite of PRESET as stage NAME, with further ctest arguments; the
# tests labelled "schedule" (excluded by the first run) run alone afterwards.
run_suite() {
  local name=$1 preset=$2
  shift 2
  local include="" exclude="schedule"
  while (($#)); do
    case $1 in
      -L) include=$2; shift 2 ;;
      -LE) exclude="$2|schedule"; shift 2 ;;
      *) echo "run_suite: unknown argument $1" >&2; return 2 ;;
    esac
  done
  stage_start "$name"
  local start=$SECONDS log passed=0 failed=0 skipped=0 status=0
  failed_tests=()
  log=$(mktemp)
  # The tests mostly wait on the line: twice as many as there are cores keep
  # the cores busy without crowding them.
  local args=(--preset "$preset" -j $((jobs * 2)) -LE "$exclude")
  [[ -n $include ]] && args+=(-L "$include")
  in_group "$log" ctest "${args[@]}" || status=1
  count_ctest "$log"
  print_skip_reasons "build/$preset"
  passed=$((t_total - t_failed - t_skipped)) failed=$t_failed skipped=$t_skipped

  local alone=(--preset "$preset" -L schedule)
  [[ $exclude != schedule ]] && alone+=(-LE "${exclude%|schedule}")
  echo "-- the tests of the real schedule, alone"
  pause_build
  in_group "$log" ctest "${alone[@]}" || status=1
  resume_build
  count_ctest "$log"
  print_skip_reasons "build/$preset"
  passed=$((passed + t_total - t_failed - t_skipped)) failed=$((failed + t_failed)) skipped=$((skipped + t_skipped))
  rm -f "$log"

  add_row "$name" "$passed" "$failed" "$skipped" $((SECONDS - start))
  if ((status != 0)); then
    local list="" t
    for t in "${failed_tests[@]}"; do list+=$'\n'"   $t"; done
    if ((${#failed_tests[@]} == 0)); then list=$'\n'"   (ctest failed without naming a test: see above)"; fi
    fail_run "$name" "Failed tests:$list"
  fi
}

# Each fuzz target for SECONDS from its seed corpus, two at a time.
run_fuzzers() {
  local seconds=$1 target name corpus pids=() names=() failed=()
  for target in build/fuzz/bin/*_fuzz; do
    [[ -x $target ]] || continue
    name=$(basename "$target")
    corpus=$(mktemp -d)
    if [[ -d fuzz/corpus/$name ]]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi
    setsid bash -c '"$@"; s=$?; rm -rf "${@: -1}"; exit $s' fuzz "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" \
      >"build/$name.log" 2>&1 &
    pids+=($!)
    groups+=($!)
    names+=("$name")
    if ((${#pids[@]} >= jobs)); then
      wait "${pids[0]}" || failed+=("${names[0]}")
      tail -n 3 "build/${names[0]}.log" | sed "s/^/   ${names[0]}: /"
      pids=("${pids[@]:1}") names=("${names[@]:1}")
    fi
  done
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${names[$i]}")
    tail -n 3 "build/${names[$i]}.log" | sed "s/^/   ${names[$i]}: /"
  done
  if ((${#failed[@]})); then
    echo "fuzz targets that failed: ${failed[*]} (their output: build/<target>.log)"
    return 1
  fi
}
