#!/usr/bin/env bash
# Checks what the install and the Debian package carry, for a built tree
# (default build/release): the desktop entry, the metainfo, the manual pages, the
# file type, the bash completion, an install into a scratch prefix run from
# there, then the package (scripts/package.sh) under lintian.
# ZUVO_PACKAGE_CHECK=skip-package leaves out the package build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
app_id=com.tormelin.ZuvoConfig
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "packaging check: $*" >&2
  exit 1
}

echo "-- desktop entry"
desktop-file-validate "packaging/$app_id.desktop"

echo "-- metainfo"
appstreamcli validate --no-net --explain "$build/packaging/$app_id.metainfo.xml"

echo "-- one program name"
# The menu entry and the software centre call the program what its window does.
caption=$(grep -rh 'kWindowCaption = "' src | sed -n 's/.*kWindowCaption = "\(.*\)";.*/\1/p' | head -n 1)
[[ -n $caption ]] || fail "no window caption (kWindowCaption) in src/"
grep -qxF "Name=$caption" "packaging/$app_id.desktop" || fail "the desktop entry's Name is not \"$caption\""
grep -qF "<name>$caption</name>" "$build/packaging/$app_id.metainfo.xml" || fail "the metainfo's name is not \"$caption\""

echo "-- manual pages"
pages=("$build"/packaging/man/*.1)
((${#pages[@]} == 3)) || fail "expected three manual pages in $build/packaging/man, found ${#pages[@]}"
for page in "${pages[@]}"; do
  # As lintian renders them: any message from groff or man is a warning.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$page: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "$page has no $section section"
  done
  grep -q dialout "$page" || [[ $page == *zuvo-sim.1 ]] || fail "$page does not name the serial port's group"
done

echo "-- file type"
mkdir -p "$scratch/data/mime/packages" "$scratch/files"
cp packaging/zuvo-config.xml "$scratch/data/mime/packages/"
errors=$(XDG_DATA_HOME="$scratch/data" update-mime-database "$scratch/data/mime" 2>&1) || fail "update-mime-database: $errors"
[[ -z $errors ]] || fail "update-mime-database: $errors"
cp tests/config/fixtures/ansi.zuvo "$scratch/files/named.zuvo"
cp tests/config/fixtures/ansi.zuvo "$scratch/files/NAMED.ZUVO"
cp tests/config/fixtures/utf16le.zuvo "$scratch/files/utf16-no-name"
printf '\xef\xbb\xbf; from Windows\r\n[DEVICES]\r\n001=12A4F0\r\n' >"$scratch/files/bom-upper-case"
printf '[relays]\nR1=1\n' >"$scratch/files/relays-first"
printf '[Other]\na=b\n' >"$scratch/files/other-ini"
for file in "$scratch"/files/*; do
  type=$(XDG_DATA_HOME="$scratch/data" gio info -a standard::content-type "$file" | awk '/content-type/ {print $2}')
  want=application/x-zuvo-config
  [[ $file == */other-ini ]] && want=text/plain
  [[ $type == "$want" ]] || fail "$(basename "$file") is $type, not $want"
done

echo "-- bash completion"
completions=$(
  # As in an interactive shell, where completions run.
  set +eu
  cd "$scratch/files"
  # shellcheck disable=SC1091
  source /usr/share/bash-completion/bash_completion
  # shellcheck disable=SC1091
  source "$OLDPWD/packaging/completion/zuvo-cli"
  for line in "zuvo-cli re" "zuvo-cli learn --pl" "zuvo-cli show NAM"; do
    read -ra COMP_WORDS <<<"$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=()
    _zuvo_cli zuvo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "${COMPREPLY[*]}"
  done
)
[[ $completions == $'read\n--place\nNAMED.ZUVO' ]] || fail "completion gave: $completions"

echo "-- manual (HTML)"
# Made from the desktop program's manual page: F1 opens it.
manual=$build/packaging/zuvo-config.html
[[ -f $manual ]] || fail "no HTML manual at $manual (groff's html device missing?)"
grep -q '<title>ZUVO-CONFIG</title>' "$manual" || fail "$manual is not the manual page of zuvo-config"
for section in SYNOPSIS OPTIONS FILES; do
  grep -q "<h2>$section" "$manual" || fail "$manual lacks the section $section"
done
release_year=$(sed -n 's/.*ZUVO_RELEASE_DATE "[A-Za-z]*, [0-9]* [A-Za-z]* \([0-9]*\).*/\1/p' packaging/Packaging.cmake)
grep -q "CreationDate: .* $release_year -->" "$manual" || fail "$manual carries the build's date, not the release's"

echo "-- install into a scratch prefix"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zuvo-config bin/zuvo-cli bin/zuvo-sim "share/applications/$app_id.desktop" \
  "share/metainfo/$app_id.metainfo.xml" share/mime/packages/zuvo-config.xml \
  "share/icons/hicolor/scalable/apps/$app_id.svg" "share/icons/hicolor/256x256/apps/$app_id.png" \
  "share/icons/hicolor/16x16/apps/$app_id.png" share/man/man1/zuvo-cli.1.gz \
  share/bash-completion/completions/zuvo-cli share/doc/zuvo-config/copyright share/doc/zuvo-config/zuvo-config.html; do
  [[ -f $prefix/$file ]] || fail "cmake --install placed no $file"
done
module=$(find "$prefix" -name libLinkPort.so)
[[ $module == "$prefix"/lib*/zuvo/libLinkPort.so ]] || fail "module installed at '$module'"
pgmodule=$(find "$prefix" -name libSiteBookPg.so)
[[ $pgmodule == "$prefix"/lib*/zuvo/libSiteBookPg.so ]] || fail "PostgreSQL module installed at '$pgmodule'"
# libpq comes only with that module, for a PostgreSQL book.
for program in zuvo-config zuvo-cli zuvo-sim; do
  if readelf -d "$prefix/bin/$program" | grep -q 'libpq'; then fail "$program links libpq"; fi
done
pgrun=$(cd "$scratch" && "$prefix/bin/zuvo-cli" site list --sites "host=$scratch/none dbname=zuvo" 2>&1) && fail "a book nowhere was listed"
[[ $pgrun == *"cannot reach the site book"* && $pgrun != *"not installed"* ]] ||
  fail "the installed zuvo-cli did not use its PostgreSQL module: $pgrun"
# Run from the prefix, away from the build tree: only the installed module can serve.
(cd "$scratch" && "$prefix/bin/zuvo-cli" --simulate read --log "$scratch/read.log" --out "$scratch/read.zuvo") ||
  fail "the installed zuvo-cli could not read the simulated receiver"
grep -q '^\[Devices\]' "$scratch/read.zuvo" || fail "the installed zuvo-cli saved no configuration"
# Finding the receiver loads the module from the same place.
coproc SIM { exec "$prefix/bin/zuvo-sim"; }
read -r -t 10 sim_port <&"${SIM[0]}" || fail "the installed zuvo-sim named no port"
found=$(cd "$scratch" && "$prefix/bin/zuvo-cli" find --port "$sim_port" 2>&1) ||
  fail "the installed zuvo-cli found no receiver on $sim_port: $found"
kill "$SIM_PID" 2>/dev/null
wait "$SIM_PID" 2>/dev/null || true
# Without it, the run fails and its log names every place looked.
mv "$module" "$scratch/moved.so"
status=0
(cd "$scratch" && "$prefix/bin/zuvo-cli" --simulate read --log "$scratch/missing.log" --out "$scratch/none.zuvo") \
  2>/dev/null || status=$?
((status == 1)) || fail "without its module the installed zuvo-cli ended with $status, not 1"
grep -aqF "Looked for libLinkPort.so in: $prefix/bin/libLinkPort.so, $module" "$scratch/missing.log" ||
  fail "the log does not name the places looked: $(cat "$scratch/missing.log")"

if [[ ${ZUVO_PACKAGE_CHECK:-} == skip-package ]]; then
  echo "-- package left out (ZUVO_PACKAGE_CHECK=skip-package)"
  exit 0
fi

echo "-- Debian package"
deb=$(scripts/package.sh | tail -n 1)
[[ -f $deb ]] || fail "scripts/package.sh made no package"
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Section|Depends|Installed-Size):'
echo "   size: $(stat -c %s "$deb") bytes"
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "packaging checks passed"
