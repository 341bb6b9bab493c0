#!/usr/bin/env bash
# A whole download of one 256 MiB item from a local site: the real Quillarn (worker
# thread, DownloadItem, labels and bars updated on every block, digest check, install)
# side by side with `curl -s -o FILE` from the same server, in one run; then the same
# item with a sha256 in the manifest (both digests checked) beside the MD5-only run and
# beside a curl | tee | md5sum + sha256sum pipeline.
# When perf can sample here, one more run measures the UI thread's CPU time while the
# item arrives (from the first to the last sample of the worker and digest threads).
# Usage: bench/download/run.sh <build-dir>
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
size_mib="${SIZE_MIB:-256}"
work="$(mktemp -d /tmp/qdl-XXXXXX)"
cleanup() { pkill -f "$work/install/Orrinvale" 2>/dev/null || true; kill "${site_pid:-0}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{site,install,windows}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/site/big.bin"
key="$(md5sum "$work/site/big.bin" | cut -d' ' -f1)"
sha="$(sha256sum "$work/site/big.bin" | cut -d' ' -f1)"
manifest() {  # [sha256 attribute]
  printf '<manifest><velmora><item name="big.bin" size="%d" key="%s"%s/></velmora></manifest>\n' \
    $((size_mib * 1024 * 1024)) "$key" "${1:+ sha256=\"$1\"}" > "$work/site/update.xml"
}
manifest
"$bin/quillarn-site" "$work/site" --port 0 > "$work/site.out" 2>/dev/null & site_pid=$!
for _ in $(seq 100); do grep -q listening "$work/site.out" 2>/dev/null && break; sleep 0.1; done
url="$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/site.out")"
cp "$bin/Quillarn" "$bin/Orrinvale" "$work/install/"
printf '[Download]\nsite1=%s\n' "$url" > "$work/install/Quillarn.INI"

time_curl() { /usr/bin/time -o "$work/time.out" -f "%e %M" curl -s -o "$work/curl.bin" "${url}big.bin"; cat "$work/time.out"; }
# The same verified download as a shell pipeline: the digest beside the transfer.
time_curl_md5() { /usr/bin/time -o "$work/time.out" -f "%e %M" sh -c \
  "curl -s '${url}big.bin' | tee '$work/curl.bin' | md5sum > '$work/curl.md5'"; cat "$work/time.out"; }
time_curl_both() { /usr/bin/time -o "$work/time.out" -f "%e %M" bash -c \
  "curl -s '${url}big.bin' | tee '$work/curl.bin' | tee >(sha256sum > '$work/curl.sha') | md5sum > '$work/curl.md5'"
  cat "$work/time.out"; }
time_quillarn() {
  rm -f "$work/install/big.bin" "$work/install/lobby.log"
  pkill -f "$work/install/Orrinvale" 2>/dev/null || true
  (cd "$work/install" && exec ./Orrinvale -noupdate >/dev/null 2>&1 &)
  for _ in $(seq 100); do "$bin/quillarn-winctl" list 2>/dev/null | grep -q QVXOrrinvaleClass && break; sleep 0.05; done
  (cd "$work/install" && /usr/bin/time -o "$work/time.out" -f "%e %M" ${QUILLARN_WRAP:-} ./Quillarn >/dev/null 2>&1)
  [ "$(md5sum < "$work/install/big.bin" | cut -d' ' -f1)" = "$key" ] || { echo "bad download" >&2; exit 1; }
  cat "$work/time.out"
}
best() { local best_s=999 rss=0; for _ in 1 2 3; do read -r s k < <("$@"); rss=$k
  best_s=$(awk -v a="$best_s" -v b="$s" 'BEGIN{print (b<a)?b:a}'); done; echo "$best_s $rss"; }

read -r c_s c_kb < <(best time_curl)
read -r p_s p_kb < <(best time_curl_md5)
read -r q_s q_kb < <(best time_quillarn)
# Both digests against MD5 alone: the runs alternate so that drift of the machine hits both.
both_digests() {
  local md5_best=999 both_best=999 s k
  for _ in 1 2 3; do
    manifest; read -r s k < <(time_quillarn); md5_best=$(awk -v a="$md5_best" -v b="$s" 'BEGIN{print (b<a)?b:a}')
    manifest "$sha"; read -r s k < <(time_quillarn); both_best=$(awk -v a="$both_best" -v b="$s" 'BEGIN{print (b<a)?b:a}')
  done
  manifest
  read -r pb_s pb_kb < <(best time_curl_both)
  awk -v a="$md5_best" -v b="$both_best" -v p="$pb_s" 'BEGIN{
    printf "Quillarn, MD5 only:        %.2f s\n", a;
    printf "Quillarn, MD5 and SHA-256: %.2f s  ratio %.2f (target <= 1.1)\n", b, b/a;
    printf "curl | tee | sha256sum + md5sum pipeline: %.2f s, ratio Quillarn (both) / it: %.2f\n", p, b/p }'
}
ui_share() {
  command -v perf >/dev/null && perf record -q -e task-clock -c 250000 -o "$work/perf.data" -- true 2>/dev/null ||
    { echo "UI thread share: not measured (perf cannot sample here)"; return; }
  QUILLARN_WRAP="perf record -q -e task-clock -c 250000 -o $work/perf.data --" time_quillarn >/dev/null
  # The window: first to last sample of the busiest other thread, the worker.
  perf script -i "$work/perf.data" --comm Quillarn -F pid,tid,time 2>/dev/null | awk '
    { split($1, ids, "/"); n++; t[n] = $2 + 0; tid[n] = ids[2]; main[n] = (ids[1] == ids[2])
      if (!main[n]) { c[ids[2]]++; if (!(ids[2] in lo) || t[n] < lo[ids[2]]) lo[ids[2]] = t[n]; if (t[n] > hi[ids[2]]) hi[ids[2]] = t[n] } }
    END { for (k in c) if (c[k] > best) { best = c[k]; w = k }
      for (i = 1; i <= n; i++) if (main[i] && t[i] >= lo[w] && t[i] <= hi[w]) ui++
      ms = ui * 0.25; span = (hi[w] - lo[w]) * 1000
      printf "UI thread while the item arrives: %.1f ms of CPU in %.0f ms = %.1f%% of one core (target < 5%%; under perf)\n", ms, span, 100 * ms / span }'
}

awk -v q="$q_s" -v c="$c_s" -v p="$p_s" -v qk="$q_kb" -v ck="$c_kb" -v m="$size_mib" 'BEGIN{
  printf "curl -s -o:    %.2f s  %.0f MiB/s  peak RSS %d KiB\n", c, m/c, ck;
  printf "Quillarn run:  %.2f s  %.0f MiB/s  peak RSS %d KiB (includes manifest, digest check, install)\n", q, m/q, qk;
  printf "throughput ratio (Quillarn / curl): %.2f  (target >= 0.8)\n", c/q;
  printf "curl | tee | md5sum (the same verified download as a pipeline): %.2f s, ratio Quillarn / it: %.2f\n", p, p/q }'
ui_share
both_digests
