#!/usr/bin/env bash
# Bash completion of thumbrix-convert: options, --method and --format values, pictures and folders.
#   completion.sh COMPLETION_FILE
set -euo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub
touch a.jpg B.JPEG c.ico d.png E.TIFF f.heic notes.txt

complete_line() { # the words of a command line, the last being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _thumbrix_convert
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
status=0
expect() { # expected, words...
  local want=$1 got
  shift
  got=$(complete_line "$@")
  if [ "$got" != "$want" ]; then echo "[$*] gave [$got], not [$want]"; status=1; fi
}
expect '--files-from ' thumbrix-convert --files
expect '--recursive ' thumbrix-convert --rec
expect 'average plain ' thumbrix-convert --method ''
expect 'bmp ico jpg png webp ' thumbrix-convert --format ''
expect 'webp ' thumbrix-convert --format w
expect ' ' thumbrix-convert --quality ''
expect '--icon-sizes ' thumbrix-convert --ico
expect 'B.JPEG E.TIFF a.jpg c.ico d.png f.heic sub ' thumbrix-convert -r ''
expect 'sub ' thumbrix-convert --out ''
expect 'B.JPEG E.TIFF a.jpg c.ico d.png f.heic notes.txt sub ' thumbrix-convert --files-from ''
expect ' ' thumbrix-convert --size ''
exit $status
