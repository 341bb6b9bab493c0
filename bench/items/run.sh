#!/usr/bin/env bash
# Many small items: a whole run of the real Quillarn over 2,000 stale 4 KiB items (manifest,
# check, downloads with the window's figures, digest checks, installation), side by side
# with the same bytes fetched by one curl over one connection (`curl -K`), checked with
# md5sum and moved into place with one mv. nginx serves both.
# Usage: bench/items/run.sh <build-dir> [<other-build-dir>]
#          (Release builds: Quillarn, Orrinvale, quillarn-winctl). With a second build its
#          Quillarn takes its turn in every round too, so both are measured under the same load.
#        ITEMS=2000 ROUNDS=5 to change the item count or the rounds (the median is shown)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
builds=("$build"); [ -n "${2:-}" ] && builds+=("$(cd "$2" && pwd)")
names=(A B)
items="${ITEMS:-2000}"; rounds="${ROUNDS:-5}"
. "$here/../lib/nginx.sh"; . "$here/../lib/lobby.sh"
work="$(mktemp -d /tmp/qitems-XXXXXX)"; chmod 755 "$work"
cleanup() { lobby_stop; nginx_stop; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{site,windows}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

{
  printf '<manifest><velmora>\n'
  for i in $(seq -w 1 "$items"); do
    head -c 4096 /dev/urandom > "$work/site/item$i.bin"
    printf '<item name="item%s.bin" size="4096" key="%s"/>\n' "$i" "$(md5sum < "$work/site/item$i.bin" | cut -d' ' -f1)"
  done
  printf '</velmora></manifest>\n'
} > "$work/site/update.xml"
(cd "$work/site" && md5sum item*.bin) > "$work/keys.md5"
nginx_start "$work/site" "$work"

run_quillarn() {  # run_quillarn <build number>
  rm -rf "$work/install"; install_updater "${builds[$1]}/bin" "$work/install" "$nginx_url"
  lobby_start "$bin" "$work" >&2
  local s; s=$(cd "$work/install" && seconds ./Quillarn 2>/dev/null)
  wait "$lobby_pid" 2>/dev/null || true; lobby_pid=""
  (cd "$work/install" && md5sum -c --quiet "$work/keys.md5") >&2 || { echo "Quillarn: incomplete run" >&2; exit 1; }
  echo "$s"
}

# The reference: manifest and items over one connection, then the digest check and the move.
{ printf 'url = "%supdate.xml"\noutput = "%s/ref/update.xml"\n' "$nginx_url" "$work"
  for i in $(seq -w 1 "$items"); do
    printf 'url = "%sitem%s.bin"\noutput = "%s/ref/Update/item%s.bin"\n' "$nginx_url" "$i" "$work" "$i"; done
} > "$work/curl.cfg"
reference() {
  curl -s -K "$work/curl.cfg"
  (cd "$work/ref/Update" && md5sum -c --quiet "$work/keys.md5")
  mv -t "$work/ref" "$work/ref/Update"/item*.bin
}
run_reference() {
  rm -rf "$work/ref"; mkdir -p "$work/ref/Update"
  local s; s=$(seconds reference)
  (cd "$work/ref" && md5sum -c --quiet "$work/keys.md5") >&2 || { echo "reference: incomplete" >&2; exit 1; }
  echo "$s"
}

declare -A q; r=()
for _ in $(seq "$rounds"); do
  r+=("$(run_reference)")
  for b in "${!builds[@]}"; do q[$b]+=" $(run_quillarn "$b")"; done
done
rm_=$(median "${r[@]}")
printf '%d stale 4 KiB items, medians of the rounds, nginx serving\n' "$items"
printf '  curl -K (one connection) + md5sum + mv: %.3f s\n' "$rm_"
for b in "${!builds[@]}"; do
  l=""; [ ${#builds[@]} -gt 1 ] && l=" ${names[$b]} (${builds[$b]})"
  # shellcheck disable=SC2086
  awk -v l="$l" -v q="$(median ${q[$b]})" -v r="$rm_" -v n="$items" 'BEGIN {
    printf "  Quillarn%s whole run: %.3f s  (%.0f us per item), ratio to the reference %.2f (target <= 1.5)\n", l, q, q * 1e6 / n, q / r }'
done
