#!/usr/bin/env bash
# Builds what exists and runs it against the simulated receiver unless a port is named.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [[ -x build/release/bin/zuvo-config && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]]; then
  if [[ $# -eq 0 ]]; then set -- --simulate; fi
  exec build/release/bin/zuvo-config "$@"
elif [[ -x build/release/bin/zuvo-cli ]]; then
  if [[ -x build/release/bin/zuvo-config ]]; then
    echo "run: no display here; showing a read-out from the simulated receiver with zuvo-cli instead"
  fi
  if [[ $# -eq 0 ]]; then set -- read --simulate; fi
  exec build/release/bin/zuvo-cli "$@"
else
  echo "run: the programs are not built yet; running the codec benchmark instead"
  exec build/release/bin/codec_bench
fi
