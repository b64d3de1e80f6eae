#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary DESTDIR under two prefixes and checks the
# tree file by file; the desktop entries and the AppStream file must pass the
# desktop's validators.
source "$(dirname "$0")/checks.sh"
build=$1

apps=(com.quenwick.Tavrel com.quenwick.Brightfen)
sizes=(16 24 32 48 64 128 256)

expected_tree() {  # expected_tree <prefix>
  local p=$1
  {
    echo "$p/bin/brightfen"
    echo "$p/bin/tavrel"
    echo "$p/lib/tavrel/tavrel-ptrace-helper"
    echo "$p/share/doc/tavrel/changelog.gz"
    echo "$p/share/doc/tavrel/copyright"
    echo "$p/share/man/man1/tavrel.1.gz"
    echo "$p/share/man/man6/brightfen.6.gz"
    echo "$p/share/man/man8/tavrel-ptrace-helper.8.gz"
    echo "$p/share/tavrel/Read Me.txt"
    echo "$p/share/tavrel/brightfen.h"
    echo "$p/share/metainfo/com.quenwick.Tavrel.metainfo.xml"
    for app in "${apps[@]}"; do
      echo "$p/share/applications/$app.desktop"
      echo "$p/share/icons/hicolor/scalable/apps/$app.svg"
      for size in "${sizes[@]}"; do echo "$p/share/icons/hicolor/${size}x${size}/apps/$app.png"; done
    done
  } | LC_ALL=C sort
}

check_prefix() {  # check_prefix <prefix>
  local prefix=$1 root="$work/root$1"
  DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >/dev/null
  local actual
  actual=$(cd "$work/root" && find . -type f -o -type l | sed 's|^\.||' | LC_ALL=C sort)
  if [ "$actual" != "$(expected_tree "$prefix")" ]; then
    fail "installed tree under $prefix differs:"
    diff <(expected_tree "$prefix") <(echo "$actual") || true
  fi
  for program in bin/tavrel bin/brightfen lib/tavrel/tavrel-ptrace-helper; do
    [ -x "$root/$program" ] || fail "$prefix/$program is not executable"
  done
  # The helper is built from the C and C++ standard libraries alone.
  if objdump -p "$root/lib/tavrel/tavrel-ptrace-helper" | grep -E 'NEEDED.*(Qt|X11|Xi)'; then
    fail "the helper links a graphical library"
  fi
  for page in man1/tavrel.1 man6/brightfen.6 man8/tavrel-ptrace-helper.8; do
    gzip -dc "$root/share/man/$page.gz" | groff -man -Tutf8 -ww -z 2>"$work/man.log" &&
      [ ! -s "$work/man.log" ] || { cat "$work/man.log"; fail "$page does not format cleanly"; }
  done
  cmp -s "$root/share/tavrel/Read Me.txt" "$build/bin/Read Me.txt" || fail "Read Me.txt differs from the build's"
  cmp -s "$root/share/tavrel/brightfen.h" "$build/bin/brightfen.h" || fail "brightfen.h differs from the build's"
  for app in "${apps[@]}"; do
    for size in "${sizes[@]}"; do
      local png="$root/share/icons/hicolor/${size}x${size}/apps/$app.png"
      file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png is not a $size x $size PNG"
    done
    desktop-file-validate "$root/share/applications/$app.desktop" || fail "desktop-file-validate $app.desktop"
    grep -q '^Name\[ja\]=' "$root/share/applications/$app.desktop" || fail "$app.desktop has no Japanese name"
    grep -q "^Icon=$app\$" "$root/share/applications/$app.desktop" || fail "$app.desktop names another icon"
  done
  appstreamcli validate --no-net "$root/share/metainfo/com.quenwick.Tavrel.metainfo.xml" ||
    fail "appstreamcli validate"
  appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 ||
    { cat "$work/tree.log"; fail "appstreamcli validate-tree $prefix"; }
  rm -rf "$work/root"
}

# The build's program folder holds the programs a user installs, and no test
# or benchmark program: the file dialogs start there.
check_program_folder() {
  DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
  local installed built name
  installed=$(find "$work/root" -type f -perm -u+x -printf '%f\n' | LC_ALL=C sort)
  built=$(find "$build/bin" -maxdepth 1 -type f -perm -u+x -printf '%f\n' | LC_ALL=C sort)
  for name in $built; do
    grep -qx "$name" <<<"$installed" || fail "build/bin/$name is not a program a user installs"
  done
  grep -qx tavrel <<<"$built" || fail "build/bin/ holds no tavrel"
  rm -rf "$work/root"
}

check_prefix /usr
check_prefix /opt/tavrel
check_program_folder

finish "install tree"
