#!/usr/bin/env bash
# One big item (SIZE_MIB, default 256) served by nginx, side by side in one run:
#   curl alone           curl -s -o FILE
#   MD5 alone            md5sum of the same bytes (from the page cache)
#   Quillarn             a whole run of the real updater (manifest, DownloadItem with the window's
#                        figures on every block, digest check, install); its log also gives the
#                        item's own download time ("received ... in N ms")
# The bound: Quillarn at most 1.1 x the longer of curl alone and MD5 alone. ROUNDS (default 5)
# rounds alternate the three, medians are shown. With a second build folder, its Quillarn joins
# every round too (an A/B of two builds on the same bytes and the same server).
# Then the item with a sha256 in the manifest (both digests) beside MD5 only, and, when perf can
# sample here, the UI thread's CPU time while the item arrives.
# Usage: bench/download/run.sh <build-dir> [<other build-dir>]    (Release builds)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
other="${2:+$(cd "$2" && pwd)/bin}"
size_mib="${SIZE_MIB:-256}"; rounds="${ROUNDS:-5}"
. "$here/../lib/nginx.sh"; . "$here/../lib/lobby.sh"
work="$(mktemp -d /tmp/qdl-XXXXXX)"; chmod 755 "$work"
cleanup() { lobby_stop; nginx_stop; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{site,windows}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

size=$((size_mib * 1024 * 1024))
head -c "$size" /dev/urandom > "$work/site/big.bin"
key="$(md5sum "$work/site/big.bin" | cut -d' ' -f1)"
sha="$(sha256sum "$work/site/big.bin" | cut -d' ' -f1)"
manifest() {  # [sha256 attribute]
  printf '<manifest><velmora><item name="big.bin" size="%d" key="%s"%s/></velmora></manifest>\n' \
    "$size" "$key" "${1:+ sha256=\"$1\"}" > "$work/site/update.xml"
}
manifest
nginx_start "$work/site" "$work"

run_curl() { rm -f "$work/curl.bin"; seconds curl -s -o "$work/curl.bin" "${nginx_url}big.bin"; }
run_md5() { cat "$work/curl.bin" > /dev/null; seconds sh -c "md5sum '$work/curl.bin' >/dev/null"; }
# One whole run of the updater of a bin folder; prints "<wall s> <item ms> <peak RSS KiB>".
run_quillarn() {
  local from="$1" install="$work/install"
  rm -rf "$install"; install_updater "$from" "$install" "$nginx_url"
  lobby_start "$from" "$work" >&2
  (cd "$install" && /usr/bin/time -o "$work/time.out" -f "%e %M" ${QUILLARN_WRAP:-} ./Quillarn >/dev/null 2>&1)
  wait "$lobby_pid" 2>/dev/null || true; lobby_pid=""
  [ "$(md5sum < "$install/big.bin" | cut -d' ' -f1)" = "$key" ] || { echo "bad download" >&2; exit 1; }
  local ms; ms="$(sed -n 's/.*item big.bin received: [0-9]* bytes in \([0-9]*\) ms.*/\1/p' "$install/Quillarn.log")"
  read -r s kb < "$work/time.out"; echo "$s ${ms:-0} $kb"
}

c=(); m=(); q=(); qi=(); b=(); bi=(); rss=0
for _ in $(seq "$rounds"); do
  c+=("$(run_curl)"); m+=("$(run_md5)")
  read -r s ms rss < <(run_quillarn "$bin"); q+=("$s"); qi+=("$ms")
  if [ -n "$other" ]; then read -r s ms _ < <(run_quillarn "$other"); b+=("$s"); bi+=("$ms"); fi
done
cm=$(median "${c[@]}"); mm=$(median "${m[@]}"); qm=$(median "${q[@]}"); qim=$(median "${qi[@]}")
awk -v c="$cm" -v m="$mm" -v q="$qm" -v qi="$qim" -v rss="$rss" -v mib="$size_mib" -v n="$rounds" 'BEGIN {
  bound = (c > m) ? c : m
  printf "one %d MiB item, nginx serving, medians of %d rounds\n", mib, n
  printf "  curl -s -o alone:  %.3f s\n  md5sum alone:      %.3f s\n", c, m
  printf "  Quillarn run:      %.3f s (the item itself: %.3f s), peak RSS %d KiB\n", q, qi / 1000, rss
  printf "  ratio run / max(curl, md5sum): %.2f, item / max: %.2f  (target <= 1.1)\n", q / bound, qi / 1000 / bound }'
if [ -n "$other" ]; then
  awk -v q="$qm" -v qi="$qim" -v b="$(median "${b[@]}")" -v bi="$(median "${bi[@]}")" 'BEGIN {
    printf "  the other build: %.3f s (the item itself: %.3f s); this / other: run %.3f, item %.3f\n",
      b, bi / 1000, q / b, qi / bi }'
fi

# Both digests against MD5 alone, alternating so that drift of the machine hits both.
md5_only=(); both=()
for _ in $(seq 3); do
  manifest; read -r s _ < <(run_quillarn "$bin"); md5_only+=("$s")
  manifest "$sha"; read -r s _ < <(run_quillarn "$bin"); both+=("$s")
done
manifest
awk -v a="$(median "${md5_only[@]}")" -v b="$(median "${both[@]}")" 'BEGIN {
  printf "Quillarn, MD5 only: %.3f s; MD5 and SHA-256: %.3f s; ratio %.2f (target <= 1.1)\n", a, b, b / a }'

# The UI thread's share, under perf: first to last sample of the busiest other thread (the worker).
if command -v perf >/dev/null && perf record -q -e task-clock -c 250000 -o "$work/perf.data" -- true 2>/dev/null; then
  QUILLARN_WRAP="perf record -q -e task-clock -c 250000 -o $work/perf.data --" run_quillarn "$bin" >/dev/null
  perf script -i "$work/perf.data" --comm Quillarn -F pid,tid,time 2>/dev/null | awk '
    { split($1, ids, "/"); n++; t[n] = $2 + 0; main[n] = (ids[1] == ids[2])
      if (!main[n]) { k = ids[2]; cnt[k]++; if (!(k in lo) || t[n] < lo[k]) lo[k] = t[n]; if (t[n] > hi[k]) hi[k] = t[n] } }
    END { for (k in cnt) if (cnt[k] > top) { top = cnt[k]; w = k }
      for (i = 1; i <= n; i++) if (main[i] && t[i] >= lo[w] && t[i] <= hi[w]) ui++
      ms = ui * 0.25; span = (hi[w] - lo[w]) * 1000
      printf "UI thread while the item arrives: %.1f ms of CPU in %.0f ms = %.1f%% of one core (target < 5%%; under perf)\n", ms, span, 100 * ms / span }'
else
  echo "UI thread share: not measured (perf cannot sample here)"
fi
