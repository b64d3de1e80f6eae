#!/usr/bin/env bash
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
grep -q 'setcap cap_sys_ptrace=ep "/usr/bin/tavrel"' "$work/control/postinst" ||
  fail "postinst does not give /usr/bin/tavrel cap_sys_ptrace"
sh -n "$work/control/postinst" || fail "postinst is not valid sh"

# Every file's path (directories left out), with the leading "." cut.
files=$(dpkg-deb -c "$deb" | sed -n 's|^[^d].* \./|/|p' | LC_ALL=C sort)
for path in /usr/bin/tavrel /usr/bin/brightfen "/usr/share/tavrel/Read Me.txt" \
  /usr/share/applications/com.quenwick.Tavrel.desktop /usr/share/applications/com.quenwick.Brightfen.desktop \
  /usr/share/metainfo/com.quenwick.Tavrel.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/com.quenwick.Tavrel.png; do
  grep -qxF "$path" <<<"$files" || fail "package lacks $path"
done
if grep -v '^/usr/' <<<"$files"; then fail "files outside /usr"; fi

finish "debian package"
