#!/usr/bin/env bash
# Runs the GNU parallel recipes of docs/many-machines.md, word for word, across three ssh
# servers of this machine (127.0.0.2 to 127.0.0.4, each its own sshd with its own host key and configuration),
# and holds their outputs to a one-machine run of the same pictures. Then loses a host in the
# middle of a run and checks that the loss shows and that the recipes' resumption brings every
# file home, once. Needs root (sshd on its own addresses, mount namespaces); exits 77 (skipped)
# otherwise.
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
[ -e "$work/slow" ] && sleep 1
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
export PARALLEL_SSH="ssh -F $work/ssh_config"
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
MaxStartups 100
MaxSessions 100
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
start_hosts() {
  local h tries
  for h in "${hosts[@]}"; do start_host "$h" "$1"; done
  for h in "${hosts[@]}"; do
    for tries in $(seq 50); do
      ssh -F "$work/ssh_config" "$h" true 2>/dev/null && continue 2
      sleep 0.1
    done
    echo "host $h did not answer; its log:"
    cat "$work/sshd-$h.log"
    exit 1
  done
}

# The recipe under the given name: the indented block after its marker.
recipe() {
  awk -v name="<!-- recipe: $1 -->" '
    $0 == name { inside = 1; next }
    inside && /^    / { print substr($0, 5); found = 1; next }
    inside && found { exit }
  ' "$recipes"
}
run_recipe() {
  local text
  text=$(recipe "$1")
  [ -n "$text" ] || { echo "$recipes has no recipe '$1'"; exit 1; }
  bash -c "$text" >/dev/null
}

fail() {
  echo "FAILED: $*"
  exit 1
}

# Pictures: a few different ones, copied under names with blanks, bytes that are not UTF-8 and
# a line break, in three folders (one of them with an odd name too).
make_photos() {
  local root=$1 count=$2 i folder name
  local folders=("trip" "old $(printf 'caf\xe9')" "new")
  for folder in "${folders[@]}"; do mkdir -p "$root/$folder"; done
  for i in $(seq 0 "$((count - 1))"); do
    folder=${folders[$((i % 3))]}
    case $((i % 5)) in
      0) name="photo $i.jpg" ;;
      1) name="$(printf 'na\xefve %d.JPG' "$i")" ;;
      2) name="$(printf 'two\nlines %d.jpg' "$i")" ;;
      *) name="p$i.jpg" ;;
    esac
    cp "$work/seed-$((i % 6)).jpg" "$root/$folder/$name"
  done
}
for i in $(seq 0 5); do
  convert -size "$((40 + 7 * i))x$((30 + 5 * i))" "plasma:fractal" -seed "$i" -quality 90 "$work/seed-$i.jpg"
done
printf '[PictureSetting]\nWidth=24\nHeight=24\n[SaveFileSetting]\nPrefix=tx_\n' >/srv/Thumbrix.ini

# Every output below ROOT (the outputs' paths relative to it, sorted), and whether any
# temporary file of a write is left.
outputs() { (cd "$1" && find . -name 'tx_*' -print0 | sort -z | tr '\0' '\n'); }
no_temporaries() {
  ! find "$1" -name '.*.tmp' -print -quit | grep -q .
}
same_outputs() { # REFERENCE ACTUAL WHAT
  diff <(outputs "$1") <(outputs "$2") >/dev/null || fail "$3: other outputs than one machine gives"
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

start=$(date +%s)
cd /srv

# --- Shared storage: one NUL list cut into parts; the reference is one machine's run.
make_photos /srv/photos 300
cp -a /srv/photos /srv/one-machine
find /srv/one-machine -type f -iname '*.jpg' -print0 | "$convert_bin" --ini /srv/Thumbrix.ini -0 --files-from - >"$work/one-machine-list"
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
find /srv/photos -name 'tx_*' -delete
rm -rf /srv/thumbs /srv/joblog

# --- A host lost in the middle of a run: the loss shows, and the resumption finishes it.
rm -rf /srv/photos /srv/one-machine && mkdir -p /srv/photos
make_photos /srv/photos 90
cp -a /srv/photos /srv/one-machine
find /srv/one-machine -type f -iname '*.jpg' -print0 | "$convert_bin" --ini /srv/Thumbrix.ini -0 --files-from - >"$work/one-machine-list"
written >/dev/null
touch "$work/slow"
set +e
run_recipe shared-list 2>"$work/lost.err" &
run=$!
# beta goes while its parts are under way: the converters wait a second before they start (see
# the wrapper), so that on any build it has parts in hand when it goes.
sleep 0.6
kill_tree "$(cat "$work/sshd-beta.pid")" KILL
wait "$run"
status=$?
set -e
rm "$work/slow"
[ "$status" -ne 0 ] || fail "host lost: parallel exited 0"
grep -q "beta.*255" /srv/joblog || fail "host lost: the job log names no failed part of beta"
missing=$(( 90 - $(find /srv/photos -name 'tx_*' -printf . | wc -c) ))
run_recipe shared-list-resume || fail "resumed: exit status $?"
same_outputs /srv/one-machine /srv/photos "host lost, then resumed"
# The lost host's converters may have gone before they listed their last file.
at_most_once "host lost, then resumed"
echo "ok: host lost ($missing of 90 outputs missing, exit status $status), resumed to 90 of 90"
stop_hosts

# --- No shared storage: each host sees only what parallel copies to it.
start_hosts yes
ssh -F "$work/ssh_config" alpha 'test ! -e /srv/photos && test ! -e /srv/Thumbrix.ini' ||
  fail "copied: an isolated host sees the pictures"
# Few files: each costs parallel several ssh connections.
mkdir -p /srv/local && cd /srv/local
cp /srv/Thumbrix.ini .
make_photos /srv/local/photos 15
cp -a /srv/local/photos /srv/copied-reference
find /srv/copied-reference -type f -iname '*.jpg' -print0 | "$convert_bin" --ini /srv/Thumbrix.ini -q -0 --files-from -
run_recipe copied || fail "copied: exit status $?"
same_outputs /srv/copied-reference /srv/local/photos copied
echo "ok: copied"
stop_hosts

echo "all recipes ran in $(( $(date +%s) - start )) s"
