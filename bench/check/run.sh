#!/usr/bin/env bash
# The check at a lobby start with nothing to update: the real Quillarn over an installation of
# current 4 KiB files (manifest from nginx, every plain file checked, notify 0 to the lobby),
# the first run (no digest cache) and later runs (cache warm), side by side with md5sum over
# the same files, in one run. Also the fixed cost: a manifest with no item at all.
# Usage: bench/check/run.sh <build-dir> [<other-build-dir>]
#          (Release builds: Quillarn, Orrinvale, quillarn-winctl). With a second build its
#          Quillarn takes its turn in every round too, so both are measured under the same load.
#        COUNTS="1000 8000" ROUNDS=5 to change the file counts or the rounds (medians are shown)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
builds=("$build"); [ -n "${2:-}" ] && builds+=("$(cd "$2" && pwd)")
counts="${COUNTS:-1000 8000}"; rounds="${ROUNDS:-5}"
. "$here/../lib/nginx.sh"; . "$here/../lib/lobby.sh"
work="$(mktemp -d /tmp/qcheck-XXXXXX)"; chmod 755 "$work"
cleanup() { lobby_stop; nginx_stop; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{site,windows}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR
nginx_start "$work/site" "$work"
lobby_start "$bin" "$work"

# One installation per count, its manifest served under its own name.
prepare() {
  local n="$1" dir="$work/install$1"
  install_updater "$bin" "$dir" "${nginx_url}set$n/"
  mkdir -p "$work/site/set$n"
  head -c $((n * 4096)) /dev/urandom | split -a 5 -d -b 4096 - "$dir/file"
  (cd "$dir" && md5sum file*) | awk '{ printf "<item name=\"%s\" size=\"4096\" key=\"%s\"/>\n", $2, $1 }' \
    | { printf '<manifest><velmora>\n'; cat; printf '</velmora></manifest>\n'; } > "$work/site/set$n/update.xml"
}
checked() {  # a run with nothing to update tells the lobby 0 and writes nothing new
  [ "$(tail -1 "$work/lobby/lobby.log")" = "notify 0" ] || { echo "the check did not tell the lobby 0" >&2; exit 1; }
}
# use <build number> <folder>. A new file in place of the old one: the program a round just ran can
# stay busy for a few ms after it ended, and writing over it then fails with "Text file busy".
use() { cp --remove-destination "${builds[$1]}/bin/Quillarn" "$2/Quillarn"; }
run_first() { rm -f "$1/verinfo.digests"; local s; s=$(cd "$1" && seconds ./Quillarn 2>/dev/null); checked; echo "$s"; }
run_warm()  { local s; s=$(cd "$1" && seconds ./Quillarn 2>/dev/null); checked; echo "$s"; }
run_md5sum() { (cd "$1" && seconds sh -c 'md5sum file* > /dev/null' 2>/dev/null); }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
names=(A B)
label() { [ ${#builds[@]} -gt 1 ] && echo " ${names[$1]}" || true; }
if [ ${#builds[@]} -gt 1 ]; then for b in "${!builds[@]}"; do echo "build ${names[$b]}: ${builds[$b]}"; done; fi

mkdir -p "$work/site/set0"; printf '<manifest><velmora></velmora></manifest>\n' > "$work/site/set0/update.xml"
install_updater "$bin" "$work/install0" "${nginx_url}set0/"
declare -A e
for _ in $(seq "$rounds"); do
  for b in "${!builds[@]}"; do use "$b" "$work/install0"; e[$b]+=" $(run_warm "$work/install0")"; done
done
for b in "${!builds[@]}"; do
  # shellcheck disable=SC2086
  printf 'fixed cost%s, a manifest with no item (process start to end, notify 0): %s ms\n' "$(label "$b")" "$(ms "$(median ${e[$b]})")"
done

declare -A warm
for n in $counts; do
  prepare "$n"; dir="$work/install$n"
  run_warm "$dir" >/dev/null  # page cache warm for everyone; fills the digest cache
  m=(); declare -A f=() w=()
  for _ in $(seq "$rounds"); do
    m+=("$(run_md5sum "$dir")")
    for b in "${!builds[@]}"; do
      use "$b" "$dir"; f[$b]+=" $(run_first "$dir")"; w[$b]+=" $(run_warm "$dir")"
    done
  done
  mm=$(median "${m[@]}")
  printf '%d current 4 KiB files, medians:\n  md5sum:                      %7.1f ms\n' "$n" "$(ms "$mm")"
  for b in "${!builds[@]}"; do
    # shellcheck disable=SC2086
    fm=$(median ${f[$b]}); wm=$(median ${w[$b]}); warm[$b,$n]=$wm
    awk -v l="$(label "$b")" -v m="$mm" -v f="$fm" -v w="$wm" 'BEGIN {
      printf "  Quillarn%s, first run:   %7.1f ms  ratio %.2f (target <= 1.2)\n", l, f * 1000, f / m
      printf "  Quillarn%s, cache warm:  %7.1f ms  ratio %.2f (target <= 0.1 and under 50 ms)\n", l, w * 1000, w / m }'
  done
  unset f w
done

# Growth of the warm check with the file count: linear or better is at most the count's ratio.
set -- $counts
if [ $# -ge 2 ]; then
  first="$1"; last="${!#}"
  for b in "${!builds[@]}"; do
    awk -v l="$(label "$b")" -v a="${warm[$b,$first]}" -v z="${warm[$b,$last]}" -v na="$first" -v nz="$last" 'BEGIN {
      printf "warm growth%s %d -> %d files: %.2f x (linear: %.2f x)\n", l, na, nz, z / a, nz / na }'
  done
fi
