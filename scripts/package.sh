#!/usr/bin/env bash
# Builds the Debian package of the programs (zuvo-config_<version>_<arch>.deb)
# in a build folder of its own, configured for /usr; prints the package's
# path as its last line. ZUVO_PACKAGE_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=${ZUVO_PACKAGE_BUILD:-build/package}
# Debian's usual hardening of compiled code (read at the first configure).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The package's programs are stripped (CPACK_STRIP_FILES): debug information
# would be compiled only to be thrown away.
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
# Only the programs, the module and the generated files are built: the
# install step must not wait for the tests and benchmarks.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG -DCMAKE_INSTALL_PREFIX=/usr \
  -DZUVO_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target zuvo-config zuvo-cli zuvo-sim LinkPort zuvo_packaging_files >&2
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$PWD/$build"/package/*.deb
