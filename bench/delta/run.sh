#!/usr/bin/env bash
# A big item that changed a little, served by nginx, fetched side by side in one run:
#   Quillarn   a whole run of the real updater against a site made by quillarn-publish (its
#              chunk index beside the item), the old release installed
#   zsync      zsyncmake's control file (2 KiB blocks) beside the item; zsync with the old file as seed
#   casync     casync make's index and chunk store; casync extract with the old file as seed
#   md5sum     of the old and the new file (reading both once)
# The release: SIZE_MIB (default 256) of random bytes; the new one changes 16 places of 64 KiB,
# gains 1 MiB in the middle and loses 100 KiB near the end. Bytes fetched are nginx's body bytes
# for the whole run (manifest, signature, index or control file included). ROUNDS (default 2).
# WARM_CACHE=1 runs Quillarn against the old release first, as a player's earlier run did: the
# timed run's check then finds the installed file's digest in verinfo.digests instead of reading it.
# DELAY_MS=25 puts the delaying forwarder of bench/forward in front of nginx for every client.
# Then the release tool's extra time (the index alone) against md5sum of the new file.
# KEEP_LOG=<file> keeps the last run log of Quillarn (its lines carry times).
# Usage: bench/delta/run.sh <build-dir>    (a Release build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
size_mib="${SIZE_MIB:-256}"; rounds="${ROUNDS:-2}"
. "$here/../lib/nginx.sh"; . "$here/../lib/lobby.sh"; . "$here/../lib/forward.sh"
for tool in zsync zsyncmake casync; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
work="$(mktemp -d /tmp/qdelta-XXXXXX)"; chmod 755 "$work"
cleanup() { lobby_stop; forward_stop_all; nginx_stop; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{site,release,windows,seed}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

# ---- the two releases ----
size=$((size_mib * 1024 * 1024)); kib=1024; mib=$((1024 * 1024))
old="$work/seed/old.bin"; new="$work/release/big.bin"
head -c "$size" /dev/urandom > "$old"
cp "$old" "$work/changed.bin"
for i in $(seq 0 15); do  # 16 changes of 64 KiB, one every SIZE/16, 192 KiB into each part
  dd if=/dev/urandom of="$work/changed.bin" bs=64K count=1 seek=$((i * size / 16 / 65536 + 3)) conv=notrunc status=none
done
half=$((size / 2))
{ head -c "$half" "$work/changed.bin"; head -c "$mib" /dev/urandom; tail -c +$((half + 1)) "$work/changed.bin"; } > "$work/inserted.bin"
cut=$((size + mib - 3 * mib))
{ head -c "$cut" "$work/inserted.bin"; tail -c +$((cut + 100 * kib + 1)) "$work/inserted.bin"; } > "$new"
rm -f "$work/changed.bin" "$work/inserted.bin"
new_md5="$(md5sum < "$new" | cut -d' ' -f1)"

# ---- the sites: the release tool's, zsync's control file and casync's store beside it ----
"$bin/quillarn-publish" --new-site "$work/release" "$work/site" > /dev/null
if [ -n "${WARM_CACHE:-}" ]; then
  mkdir -p "$work/old-release"; cp "$old" "$work/old-release/big.bin"
  "$bin/quillarn-publish" --new-site "$work/old-release" "$work/site/old" > /dev/null
fi
zsyncmake -b 2048 -u big.bin -o "$work/site/big.bin.zsync" "$work/site/big.bin" > /dev/null 2>&1
casync make --store="$work/site/store" "$work/site/big.caibx" "$work/site/big.bin" > /dev/null
nginx_start "$work/site" "$work" "" "$work/access.log"
# DELAY_MS: every client goes through the delaying forwarder, that much each way (a player's link).
if [ -n "${DELAY_MS:-}" ]; then
  forward_start "$bin" "$nginx_url" "$DELAY_MS" "$work"; nginx_url="$forward_url"
  echo "through the forwarder: ${DELAY_MS} ms each way"
fi

# sent <command...>: runs the command; prints "<wall s> <body bytes nginx sent meanwhile>"
sent() {
  local before after start end
  before=$(wc -l < "$work/access.log")
  start=$(date +%s.%N); "$@" > "$work/cmd.out" 2>&1; end=$(date +%s.%N)
  after=$(tail -n +$((before + 1)) "$work/access.log" | awk '{ s += $1 } END { print s + 0 }')
  awk -v a="$start" -v b="$end" -v n="$after" 'BEGIN { printf "%.3f %d\n", b - a, n }'
}
run_quillarn() {
  local install="$work/install"
  rm -rf "$install"; install_updater "$bin" "$install" "$nginx_url"; cp "$old" "$install/big.bin"
  cat "$old" "$new" > /dev/null  # both in the page cache, as for the others
  lobby_start "$bin" "$work" >&2
  if [ -n "${WARM_CACHE:-}" ]; then  # a run against the old release first: its digest cache knows big.bin
    printf '[Download]\nsite1=%sold/\n' "$nginx_url" > "$install/Quillarn.INI"
    (cd "$install" && ./Quillarn) > /dev/null 2>&1 || true
    [ -s "$install/verinfo.digests" ] || { echo "the first run left no digest cache" >&2; exit 1; }
    printf '[Download]\nsite1=%s\n' "$nginx_url" > "$install/Quillarn.INI"
    lobby_stop; lobby_start "$bin" "$work" >&2
  fi
  sent /usr/bin/time -o "$work/time.out" -f %M sh -c "cd '$install' && ./Quillarn"
  wait "$lobby_pid" 2>/dev/null || true; lobby_pid=""
  [ "$(md5sum < "$install/big.bin" | cut -d' ' -f1)" = "$new_md5" ] || { echo "Quillarn: wrong file" >&2; cat "$install/Quillarn.log" >&2; exit 1; }
  grep -o 'item big.bin: [0-9]* bytes reused.*' "$install/Quillarn.log" > "$work/quillarn.figures" || true
  cp "$work/time.out" "$work/quillarn.rss"
  [ -z "${KEEP_LOG:-}" ] || cp "$install/Quillarn.log" "$KEEP_LOG"  # the run log, with its times
}
run_zsync() {
  rm -rf "$work/z"; mkdir -p "$work/z"; cat "$old" "$new" > /dev/null
  (cd "$work/z" && sent zsync -q -i "$old" -o out.bin "${nginx_url}big.bin.zsync")
  [ "$(md5sum < "$work/z/out.bin" | cut -d' ' -f1)" = "$new_md5" ] || { echo "zsync: wrong file" >&2; exit 1; }
}
run_casync() {
  rm -rf "$work/c"; mkdir -p "$work/c"; cat "$old" "$new" > /dev/null
  sent casync extract --store="${nginx_url}store" --seed="$old" "${nginx_url}big.caibx" "$work/c/out.bin"
  [ "$(md5sum < "$work/c/out.bin" | cut -d' ' -f1)" = "$new_md5" ] || { echo "casync: wrong file" >&2; exit 1; }
}
run_md5() { cat "$old" "$new" > /dev/null; seconds sh -c "md5sum '$old' '$new' > /dev/null"; }

q=(); qb=0; z=(); zb=0; c=(); cb=0; m=()
for _ in $(seq "$rounds"); do
  read -r s qb < <(run_quillarn); q+=("$s")
  read -r s zb < <(run_zsync); z+=("$s")
  read -r s cb < <(run_casync); c+=("$s")
  m+=("$(run_md5)")
done
index_bytes=$(stat -c %s "$work/site/big.bin.chunks")
awk -v size="$size" -v mib="$size_mib" -v n="$rounds" -v qb="$qb" -v zb="$zb" -v cb="$cb" -v idx="$index_bytes" \
    -v zc="$(stat -c %s "$work/site/big.bin.zsync")" -v cc="$(stat -c %s "$work/site/big.caibx")" \
    -v q="${q[*]}" -v z="${z[*]}" -v c="${c[*]}" -v m="${m[*]}" -v figures="$(cat "$work/quillarn.figures")" -v rss="$(tail -1 "$work/quillarn.rss")" 'BEGIN {
  printf "a %d MiB item, 16 changes of 64 KiB, 1 MiB inserted, 100 KiB removed; nginx; %d rounds\n", mib, n
  printf "  %-9s %12s %8s %22s\n", "client", "fetched", "share", "time (each round, s)"
  printf "  %-9s %9.0f KiB %7.2f%% %22s   index %d KiB (%.2f%%)\n", "Quillarn", qb / 1024, 100 * qb / size, q, idx / 1024, 100 * idx / size
  printf "  %-9s %9.0f KiB %7.2f%% %22s   control file %d KiB\n", "zsync", zb / 1024, 100 * zb / size, z, zc / 1024
  printf "  %-9s %9.0f KiB %7.2f%% %22s   index %d KiB\n", "casync", cb / 1024, 100 * cb / size, c, cc / 1024
  printf "  %-9s %12s %8s %22s\n", "md5sum", "-", "-", m
  printf "  Quillarn / zsync bytes: %.2f (target <= 1.1); index / file: %.3f%% (target <= 0.3%%)\n", qb / zb, 100 * idx / size
  split(q, qs, " "); split(z, zs, " "); split(c, cs, " "); split(m, ms, " ")
  for (i = 1; i <= n; i++) { qm += qs[i] / n; zm += zs[i] / n; cm += cs[i] / n; mm += ms[i] / n }
  printf "  mean times: Quillarn %.3f s, zsync %.3f s, casync %.3f s, md5sum old+new %.3f s; Quillarn / md5sum %.2f (target <= 1.3)\n", qm, zm, cm, mm, qm / mm
  printf "  Quillarn log: %s; peak RSS %d KiB\n", figures, rss }'

# ---- the release tool's extra time: the index alone, against md5sum of the file ----
ti=(); tm=()
for _ in $(seq "$rounds"); do
  cat "$new" > /dev/null
  read -r s _ < <("$bin/bench_delta_index" "$new" "$work/bench.chunks"); ti+=("$s")
  tm+=("$(seconds sh -c "md5sum '$new' > /dev/null")")
done
awk -v i="$(median "${ti[@]}")" -v m="$(median "${tm[@]}")" 'BEGIN {
  printf "release tool extra time (the index): %.3f s; md5sum of the file %.3f s; ratio %.2f (target <= 1.5)\n", i, m, i / m }'
