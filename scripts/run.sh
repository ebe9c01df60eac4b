#!/usr/bin/env bash
# Builds what exists and runs it against the simulated receiver unless a port is named.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [[ -x build/release/src/app/zuvo-config ]]; then
  if [[ $# -eq 0 ]]; then set -- --simulate; fi
  exec build/release/src/app/zuvo-config "$@"
elif [[ -x build/release/src/cli/zuvo-cli ]]; then
  if [[ $# -eq 0 ]]; then set -- read --simulate; fi
  exec build/release/src/cli/zuvo-cli "$@"
else
  echo "run: the programs are not built yet; running the codec benchmark instead"
  exec build/release/bench/codec_bench
fi
