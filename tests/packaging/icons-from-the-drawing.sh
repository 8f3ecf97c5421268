#!/usr/bin/env bash
# The icon's committed PNGs are what assets/make-icons.sh makes of the drawing today, pixel for
# pixel: a drawing changed without remaking them fails. Skipped (77) without rsvg-convert or
# ImageMagick's compare.
#   icons-from-the-drawing.sh SOURCE_DIR
set -uo pipefail
source=$1
for tool in rsvg-convert compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$source/assets/make-icons.sh" "$work" || exit 1
status=0
for made in "$work"/thumbrix-*.png; do
  committed="$source/assets/icons/$(basename "$made")"
  [ -f "$committed" ] || { echo "$committed is missing"; status=1; continue; }
  differing=$(compare -metric AE "$committed" "$made" null: 2>&1) ||
    { echo "$(basename "$made"): $differing pixels differ from the drawing (run bash assets/make-icons.sh)"; status=1; }
done
exit $status
