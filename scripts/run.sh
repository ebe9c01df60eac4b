#!/usr/bin/env bash
# Builds what exists and runs it against the simulated receiver unless a port is named.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
# Only the programs and the module: the tests and benchmarks are the test command's.
targets=(zuvo-cli zuvo-sim LinkPort)
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then targets+=(zuvo-config); fi
cmake --build --preset release -j "$(nproc)" --target "${targets[@]}"
if [[ -x build/release/bin/zuvo-config && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]]; then
  if [[ $# -eq 0 ]]; then set -- --simulate; fi
  exec build/release/bin/zuvo-config "$@"
else
  echo "run: no display here; showing a read-out from the simulated receiver with zuvo-cli instead"
  if [[ $# -eq 0 ]]; then set -- read --simulate; fi
  exec build/release/bin/zuvo-cli "$@"
fi
