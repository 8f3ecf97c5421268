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
./usr/lib/thumbrix/readers/avif.so
./usr/lib/thumbrix/readers/heif.so
./usr/lib/thumbrix/readers/jxl.so
./usr/lib/thumbrix/readers/svg.so
./usr/share/applications/thumbrix.desktop
./usr/share/bash-completion/completions/thumbrix-convert
./usr/share/doc/thumbrix/changelog.gz
./usr/share/doc/thumbrix/copyright
./usr/share/icons/hicolor/128x128/apps/thumbrix.png
./usr/share/icons/hicolor/16x16/apps/thumbrix.png
./usr/share/icons/hicolor/22x22/apps/thumbrix.png
./usr/share/icons/hicolor/24x24/apps/thumbrix.png
./usr/share/icons/hicolor/256x256/apps/thumbrix.png
./usr/share/icons/hicolor/32x32/apps/thumbrix.png
./usr/share/icons/hicolor/48x48/apps/thumbrix.png
./usr/share/icons/hicolor/64x64/apps/thumbrix.png
./usr/share/icons/hicolor/scalable/apps/thumbrix.svg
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
# The licence in Debian's machine-readable form, and a changelog whose first entry is this version.
dpkg-deb -x "$deb" "$work/root"
doc="$work/root/usr/share/doc/thumbrix"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" &&
  grep -q '^License: Expat$' "$doc/copyright" || { echo "copyright is not machine-readable, or not MIT:"; cat "$doc/copyright"; status=1; }
gunzip -c "$doc/changelog.gz" > "$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$logged" = "$version" ] || { echo "the changelog's first entry is $logged, not $version"; status=1; }
# Each icon is as large as its folder says; the desktop entry, the metainfo and the icon it
# names agree as installed.
for png in "$work"/root/usr/share/icons/hicolor/*x*/apps/thumbrix.png; do
  side=$(basename "$(dirname "$(dirname "$png")")")
  file -b "$png" | grep -q "PNG image data, ${side/x/ x }," || { echo "$png is not $side: $(file -b "$png")"; status=1; }
done
tree=$(appstreamcli validate-tree --pedantic --no-net "$work/root/usr" 2>&1) || { echo "the installed tree:"; echo "$tree"; status=1; }
! grep -qE '^[EWIP]: ' <<<"$tree" || { echo "the installed tree:"; echo "$tree"; status=1; }
# Debian's own checks: no error and no warning (lintian exits 0 after warnings).
findings=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$findings" ] || { echo "lintian:"; echo "$findings"; status=1; }
# The readers of the formats with large libraries are modules: the programs do not link those
# libraries, and the installed converter finds its modules where the package puts them.
for program in thumbrix thumbrix-convert; do
  linked=$(readelf -d "$work/root/usr/bin/$program" | grep -E 'NEEDED.*lib(jxl|heif|avif|rsvg)' || true)
  [ -z "$linked" ] || { echo "$program links a module's library: $linked"; status=1; }
done
printf '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4"/>' > "$work/drawing.svg"
: > "$work/empty.ini"
"$work/root/usr/bin/thumbrix-convert" -q --ini "$work/empty.ini" "$work/drawing.svg" ||
  { echo "the installed converter cannot read a drawing"; status=1; }
[ -f "$work/tx_drawing.bmp" ] || { echo "the installed converter wrote no drawing"; status=1; }
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 qt6-wayland; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || { echo "Depends lacks $library: $depends"; status=1; }
done
exit $status
