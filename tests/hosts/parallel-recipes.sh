#!/usr/bin/env bash
# Runs the GNU parallel recipes of docs/many-machines.md, word for word, across three ssh
# servers of this machine (127.0.0.2 to 127.0.0.4, each its own sshd with its own host key and
# Debian's default limits on logins and sessions), and holds their outputs to a one-machine run
# of the same pictures, of every kind the converter reads, some in a folder whose name holds a
# line break. Then loses a host in the middle of a run, and hangs another (its sshd and all it
# started stopped, its connections left open), and checks that each run ends, that the loss
# shows, and that the recipes' resumption brings every file home, once. Needs root (sshd on its
# own addresses, mount namespaces); exits 77 (skipped) otherwise.
#
#   parallel-recipes.sh THUMBRIX_CONVERT RECIPES_MD
set -euo pipefail

convert_bin=$(realpath "$1")
recipes=$(realpath "$2")
# A port none of the three addresses listens on, so that another run of this test on the same
# machine (another checkout's) does not meet these servers.
port=
for candidate in $(shuf -i 20000-60999 -n 50); do
  if [ -z "$(ss -Hltn "( sport = :$candidate )" 2>/dev/null)" ]; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "no free port for the ssh servers"; exit 1; }
hosts=(alpha beta gamma)
declare -A address=([alpha]=127.0.0.2 [beta]=127.0.0.3 [gamma]=127.0.0.4)

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: starting ssh servers on their own addresses and mount namespaces needs root"
  exit 77
fi
for tool in sshd parallel rsync unshare ssh-keygen convert; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "missing: $tool (scripts/setup.sh installs it)"; exit 1; }
done

# Everything below runs in a mount namespace of its own, so that /srv, where the recipes keep
# their pictures, is a scratch file system of the test's; nothing outside it is touched.
if [ -z "${THUMBRIX_HOSTS_INNER:-}" ]; then
  THUMBRIX_HOSTS_INNER=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

work=$(mktemp -d /tmp/thumbrix-hosts.XXXXXX)
cleanup() {
  local pidfile
  for pidfile in "$work"/sshd-*.pid; do
    [ -e "$pidfile" ] && kill_tree "$(cat "$pidfile")" KILL
  done
  { wait; } 2>/dev/null
  umount -l /srv 2>/dev/null || true
  rm -rf "$work"
}
# A process and everything it started, youngest first.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}
kill_tree() {
  local pids
  pids="$(descendants "$1") $1"
  # shellcheck disable=SC2086
  kill -s "$2" $pids 2>/dev/null || true
}
trap cleanup EXIT

mkdir -p /srv "$work/bin" /run/sshd
mount -t tmpfs -o size=256m thumbrix-hosts /srv
# The hosts' thumbrix-convert: a copy of the one under test (the hosts' empty home folders would
# hide a build below root's own), which also keeps, per run, the list of the files it wrote (its
# -q would leave that list out), so the test sees that none is written twice.
cp "$convert_bin" "$work/thumbrix-convert-under-test"
convert_bin=$work/thumbrix-convert-under-test
mkdir -p "$work/written"
cat >"$work/bin/thumbrix-convert" <<EOF
#!/bin/bash
set -o pipefail
# ssh hands over no environment: a sanitizer build's options come along here.
export ASAN_OPTIONS='${ASAN_OPTIONS:-}' LSAN_OPTIONS='${LSAN_OPTIONS:-}' UBSAN_OPTIONS='${UBSAN_OPTIONS:-}'
export QT_QPA_PLATFORM=offscreen
# While the test holds them, converters wait before they start, and tell on which host.
if [ -e "$work/hold" ]; then
  read -r _ _ server _ <<<"\$SSH_CONNECTION"
  touch "$work/holding-\$server"
  while [ -e "$work/hold" ]; do sleep 0.05; done
fi
args=()
for a in "\$@"; do [ "\$a" = -q ] || args+=("\$a"); done
"$convert_bin" "\${args[@]}" 2>/dev/null | tee "$work/written/\$\$"
EOF
chmod +x "$work/bin/thumbrix-convert"
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"

{
  for h in "${hosts[@]}"; do
    printf 'Host %s\n  HostName %s\n' "$h" "${address[$h]}"
  done
  cat <<EOF
Host *
  Port $port
  User root
  IdentityFile $work/user_key
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  BatchMode yes
  LogLevel ERROR
EOF
} >"$work/ssh_config"
# The recipes' ssh: this test's configuration, and their keep-alive shortened so that a hung
# host is given up after 20 s of silence: long enough that a loaded machine's slow answers are
# not taken for a hang, short enough that the run still ends within its minute. A recipe that
# sets none hangs, and fails below.
mkdir -p "$work/client-bin"
cat >"$work/client-bin/ssh" <<EOF
#!/bin/bash
args=()
for a in "\$@"; do
  case \$a in
    ServerAliveInterval=*) a=ServerAliveInterval=2 ;;
    ServerAliveCountMax=*) a=ServerAliveCountMax=10 ;;
  esac
  args+=("\$a")
done
exec /usr/bin/ssh -F "$work/ssh_config" "\${args[@]}"
EOF
chmod +x "$work/client-bin/ssh"
# The recipes make their lists with this machine's converter: the one under test.
ln -s "$convert_bin" "$work/client-bin/thumbrix-convert"
export PATH="$work/client-bin:$PATH"
# parallel keeps its state under the home folder; the test's own, so no user's is touched.
export HOME="$work/home"
mkdir -p "$HOME"

# Starts a host's sshd in the foreground of a process of its own, in a mount namespace of its
# own whose home folder is empty (so no start-up file of this machine's shell runs there).
# Isolated, its /srv is empty too: it sees only what parallel copies to it.
start_host() {
  local h=$1 isolated=$2
  cat >"$work/sshd-$h.conf" <<EOF
ListenAddress ${address[$h]}:$port
HostKey $work/host_key
PidFile none
AuthorizedKeysFile $work/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
SetEnv PATH=$work/bin:/usr/bin:/bin
EOF
  unshare --mount --propagation private sh -c \
    'mount -t tmpfs none "$(getent passwd root | cut -d: -f6)" &&
     if [ "$3" = yes ]; then mount -t tmpfs none /srv; fi &&
     exec /usr/sbin/sshd -D -f "$1" -E "$2"' sh "$work/sshd-$h.conf" "$work/sshd-$h.log" "$isolated" &
  echo $! >"$work/sshd-$h.pid"
}
stop_hosts() {
  local h
  for h in "${hosts[@]}"; do
    [ -e "$work/sshd-$h.pid" ] || continue
    kill_tree "$(cat "$work/sshd-$h.pid")" TERM
    wait "$(cat "$work/sshd-$h.pid")" 2>/dev/null || true
    rm -f "$work/sshd-$h.pid"
  done
}
await_host() {
  local tries
  # Up to 30 s: a loaded machine may take that long to start sshd.
  for tries in $(seq 300); do
    ssh -F "$work/ssh_config" "$1" true 2>/dev/null && return
    sleep 0.1
  done
  echo "host $1 did not answer; its log:"
  cat "$work/sshd-$1.log"
  exit 1
}
start_hosts() {
  local h
  for h in "${hosts[@]}"; do start_host "$h" "$1"; done
  for h in "${hosts[@]}"; do await_host "$h"; done
}
# Waits until a converter held by the test waits on the host.
await_converter() {
  local tries
  for tries in $(seq 600); do
    [ -e "$work/holding-${address[$1]}" ] && return
    sleep 0.05
  done
  fail "$1 never started a converter"
}
# A host gone for good, stopped or not: SIGKILL reaches stopped processes too.
kill_host() {
  kill_tree "$(cat "$work/sshd-$1.pid")" KILL
  wait "$(cat "$work/sshd-$1.pid")" 2>/dev/null || true
  rm -f "$work/sshd-$1.pid"
}

# The recipe under the given name: the indented block after its marker.
recipe() {
  awk -v name="<!-- recipe: $1 -->" '
    $0 == name { inside = 1; next }
    inside && /^    / { print substr($0, 5); found = 1; next }
    inside && found { exit }
  ' "$recipes"
}
# Its exit status; one that has not ended after a minute fails the test.
run_recipe() {
  local text status=0
  text=$(recipe "$1")
  [ -n "$text" ] || { echo "$recipes has no recipe '$1'"; exit 1; }
  timeout -k 5 60 bash -c "$text" >/dev/null || status=$?
  [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "$1: did not end within a minute"
  return "$status"
}

fail() {
  echo "FAILED: $*"
  exit 1
}

# Pictures: a few different ones, in JPEG and PNG files, copied under names with blanks, bytes
# that are not UTF-8 and a line break, in four folders (two of them with odd names too).
linebreak_folder=$(printf 'two\nfolder')
make_photos() {
  local root=$1 count=$2 i folder name
  local folders=("trip" "old $(printf 'caf\xe9')" "new" "$linebreak_folder")
  for folder in "${folders[@]}"; do mkdir -p "$root/$folder"; done
  for i in $(seq 0 "$((count - 1))"); do
    folder=${folders[$((i % 4))]}
    case $((i % 5)) in
      0) name="photo $i.jpg" ;;
      1) name="$(printf 'na\xefve %d.JPG' "$i")" ;;
      2) name="$(printf 'two\nlines %d.jpg' "$i")" ;;
      3) name="p$i.png" ;;
      *) name="p$i.jpg" ;;
    esac
    cp "$work/seed-$((i % 6)).${name##*.}" "$root/$folder/$name"
  done
}
for i in $(seq 0 5); do
  convert -size "$((40 + 7 * i))x$((30 + 5 * i))" "plasma:fractal" -seed "$i" -quality 90 "$work/seed-$i.jpg"
  convert "$work/seed-$i.jpg" "$work/seed-$i.png"
  cp "$work/seed-$i.jpg" "$work/seed-$i.JPG"
done
printf '[PictureSetting]\nWidth=24\nHeight=24\n[SaveFileSetting]\nPrefix=tx_\n' >/srv/Thumbrix.ini

# Every output below ROOT (the outputs' paths relative to it, sorted), and whether any
# temporary file of a write is left.
outputs() { (cd "$1" && find . -name 'tx_*' -print0 | sort -z | tr '\0' '\n'); }
no_temporaries() {
  ! find "$1" -name '.*.tmp' -print -quit | grep -q .
}
same_outputs() { # REFERENCE ACTUAL WHAT
  if ! diff <(outputs "$1") <(outputs "$2") >"$work/outputs.diff"; then
    head -n 8 "$work/outputs.diff" | cat -v
    fail "$3: other outputs than one machine gives"
  fi
  (cd "$1" && find . -name 'tx_*' -print0) | while IFS= read -r -d '' f; do
    cmp -s "$1/$f" "$2/$f" || fail "$3: $f differs from one machine's"
  done
  no_temporaries "$2" || fail "$3: temporary files left"
}
# The files that the hosts' converters wrote since the last call, one per line, sorted. A name
# with a line break gives two lines, so lists are compared as they are, repeats and all.
written() {
  local f
  for f in "$work"/written/*; do
    if [ -e "$f" ]; then cat "$f" && rm -f "$f"; fi
  done | sort
}
one_machine_list() { sed 's#^/srv/one-machine/#/srv/photos/#' "$work/one-machine-list" | sort; }
# Every file the one machine wrote, each written once by the hosts.
once_each() { # WHAT
  diff <(one_machine_list) <(written) >/dev/null ||
    fail "$1: the hosts wrote other files than one machine does, or one twice"
}
# No file written by the hosts more often than by the one machine.
at_most_once() { # WHAT
  [ -z "$(comm -13 <(one_machine_list) <(written))" ] || fail "$1: a file was converted twice"
}

# One machine's run over a tree of pictures: its outputs, and the list of files it wrote.
one_machine() { # ROOT
  "$convert_bin" --ini /srv/Thumbrix.ini -r "$1" >"$work/one-machine-list" || true
}

start=$(date +%s)
cd /srv

# --- Shared storage: one NUL list cut into parts; the reference is one machine's run.
make_photos /srv/photos 300
cp -a /srv/photos /srv/one-machine
one_machine /srv/one-machine
start_hosts no
written >/dev/null
run_recipe shared-list || fail "shared-list: exit status $?"
same_outputs /srv/one-machine /srv/photos shared-list
once_each shared-list
awk 'NR > 1 { print $2 }' /srv/joblog | sort -u | tr '\n' ' ' | grep -q "alpha beta gamma" ||
  fail "shared-list: not every host had a part"
echo "ok: shared-list, 300 files over ${hosts[*]}"

# --- Shared storage: one folder per job, laid out below /srv/thumbs.
for dir in /srv/one-machine/*/; do
  "$convert_bin" --ini /srv/Thumbrix.ini -q -r --out "/srv/one-machine-thumbs/$(basename "$dir")" "$dir" >/dev/null
done
run_recipe shared-folders || fail "shared-folders: exit status $?"
same_outputs /srv/one-machine-thumbs /srv/thumbs shared-folders
echo "ok: shared-folders"
rm -rf /srv/thumbs

# --- A host lost, then one hung, in the middle of a run: each run ends, the loss shows, the
# failed run's job log is kept, and the resumption finishes it.
lose_host() { # HOW (KILL or STOP) WHAT
  rm -rf /srv/photos /srv/one-machine /srv/joblog* && mkdir -p /srv/photos
  make_photos /srv/photos 90
  cp -a /srv/photos /srv/one-machine
  one_machine /srv/one-machine
  written >/dev/null
  rm -f "$work"/holding-*
  touch "$work/hold"
  run_recipe shared-list 2>"$work/lost.err" &
  local run=$! status=0 missing
  # beta goes while it has parts in hand: the converters wait until the test lets them go.
  await_converter beta
  kill_tree "$(cat "$work/sshd-beta.pid")" "$1"
  rm "$work/hold"
  # A hung host ends its jobs through ssh's keep-alive (shortened here, see client-bin/ssh).
  wait "$run" || status=$?
  [ "$status" -ne 0 ] || { cat /srv/joblog; fail "$2: parallel exited 0"; }
  grep -q "beta.*255" /srv/joblog || fail "$2: the job log names no failed part of beta"
  missing=$(( 90 - $(find /srv/photos -name 'tx_*' -printf . | wc -c) ))
  cp /srv/joblog "$work/joblog.failed"
  run_recipe shared-list-resume || fail "$2, resumed: exit status $?"
  cmp -s /srv/joblog "$work/joblog.failed" || fail "$2: the resumption overwrote the failed run's job log"
  same_outputs /srv/one-machine /srv/photos "$2, then resumed"
  # The lost host's converters may have gone before they listed their last file.
  at_most_once "$2, then resumed"
  echo "ok: $2 ($missing of 90 outputs missing, exit status $status), resumed to 90 of 90"
  kill_host beta
}
lose_host KILL "host lost"
start_host beta no
await_host beta
lose_host STOP "host hung"
stop_hosts

# --- No shared storage: each host sees only what parallel copies to it. Among the files, one
# that is no picture: its job fails, and its copy is removed from the host all the same.
start_hosts yes
ssh -F "$work/ssh_config" alpha 'test ! -e /srv/photos && test ! -e /srv/Thumbrix.ini' ||
  fail "copied: an isolated host sees the pictures"
mkdir -p /srv/local && cd /srv/local
cp /srv/Thumbrix.ini .
make_photos /srv/local/photos 60
echo "not a picture" >/srv/local/photos/trip/broken.jpg
cp -a /srv/local/photos /srv/copied-reference
# parallel cannot bring an output home into a folder whose name holds a line break: the recipe
# sends none of its files, names each, and fails.
rm -rf "/srv/copied-reference/$linebreak_folder"/*
one_machine /srv/copied-reference
status=0
run_recipe copied 2>"$work/copied.err" || status=$?
[ "$status" -ne 0 ] || fail "copied: exit status 0, though files were not copied"
same_outputs /srv/copied-reference /srv/local/photos copied
diff <(cd /srv/copied-reference && find . -type d | sort) <(cd /srv/local/photos && find . -type d | sort) >/dev/null ||
  fail "copied: folders made that one machine does not make"
[ "$(grep -c 'not copied (a line break in the name of its folder)' "$work/copied.err")" -eq \
  "$(find "/srv/local/photos/$linebreak_folder" -type f -printf . | wc -c)" ] ||
  fail "copied: the files left out are not each named"
for h in "${hosts[@]}"; do
  left=$(ssh -F "$work/ssh_config" "$h" 'find ~ -mindepth 1 -print -quit')
  [ -z "$left" ] || fail "copied: files left on $h, such as $left"
done
echo "ok: copied (exit status $status)"
stop_hosts

echo "all recipes ran in $(( $(date +%s) - start )) s"
