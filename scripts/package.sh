#!/usr/bin/env bash
# Makes the Debian package of the programs (zuvo-config_<version>_<arch>.deb)
# from the normal build (build/release, the run command's own, configured for
# /usr with the usual hardening): builds what it lacks, then packs it with
# CPack; prints the package's path as its last line. ZUVO_PACKAGE_BUILD
# names another build folder of that preset.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=${ZUVO_PACKAGE_BUILD:-build/release}
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset release -B "$build" >/dev/null
fi
# The programs, the module and the generated files: packing must not wait
# for the tests and benchmarks.
cmake --build "$build" -j "$(nproc)" --target zuvo-config zuvo-cli zuvo-sim LinkPort zuvo_packaging_files >&2
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$PWD/$build"/package/*.deb
