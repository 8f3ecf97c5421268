#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Thumbrix need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libjpeg62-turbo-dev
  libxcb1-dev # the window hands the clipboard over on the toolkit's own X connection
  libpng-dev libtiff-dev
  libgif-dev libwebp-dev libheif-dev
  qt6-l10n-tools qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk
  xvfb xauth x11-utils imagemagick openbox
  libx11-dev libxtst-dev # the closing test's stand-ins for a clipboard manager and a keyboard
  liblcms2-dev libgs-common # colour profiles: lcms2, and the printing profiles the tests use
  bsdutils man-db desktop-file-utils appstream bash-completion dpkg-dev file debootstrap lintian
  qt6-wayland weston # the window on Wayland, and the compositor its test starts
  librsvg2-bin # assets/make-icons.sh draws the icon's PNGs
  at-spi2-core dbus python3-pyatspi # the screen reader's view of the program, through AT-SPI
  openssh-server openssh-client parallel rsync
  e2fsprogs dosfstools exfatprogs exfat-fuse # case-folding disks, in the kernel and through FUSE
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
