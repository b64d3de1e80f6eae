# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the install checks: a temporary folder removed on exit, failures
# counted rather than ending the script at the first one. Sourced, not run.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# finish <what was checked>: the exit code says whether every check passed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed"
    exit 1
  fi
  echo "$1: all checks passed"
}
