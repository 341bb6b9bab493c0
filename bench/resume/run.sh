#!/usr/bin/env bash
# A resumed download against a fresh one: one item of SIZE_MIB (default 2048) served by nginx
# (which gives an ETag and honours Range with If-Range), fetched whole by the real Quillarn,
# then fetched again with the first CUT_PERCENT (default 90) % already in the download folder,
# as a cut connection leaves it (the part and its record beside it). The resumed run digests the
# kept part from the disk while the rest arrives, so its floor is the longer of the rest's
# transfer and the digest of the whole file. The figures are given unthrottled and at each of
# RATES_MIB (default "50 100") MiB/s, a fast player's line.
# Best of RUNS (default 3) for each. Needs about 2 x SIZE_MIB of free space under /tmp.
# Usage: bench/resume/run.sh <build-dir>
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
size_mib="${SIZE_MIB:-2048}"; cut_percent="${CUT_PERCENT:-90}"; rates_mib="${RATES_MIB:-50 100}"; runs="${RUNS:-3}"
. "$(dirname "$0")/../lib/nginx.sh"
work="$(mktemp -d /tmp/qresume-XXXXXX)"
nginx_pid=""; lobby_pid=""
cleanup() {
  [ -n "$lobby_pid" ] && kill "$lobby_pid" 2>/dev/null; [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  wait 2>/dev/null || true; rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{site,install/Update,windows,nginx,lobby}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

size=$((size_mib * 1024 * 1024)); kept=$((size / 100 * cut_percent))
head -c "$size" /dev/urandom > "$work/site/big.bin"
key="$(md5sum "$work/site/big.bin" | cut -d' ' -f1)"
printf '<manifest><velmora><item name="big.bin" size="%d" key="%s"/></velmora></manifest>\n' "$size" "$key" \
  > "$work/site/update.xml"

start_nginx() {  # [rate limit, e.g. 50m]
  nginx_stop
  nginx_start "$work/site" "$work" "${1:-}"
  url="$nginx_url"
  printf '[Download]\nsite1=%s\n' "$url" > "$work/install/Quillarn.INI"
}

cp "$bin/Quillarn" "$work/install/"
# The updater restarts the lobby after its run: here a stub that ends at once.
printf '#!/bin/sh\nexit 0\n' > "$work/install/Orrinvale"; chmod +x "$work/install/Orrinvale"
cp "$bin/Orrinvale" "$work/lobby/"

# The part a cut connection leaves: the first bytes and the record the updater keeps beside them.
leave_part() {
  head -c "$kept" "$work/site/big.bin" > "$work/install/Update/big.bin"
  local etag; etag="$(curl -sI "${url}big.bin" | tr -d '\r' | sed -n 's/^[Ee][Tt]ag: //p')"
  printf 'QuillarnPart 1\naddress=%sbig.bin\nkey=%s\nvalidator=%s\ntotal=%d\n' "$url" "$key" "$etag" "$size" \
    > "$work/install/Update/big.bin.part-info"
}

# One whole run of the updater; prints its wall time in seconds.
time_quillarn() {
  rm -f "$work/install/big.bin"
  (cd "$work/lobby" && exec ./Orrinvale -noupdate >/dev/null 2>&1) & lobby_pid=$!
  for _ in $(seq 200); do "$bin/quillarn-winctl" list 2>/dev/null | grep -q QVXOrrinvaleClass && break; sleep 0.02; done
  (cd "$work/install" && /usr/bin/time -o "$work/time.out" -f "%e" ./Quillarn >/dev/null 2>&1)
  kill "$lobby_pid" 2>/dev/null || true; wait "$lobby_pid" 2>/dev/null || true; lobby_pid=""
  [ "$(md5sum < "$work/install/big.bin" | cut -d' ' -f1)" = "$key" ] || { echo "bad download" >&2; exit 1; }
  [ ! -e "$work/install/Update/big.bin.part-info" ] || { echo "record left behind" >&2; exit 1; }
  cat "$work/time.out"
}
best() { local b=999999 s; for _ in $(seq "$runs"); do "$1"; s="$(time_quillarn)"; b=$(awk -v a="$b" -v s="$s" 'BEGIN{print (s<a)?s:a}'); done; echo "$b"; }
fresh() { rm -f "$work/install/Update/big.bin" "$work/install/Update/big.bin.part-info"; }

report() {  # label
  local f r; f="$(best fresh)"; r="$(best leave_part)"
  grep -q "continuing at byte $kept" "$work/install/Quillarn.log" || { echo "the run did not continue the part" >&2; exit 1; }
  awk -v l="$1" -v f="$f" -v r="$r" -v m="$size_mib" -v c="$cut_percent" 'BEGIN{
    printf "%-22s fresh %7.2f s   resumed at %d%% %7.2f s   ratio %.3f (target about 0.1)\n", l, f, c, r, r/f }'
}

echo "item of $size_mib MiB, cut at $cut_percent %, best of $runs"
start_nginx; report "unthrottled:"
for rate in $rates_mib; do start_nginx "${rate}m"; report "at $rate MiB/s:"; done
# The digest's share of a resumed run's floor: the whole file's, read from the disk cache.
awk -v s="$(/usr/bin/time -f %e md5sum "$work/install/big.bin" 2>&1 >/dev/null | tail -1)" -v c="$cut_percent" \
  'BEGIN{ printf "md5sum of the whole file: %.2f s\n", s }'
