#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file, build file and script of the tree names the licence in
# its first lines, and the licence's text is there.
source "$(dirname "$0")/checks.sh"
top=$1
tag="SPDX-License-Identifier: GPL-3.0-or-later"

grep -q "GNU GENERAL PUBLIC LICENSE" "$top/COPYING" || fail "COPYING does not hold the GPL's text"
while IFS= read -r -d '' file; do
  head -n 2 "$file" | grep -qF "$tag" || fail "no licence line: ${file#"$top"/}"
done < <(find "$top" \( -path "$top/build*" -o -path "$top/.git" -o -path "$top/fuzz/corpus" \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' -o -name CMakeLists.txt -o -name '*.cmake' \
  -o -name '*.sh' -o -path "$top/scripts/*" -o -path "$top/.ci/*" \) ! -path "$top/dist/*" -print0)

finish "licence lines"
