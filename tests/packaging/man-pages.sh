#!/usr/bin/env bash
# The man pages format without a warning and have a NAME line that whatis can index.
set -euo pipefail
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then echo "$page: $warnings"; status=1; fi
  lexgrog "$page" >/dev/null || { echo "$page: no NAME section that whatis can read"; status=1; }
done
exit $status
