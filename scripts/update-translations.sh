#!/usr/bin/env bash
# Brings every translatable text under src (the window and the core) into the translation files:
# new texts come in marked unfinished, texts no longer used go. Translate the unfinished ones (Qt
# Linguist, or by hand in the .ts file) before committing; the test Translations.Complete checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=/usr/lib/qt6/bin/lupdate
command -v "$lupdate" >/dev/null || lupdate=lupdate
for ts in src/ui/translations/*.ts; do
  "$lupdate" -silent -no-obsolete -locations none -source-language en src -ts "$ts"
done
grep -l 'type="unfinished"' src/ui/translations/*.ts || echo "Every text is translated."
