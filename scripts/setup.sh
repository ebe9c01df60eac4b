#!/usr/bin/env bash
# Installs every Debian package the project needs; quiet when all are there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb fonts-dejavu-core openbox poppler-utils
  # A real serial device server for the tests of network ports.
  ser2net
  # A private session bus for the test of following the desktop's dark preference.
  dbus-daemon
  # The accessibility tests read the windows as a screen reader does, on their own buses.
  python3-pyatspi at-spi2-core
  # The site book: a SQLite file, or a PostgreSQL server (a throwaway cluster in the tests).
  libsqlite3-dev libpq-dev postgresql
  # Site names as people read them: normalised, folded for search and uniqueness.
  libutf8proc-dev
  # Packaging and its checks (packaging/check.sh, scripts/package.sh).
  dpkg-dev lintian desktop-file-utils appstream man-db groff-base librsvg2-bin
  # The HTML manual, made from the manual page by groff's html device.
  groff
  shared-mime-info libglib2.0-bin bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${#missing[@]} Debian packages (and what they need): ${missing[*]}"
echo "setup: on a fresh machine this takes about 5 minutes; the installer's own progress follows"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update -q
# -q keeps one line per package fetched, unpacked and set up, without
# progress bars that a log cannot show.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
  -o Dpkg::Use-Pty=0 "${missing[@]}"
echo "setup: done"
