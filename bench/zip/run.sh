#!/usr/bin/env bash
# ExtractZip beside "unzip -qo" on the same archives, in one run:
#   (a) one 256 MiB entry (base64 text of random bytes, so inflate has real work to do)
#   (b) 10,000 small files in nested folders
# Each side unpacks into a fresh folder RUNS times; the best wall time and the peak RSS are shown,
# with the ratio ExtractZip / unzip (target: at most 1.1).
#
# usage: bench/zip/run.sh [build folder]   (default: build; needs QUILLARN_BENCH=ON)
# The data lives in a temporary folder under ${TMPDIR:-/tmp} and is removed afterwards.
set -euo pipefail
. "$(cd "$(dirname "$0")" && pwd)/../lib/trees.sh"

BUILD=${1:-build}
DRIVER=$(cd "$BUILD" && pwd)/bin/quillarn-bench-extract
RUNS=${RUNS:-3}
for tool in "$DRIVER" unzip zip /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillarn-bench-zip.XXXXXX")
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT

make_big() {
  mkdir -p "$WORK/big"
  head -c $((192 * 1024 * 1024)) /dev/urandom | base64 -w 0 > "$WORK/big/big.txt"
  (cd "$WORK/big" && zip -q "$WORK/big.zip" big.txt)
  rm -rf "$WORK/big"
}

make_small() {
  make_small_tree "$WORK/small" 1
  (cd "$WORK/small" && zip -qr "$WORK/small.zip" .)
  rm -rf "$WORK/small"
}

# best wall seconds and the peak RSS (KiB) of that run, for one command unpacking into $dest
measure() {
  local dest=$1; shift
  local best="" rss=""
  for _ in $(seq "$RUNS"); do
    chmod -R u+w "$dest" 2>/dev/null || true
    rm -rf "$dest"
    sync
    /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >/dev/null
    read -r seconds kib < "$WORK/time.txt"
    if [[ -z "$best" ]] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; rss=$kib; fi
  done
  echo "$best $rss"
}

compare() {
  local label=$1 archive=$2
  read -r ours ours_rss < <(measure "$WORK/out-ours" "$DRIVER" "$archive" "$WORK/out-ours")
  read -r theirs theirs_rss < <(measure "$WORK/out-unzip" unzip -qo "$archive" -d "$WORK/out-unzip")
  diff -r "$WORK/out-ours" "$WORK/out-unzip" >/dev/null || { echo "$label: outputs differ" >&2; exit 1; }
  awk -v l="$label" -v a="$ours" -v b="$theirs" -v ar="$ours_rss" -v br="$theirs_rss" 'BEGIN {
    printf "%-28s ExtractZip %7.2f s %7d KiB | unzip -qo %7.2f s %7d KiB | ratio %.2f\n", l, a, ar, b, br, (b > 0 ? a / b : 0) }'
  chmod -R u+w "$WORK/out-ours" "$WORK/out-unzip"
  rm -rf "$WORK/out-ours" "$WORK/out-unzip"
}

echo "preparing archives in $WORK ..."
make_big
make_small
ls -l "$WORK"/*.zip | awk '{ printf "  %s %d bytes\n", $9, $5 }'
compare "(a) one 256 MiB entry" "$WORK/big.zip"
compare "(b) 10,000 small files" "$WORK/small.zip"
