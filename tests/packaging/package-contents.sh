#!/usr/bin/env bash
# The Debian package from the build tree holds both programs and everything around them, and
# its dependencies come from the shared libraries.
#   package-contents.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$work/thumbrix_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no $deb:"; ls "$work"; exit 1; }

got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
want=$(sort <<'LIST'
./usr/bin/thumbrix
./usr/bin/thumbrix-convert
./usr/share/applications/thumbrix.desktop
./usr/share/bash-completion/completions/thumbrix-convert
./usr/share/icons/hicolor/16x16/apps/thumbrix.png
./usr/share/icons/hicolor/32x32/apps/thumbrix.png
./usr/share/man/man1/thumbrix-convert.1.gz
./usr/share/man/man1/thumbrix.1.gz
./usr/share/metainfo/org.thumbrix.thumbrix.metainfo.xml
LIST
)
status=0
if [ "$got" != "$want" ]; then
  echo "files differ (< in the package, > expected):"
  diff <(echo "$got") <(echo "$want") || true
  status=1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
  [[ ", $depends" == *", $library "* ]] || { echo "Depends lacks $library: $depends"; status=1; }
done
exit $status
