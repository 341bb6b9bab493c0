#!/usr/bin/env bash
# A package installation by the real Quillarn, two builds side by side in one run (e.g. this
# one against a build from before staging): a newer release of an installed package replaces
# its folder. The packages compress well, so their download is a small part of each run and the
# unpacking, the folder swap and the old folder's removal make up most of it:
#   (a) 10,000 small files in nested folders
#   (b) one 256 MiB entry of repetitive text
# ROUNDS (default 5) rounds alternate the builds; medians of whole runs are shown.
# Usage: bench/zip/install.sh <build-dir> <other build-dir>    (Release builds; nginx serves)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
a_bin="$(cd "${1:?build dir}" && pwd)/bin"; b_bin="$(cd "${2:?other build dir}" && pwd)/bin"
rounds="${ROUNDS:-5}"
. "$here/../lib/nginx.sh"; . "$here/../lib/lobby.sh"; . "$here/../lib/trees.sh"
work="$(mktemp -d /tmp/qinstall-XXXXXX)"; chmod 755 "$work"
cleanup() { lobby_stop; nginx_stop; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{site,windows,src}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

make_small() { make_small_tree "$1" "$2"; }  # folder seed
make_big() {  # folder seed
  mkdir -p "$1"
  python3 - "$1/big.txt" "$2" <<'PY'
import random, sys
rng = random.Random(int(sys.argv[2]))
lines = [("line %d of the text, %s\n" % (i, "x" * rng.randint(10, 60))).encode() for i in range(4096)]
with open(sys.argv[1], "wb") as f:
    written = 0
    while written < 256 * 1024 * 1024:
        block = b"".join(rng.choice(lines) for _ in range(2048))
        f.write(block); written += len(block)
PY
}
package() {  # name maker seed -> zip in the site, prints its key
  rm -rf "$work/src/$1"; "$2" "$work/src/$1" "$3"
  rm -f "$work/site/$1.zip"; (cd "$work/src/$1" && zip -qr "$work/site/$1.zip" .)
  md5sum < "$work/site/$1.zip" | cut -d' ' -f1
}
manifest() {  # name key
  printf '<manifest><velmora><item name="%s.zip" size="%d" key="%s"/></velmora></manifest>\n' \
    "$1" "$(stat -c %s "$work/site/$1.zip")" "$2" > "$work/site/update.xml"
}

nginx_start "$work/site" "$work"
# The installed release: the package's older contents and its version record.
installed() {  # name old-key
  local install="$1"
  rm -rf "$install"; install_updater "$2" "$install" "$nginx_url"
  cp -r "$work/old/$3" "$install/$3"
  printf "[Version]\n%s=%s\n" "$3" "$4" > "$install/verinfo.ini"
}
run() {  # bin name old-key -> seconds
  local install="$work/install"
  installed "$install" "$1" "$2" "$3"
  lobby_start "$1" "$work" >&2
  local s; s=$(cd "$install" && seconds ./Quillarn 2>/dev/null)
  wait "$lobby_pid" 2>/dev/null || true; lobby_pid=""
  diff -rq "$work/src/$2" "$install/$2" >/dev/null || { echo "$1: $2 not installed as packed" >&2; exit 1; }
  echo "$s"
}

compare() {  # label name maker
  local old_key key a=() b=()
  old_key="$(package "$2" "$3" 1)"; rm -rf "$work/old/$2"; mkdir -p "$work/old"; cp -r "$work/src/$2" "$work/old/$2"
  key="$(package "$2" "$3" 2)"; manifest "$2" "$key"
  for _ in $(seq "$rounds"); do a+=("$(run "$a_bin" "$2" "$old_key")"); b+=("$(run "$b_bin" "$2" "$old_key")"); done
  awk -v l="$1" -v a="$(median "${a[@]}")" -v b="$(median "${b[@]}")" 'BEGIN {
    printf "%-24s this build %.3f s | other build %.3f s | ratio %.3f\n", l, a, b, a / b }'
}
echo "whole runs replacing an installed package, medians of $rounds rounds"
compare "(a) 10,000 small files" small make_small
compare "(b) one 256 MiB entry" big make_big
