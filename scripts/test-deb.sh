#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get into a clean Debian 12 made by debootstrap,
# and runs both programs there as an ordinary user; then removes it again. Needs root and the
# network, and takes some minutes, so it is not part of scripts/test.sh.
#   sudo bash scripts/test-deb.sh            (MIRROR=... to choose the Debian mirror)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "test-deb.sh: run as root (debootstrap and chroot need it)" >&2; exit 1; }
mirror=${MIRROR:-http://deb.debian.org/debian}

bash scripts/setup.sh

cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DTHUMBRIX_BUILD_TESTS=OFF -DTHUMBRIX_BUILD_BENCH=OFF >/dev/null
cmake --build build-deb
(cd build-deb && cpack -G DEB)
deb=$(ls build-deb/thumbrix_*_amd64.deb)

root=$(mktemp -d /var/tmp/thumbrix-deb.XXXXXX)
chmod 755 "$root" # the chroot's / is this folder: everyone must pass it
cleanup() {
  umount "$root/dev/pts" "$root/proc" 2>/dev/null || true
  # Never remove a tree that still has a file system mounted in it.
  if ! mountpoint -q "$root/proc" && ! mountpoint -q "$root/dev/pts"; then rm -rf "$root"; fi
}
trap cleanup EXIT

echo "== debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || { tail -20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount -t devpts -o newinstance devpts "$root/dev/pts" # apt's log wants a terminal
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
convert -size 120x80 gradient:red-blue "$root/tmp/photo.jpg"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== apt-get install ./$(basename "$deb")"
in_root apt-get update -qq
in_root sh -c "cd /tmp && apt-get install -y -qq ./$(basename "$deb")"

echo "== both programs, as an ordinary user"
in_root useradd -m tester
as_tester() { in_root runuser -u tester -- env HOME=/home/tester QT_QPA_PLATFORM=offscreen "$@"; }
as_tester thumbrix-convert --version
as_tester sh -c 'mkdir -p ~/photos/sub && cp /tmp/photo.jpg ~/photos/sub/ && cd ~ &&
  thumbrix-convert -r --out thumbs photos && test "$(head -c 2 thumbs/sub/tx_photo.bmp)" = BM'
set +e
as_tester timeout 5 thumbrix
status=$?
set -e
# Still running when the time ran out: it started and waited for the user.
[ "$status" -eq 124 ] || { echo "test-deb.sh: thumbrix ended with status $status" >&2; exit 1; }
in_root test -s /home/tester/.config/thumbrix/Thumbrix.ini
for f in /usr/share/man/man1/thumbrix.1.gz /usr/share/man/man1/thumbrix-convert.1.gz \
  /usr/share/bash-completion/completions/thumbrix-convert /usr/share/metainfo/org.thumbrix.thumbrix.metainfo.xml \
  /usr/share/applications/thumbrix.desktop /usr/share/doc/thumbrix/copyright /usr/share/doc/thumbrix/changelog.gz; do
  in_root test -s "$f"
done

echo "== apt-get purge thumbrix"
in_root apt-get purge -y -qq thumbrix
left=$(in_root sh -c 'ls /usr/bin/thumbrix* /usr/share/man/man1/thumbrix* 2>/dev/null' || true)
[ -z "$left" ] || { echo "test-deb.sh: left behind: $left" >&2; exit 1; }
echo "test-deb.sh: $(basename "$deb") installs, runs and goes away on a clean Debian 12"
