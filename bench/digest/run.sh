#!/usr/bin/env bash
# GetFileMD5 against md5sum on the same 256 MiB file in the page cache, in one run.
# Usage: bench/digest/run.sh <build-dir>   (the build must have QUILLARN_BENCH=ON)
set -euo pipefail
build="${1:?build dir}"
tool="$build/bin/quillarn-bench-digest"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/data.bin"
head -c $((256 * 1024 * 1024)) /dev/urandom > "$file"
cat "$file" > /dev/null   # into the page cache

best() {  # best wall time of 5 runs, and the peak RSS of the last one
  local best_s=999 rss=0
  for _ in 1 2 3 4 5; do
    local out
    out=$( { /usr/bin/time -f "%e %M" "$@" > /dev/null; } 2>&1 | tail -1)
    local s=${out% *}; rss=${out#* }
    best_s=$(awk -v a="$best_s" -v b="$s" 'BEGIN{print (b<a)?b:a}')
  done
  echo "$best_s $rss"
}

read -r ours_s ours_kb < <(best "$tool" "$file")
read -r ref_s ref_kb < <(best md5sum "$file")
[ "$("$tool" "$file" | cut -d' ' -f1)" = "$(md5sum "$file" | cut -d' ' -f1)" ] || { echo "digests differ"; exit 1; }
awk -v o="$ours_s" -v r="$ref_s" -v ok="$ours_kb" -v rk="$ref_kb" 'BEGIN{
  printf "GetFileMD5: %.2f s  %.0f MiB/s  peak RSS %d KiB\n", o, 256/o, ok;
  printf "md5sum:     %.2f s  %.0f MiB/s  peak RSS %d KiB\n", r, 256/r, rk;
  printf "throughput ratio (ours / md5sum): %.2f  (target >= 0.95)\n", r/o }'
