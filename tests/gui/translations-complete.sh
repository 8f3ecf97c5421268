#!/usr/bin/env bash
# Every translatable text under src (the window and the core) is in each translation file,
# translated, and no other text is: what scripts/update-translations.sh would change shows here as
# a failure.
set -euo pipefail
root=$1
lupdate=/usr/lib/qt6/bin/lupdate
command -v "$lupdate" >/dev/null || lupdate=lupdate
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$root"/src/ui/translations/*.ts; do
  cp "$ts" "$work/check.ts"
  (cd "$root" && "$lupdate" -silent -no-obsolete -locations none -source-language en src -ts "$work/check.ts")
  if ! cmp -s "$ts" "$work/check.ts"; then
    echo "$ts does not hold exactly the texts of src (run scripts/update-translations.sh):"
    diff "$ts" "$work/check.ts" || true
    status=1
  fi
  if grep -q 'type="unfinished"' "$work/check.ts"; then
    echo "$ts has texts without a translation"
    status=1
  fi
done
exit $status
