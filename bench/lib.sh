# Sourced by the bench scripts (from the top of the worktree): the steps they share.

# Installs whichever of the named Debian packages are missing.
bench_need() {
  local sudo_cmd=() missing=() p
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  for p in "$@"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] || { "${sudo_cmd[@]}" apt-get update -qq; DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; }
}

# Builds the release thumbrix-convert that the scripts time, and any other TARGETs, into build-rel.
bench_build_convert() { # [TARGET...]
  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTHUMBRIX_BUILD_TESTS=OFF >/dev/null
  cmake --build build-rel --target thumbrix-convert "$@" >/dev/null
}
