#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs them: the desktop
# program against the simulated receiver unless a port or file is named; with
# no display, a read-out of the simulated receiver with the command-line tool.
# On a fresh machine: about 5 minutes installing, 7 building (2 cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
display=0
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then display=1; fi
echo "run: configuring the normal build (build/release)"
cmake --preset release >/dev/null
# Only the programs and the module: the tests and benchmarks are the test
# command's, which builds the rest into the same folder.
targets=(zuvo-cli zuvo-sim LinkPort)
if ((display)); then targets+=(zuvo-config); fi
echo "run: building ${targets[*]} (a few minutes the first time; nothing when it is up to date)"
cmake --build --preset release -j "$(nproc)" --target "${targets[@]}"
bin=build/release/bin
if ((display)) && [[ -x $bin/zuvo-config ]]; then
  if [[ $# -eq 0 ]]; then set -- --simulate; fi
  exec "$bin/zuvo-config" "$@"
fi
if [[ $# -gt 0 ]]; then exec "$bin/zuvo-cli" "$@"; fi

echo "run: no display here, so no desktop program: the command-line tool reads the simulated receiver instead"
out=$(mktemp --suffix=.zuvo)
said=$(mktemp)
trap 'rm -f "$out" "$said"' EXIT
# What the read-out says goes after the table, where it is seen.
if ! "$bin/zuvo-cli" read --simulate --out "$out" 2>"$said"; then
  cat "$said" >&2
  exit 1
fi
"$bin/zuvo-cli" show "$out"
echo
cat "$said"
cat <<TEXT

run: that was a simulated receiver (no port was named). Try next:
  $bin/zuvo-cli find
      the receivers on this machine's USB serial adapters
  $bin/zuvo-cli read --port ttyUSB0 --out site.zuvo
      a real receiver's configuration into a file
  $bin/zuvo-cli show site.zuvo --csv
      the zone list as CSV
  $bin/zuvo-cli --help
      every command
  bash scripts/run.sh
      the desktop program, where there is a display
TEXT
