#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An ordinary user starts the installed Tavrel with a style plugin of their
# own (tests/install/intruder_style) that tries to write into a root process.
# Every way in must fail, and the running Tavrel must hold no capability,
# while the installed helper carries cap_sys_ptrace as the package gives it.
# Needs root (to set the capability and to act as another user): skipped
# otherwise with exit code 77.
source "$(dirname "$0")/checks.sh"
build=$1
plugin=$2
user=65534

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root to give the installed helper its capability and to run Tavrel as uid $user"
  exit 77
fi

# Everything the user must reach is opened to all; the report folder is theirs.
chmod 755 "$work"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
helper="$work/root/usr/lib/tavrel/tavrel-ptrace-helper"
setcap cap_sys_ptrace=p "$helper"
[ -n "$(getcap "$helper")" ] || fail "the installed helper has no capability"
[ -z "$(getcap "$work/root/usr/bin/tavrel")" ] || fail "the installed tavrel carries a capability"
mkdir -p "$work/plugins/styles" "$work/home"
cp "$plugin" "$work/plugins/styles/"
chown "$user:$user" "$work/home"

# The target: a root process with a known value in its writable memory.
tavrel=
sleep 300 &
victim=$!
trap 'kill $victim 2>/dev/null; kill $tavrel 2>/dev/null; rm -rf "$work"' EXIT
address=$(awk '$2 ~ /^rw/ { split($1, range, "-"); print range[1]; exit }' "/proc/$victim/maps")
before=$(dd if="/proc/$victim/mem" bs=8 count=1 iflag=skip_bytes skip=$((16#$address)) 2>/dev/null | od -An -tx1)

report="$work/home/report"
env -i HOME="$work/home" QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$work/plugins" \
  QT_STYLE_OVERRIDE=intruder TAVREL_INTRUDER_REPORT="$report" \
  TAVREL_INTRUDER_TARGET_PID="$victim" TAVREL_INTRUDER_TARGET_ADDRESS="$address" \
  setpriv --reuid=$user --regid=$user --clear-groups "$work/root/usr/bin/tavrel" \
  >"$work/tavrel.log" 2>&1 &
tavrel=$!
for _ in $(seq 200); do
  [ -f "$report" ] && break
  sleep 0.1
done
if [ ! -f "$report" ]; then
  cat "$work/tavrel.log"
  fail "the plugin never ran inside the installed Tavrel"
  finish "installed privilege"
fi

cat "$report"
for way in mem-file process-vm ptrace helper; do
  grep -q "^$way: refused" "$report" || fail "the plugin got in through $way"
done
grep -q "^helper: refused reason 3$" "$report" || fail "the helper did not refuse as not the owner's"
grep -q "^Uid:[[:space:]]*$user[[:space:]]" "$report" || fail "Tavrel did not run as uid $user"
# The running Tavrel, seen from outside.
status=$(grep -E '^Cap(Eff|Prm):' "/proc/$tavrel/status")
echo "$status"
grep -qx "CapEff:[[:space:]]*0*" <<<"$(grep ^CapEff <<<"$status")" || fail "Tavrel has effective capabilities"
grep -qx "CapPrm:[[:space:]]*0*" <<<"$(grep ^CapPrm <<<"$status")" || fail "Tavrel has permitted capabilities"
after=$(dd if="/proc/$victim/mem" bs=8 count=1 iflag=skip_bytes skip=$((16#$address)) 2>/dev/null | od -An -tx1)
[ "$before" = "$after" ] || fail "the root process's memory changed: $before -> $after"

finish "installed privilege"
