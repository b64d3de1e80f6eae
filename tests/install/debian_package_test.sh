#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build folder into a temporary folder and
# checks its control data, its post-install step and its files.
source "$(dirname "$0")/checks.sh"
build=$1

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/tavrel_*.deb)
[ -f "${debs[0]}" ] || { ls "$work"; echo "FAIL: no tavrel_*.deb"; exit 1; }
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libcap2-bin fonts-ipafont-gothic qt6-translations-l10n libqt6widgets6 libqt6gui6 libqt6core6 libx11-6 libxi6 libc6; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "postinst missing or not executable"
grep -q 'setcap cap_sys_ptrace=p "/usr/lib/tavrel/tavrel-ptrace-helper"' "$work/control/postinst" ||
  fail "postinst does not give the helper cap_sys_ptrace"
if grep -nE 'setcap +cap_' "$work/control/postinst" | grep -v tavrel-ptrace-helper; then
  fail "postinst gives a capability to something else than the helper"
fi
sh -n "$work/control/postinst" || fail "postinst is not valid sh"
grep -qE '^Maintainer: .+ <[^@ ]+@[^@ ]+>$' <(dpkg-deb -f "$deb") || fail "maintainer without an e-mail address"
if dpkg-deb -f "$deb" Description | awk 'length > 80 { found = 1 } END { exit !found }'; then
  fail "description lines longer than 80 columns"
fi

# Every file's path (directories left out), with the leading "." cut.
files=$(dpkg-deb -c "$deb" | sed -n 's|^[^d].* \./|/|p' | LC_ALL=C sort)
for path in /usr/bin/tavrel /usr/bin/brightfen /usr/lib/tavrel/tavrel-ptrace-helper \
  /usr/share/doc/tavrel/copyright /usr/share/doc/tavrel/changelog.gz \
  /usr/share/man/man1/tavrel.1.gz /usr/share/man/man8/tavrel-ptrace-helper.8.gz \
  "/usr/share/tavrel/Read Me.txt" /usr/share/tavrel/brightfen.h \
  /usr/share/applications/com.quenwick.Tavrel.desktop /usr/share/applications/com.quenwick.Brightfen.desktop \
  /usr/share/metainfo/com.quenwick.Tavrel.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/com.quenwick.Tavrel.png; do
  grep -qxF "$path" <<<"$files" || fail "package lacks $path"
done
if grep -v '^/usr/' <<<"$files"; then fail "files outside /usr"; fi

# lintian: no error, and of the warnings only the one that is meant (Brightfen
# is linked without PIE so that its numbers sit at fixed addresses).
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -E '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
if grep -E '^W: ' "$work/lintian.log" | grep -vE '^W: tavrel: hardening-no-pie \[usr/bin/brightfen\]$'; then
  fail "lintian warns of something else than Brightfen's non-PIE build"
fi

finish "debian package"
