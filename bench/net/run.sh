#!/usr/bin/env bash
# Many small items over a slow link: nginx serves FILES (default 2,000) stale items of 4 KiB, published
# with quillarn-publish, once over HTTPS with HTTP/2 (a private test authority made here, trusted
# through [Security] CaFile) and once over plain HTTP/1.1, each through bench/forward's forwarder
# with DELAY_MS (default 25) each way: a 50 ms round trip. Side by side in every round:
#   curl --parallel --parallel-max 64 (HTTP/2, one connection) + md5sum + mv   over HTTPS
#   curl --http1.1 --parallel --parallel-max 6 + md5sum + mv                  over plain HTTP
#   a whole run of the real Quillarn (manifest, check, downloads, digests, installation) over each
# The bound: Quillarn at most 1.2 x the curl of the same protocol. Medians of ROUNDS (default 3).
# Then, without added delay over HTTPS, the peak RSS of a whole run at MEMORY items (default
# "100 1000 8000"; empty leaves it out): memory should stay flat. MEMORY_DELAY_MS=25 measures
# those runs through the forwarder instead. TRANSFERS=N writes [Download] Transfers=N for every
# Quillarn run (unset: the updater's own default).
# Usage: bench/net/run.sh <build-dir> [<other-build-dir>]   (Release builds: Quillarn, Orrinvale,
#          quillarn-winctl, quillarn-publish, quillarn-bench-forward). A second build's Quillarn
#          takes its turn in every round too, so both meet the same load.
#        ONLY_OTHER=1 times only the second build's Quillarn (the first still gives the tools).
#        bench/forward/check.py <bin>/quillarn-bench-forward checks the forwarder itself.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
builds=("$build"); [ -n "${2:-}" ] && builds+=("$(cd "$2" && pwd)")
names=(A B)
timed=("${!builds[@]}"); [ -n "${ONLY_OTHER:-}" ] && [ ${#builds[@]} -gt 1 ] && timed=(1)
files="${FILES:-2000}"; rounds="${ROUNDS:-3}"; delay="${DELAY_MS:-25}"
memory_counts="${MEMORY-100 1000 8000}"; memory_delay="${MEMORY_DELAY_MS:-0}"
. "$here/../lib/nginx.sh"; . "$here/../lib/lobby.sh"; . "$here/../lib/tls.sh"; . "$here/../lib/forward.sh"
for tool in Quillarn Orrinvale quillarn-winctl quillarn-publish quillarn-bench-forward; do
  [ -x "$bin/$tool" ] || { echo "$bin/$tool is missing: build the Release tree first" >&2; exit 2; }
done
work="$(mktemp -d /tmp/qnet-XXXXXX)"; chmod 755 "$work"
cleanup() { lobby_stop; forward_stop_all; nginx_stop; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{www,windows}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

# publish_site <name> <count>: a release of <count> random 4 KiB files published into www/<name>,
# with the md5sum list of its items in <name>.md5.
publish_site() {
  local name="$1" count="$2" release="$work/release-$1"
  mkdir -p "$release"
  for i in $(seq -w 1 "$count"); do head -c 4096 /dev/urandom > "$release/item$i.bin"; done
  "$bin/quillarn-publish" --new-site "$release" "$work/www/$name" > /dev/null
  (cd "$release" && md5sum item*.bin) > "$work/$name.md5"
  rm -rf "$release"
}

make_test_authority "$work/tls"
publish_site net "$files"
nginx_start "$work/www" "$work" "" "" "$work/tls/server.pem" "$work/tls/server.key"
forward_start "$bin" "${nginx_tls_url}net/" "$delay" "$work"; tls_url="$forward_url"; declare -A log_of
log_of[$tls_url]="$forward_log"
forward_start "$bin" "${nginx_url}net/" "$delay" "$work"; plain_url="$forward_url"; log_of[$plain_url]="$forward_log"

# A new connection's first answer takes two round trips (the handshake's, the request's).
first_byte=$(curl -s -o /dev/null -w '%{time_starttransfer}' "${plain_url}update.xml")
awk -v t="$first_byte" -v d="$delay" 'BEGIN {
  printf "round trip through the forwarder: %.1f ms (first byte of a new plain connection / 2; set %g ms)\n", t * 500, 2 * d }'

# run_quillarn <build> <url> <md5 list>: one whole run of that build's Quillarn against the site;
# prints "<wall s> <peak RSS KiB> <connections>" (the connections when a forwarder serves the url).
run_quillarn() {
  local from="${builds[$1]}/bin" url="$2" keys="$3" install="$work/install" start end
  rm -rf "$install"; install_updater "$from" "$install" "$url"
  [ -z "${TRANSFERS:-}" ] || sed -i "/^site1=/a Transfers=$TRANSFERS" "$install/Quillarn.INI"
  if [[ "$url" == https://* ]]; then
    cp "$work/tls/ca.pem" "$install/"; printf '[Security]\nCaFile=ca.pem\n' >> "$install/Quillarn.INI"
  fi
  lobby_start "$bin" "$work" >&2
  local log="${log_of[$url]:-}" before=0
  [ -z "$log" ] || before=$(forward_connections "$log")
  start=$(date +%s.%N)
  (cd "$install" && /usr/bin/time -o "$work/time.out" -f "%M" ./Quillarn >/dev/null 2>&1) || true
  end=$(date +%s.%N)
  wait "$lobby_pid" 2>/dev/null || true; lobby_pid=""
  (cd "$install" && md5sum -c --quiet "$keys") >&2 || {
    echo "Quillarn of ${builds[$1]}: incomplete run against $url; its log ends:" >&2
    tail -5 "$install/Quillarn.log" >&2; exit 1; }
  local connections=-; [ -z "$log" ] || connections=$(($(forward_connections "$log") - before))
  awk -v a="$start" -v b="$end" -v kb="$(tail -1 "$work/time.out")" -v c="$connections" 'BEGIN {
    printf "%.3f %d %s\n", b - a, kb, c }'
}

# The references: the manifest and the items in one parallel curl, the digest check, the move.
curl_config() {  # <url>
  printf 'url = "%supdate.xml"\noutput = "%s/ref/update.xml"\n' "$1" "$work"
  sed 's/^[0-9a-f]*  //' "$work/net.md5" | while read -r name; do
    printf 'url = "%s%s"\noutput = "%s/ref/Update/%s"\n' "$1" "$name" "$work" "$name"; done
}
curl_config "$tls_url" > "$work/curl-h2.cfg"
curl_config "$plain_url" > "$work/curl-h1.cfg"
reference() {  # <curl options...>
  curl -s -w '%{http_version} %{num_connects}\n' "$@" > "$work/curl.stats" 2> "$work/curl.err"
  (cd "$work/ref/Update" && md5sum -c --quiet "$work/net.md5")
  mv -t "$work/ref" "$work/ref/Update"/item*.bin
}
run_reference() {  # <curl options...>: prints "<wall s> <HTTP versions seen> <connections>"
  rm -rf "$work/ref"; mkdir -p "$work/ref/Update"
  local s; s=$(seconds reference "$@")
  (cd "$work/ref" && md5sum -c --quiet "$work/net.md5") >&2 || { echo "reference: incomplete" >&2; exit 1; }
  echo "$s $(cut -d' ' -f1 "$work/curl.stats" | sort -u | paste -sd/) $(awk '{ n += $2 } END { print n }' "$work/curl.stats")"
}

declare -A q n; r2=(); r1=()
for round in $(seq "$rounds"); do
  read -r s v2 c2 < <(run_reference --parallel --parallel-max 64 --cacert "$work/tls/ca.pem" -K "$work/curl-h2.cfg")
  r2+=("$s")
  read -r s v1 c1 < <(run_reference --http1.1 --parallel --parallel-max 6 -K "$work/curl-h1.cfg")
  r1+=("$s")
  for b in "${timed[@]}"; do
    read -r s _ n2 < <(run_quillarn "$b" "$tls_url" "$work/net.md5"); q[$b,2]+=" $s"; n[$b,2]=$n2
    read -r s _ n1 < <(run_quillarn "$b" "$plain_url" "$work/net.md5"); q[$b,1]+=" $s"; n[$b,1]=$n1
  done
  echo "round $round of $rounds done" >&2
done

m2=$(median "${r2[@]}"); m1=$(median "${r1[@]}")
printf '\n%d stale items of 4 KiB, nginx through the forwarder (%g ms each way), medians of %d rounds\n' \
  "$files" "$delay" "$rounds"
printf '| %-70s | %14s | %14s |\n' "Client" "HTTPS, HTTP/2" "HTTP/1.1"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..72})" "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..16})"
printf '| %-70s | %13.3fs | %14s |\n' "curl --parallel --parallel-max 64 + md5sum + mv (HTTP $v2, $c2 conn.)" "$m2" ""
printf '| %-70s | %14s | %13.3fs |\n' "curl --http1.1 --parallel --parallel-max 6 + md5sum + mv ($c1 conn.)" "" "$m1"
for b in "${timed[@]}"; do
  l="Quillarn whole run"; [ ${#builds[@]} -gt 1 ] && l="Quillarn ${names[$b]} whole run"
  # shellcheck disable=SC2086
  a2=$(median ${q[$b,2]}); a1=$(median ${q[$b,1]})
  printf '| %-70s | %13.3fs | %13.3fs |\n' "$l" "$a2" "$a1"
  printf '| %-70s | %14s | %14s |\n' "  connections it opened (last round)" "${n[$b,2]}" "${n[$b,1]}"
  awk -v a2="$a2" -v a1="$a1" -v m2="$m2" -v m1="$m1" -v l="$l" 'BEGIN {
    printf "| %-70s | %13.2fx | %13.2fx |\n", "  " l " / its curl (target <= 1.2)", a2 / m2, a1 / m1 }'
done
for b in "${timed[@]}"; do [ ${#builds[@]} -gt 1 ] && echo "  ${names[$b]}: ${builds[$b]}"; done

[ -n "$memory_counts" ] || exit 0
# Peak RSS from 100 to 8,000 items: the same kind of site, over HTTPS.
forward_stop_all
printf '\npeak RSS of a whole run over HTTPS (HTTP/2), %s\n' \
  "$( [ "$memory_delay" = 0 ] && echo "no added delay" || echo "$memory_delay ms each way")"
printf '| %-10s |' "items"; for b in "${timed[@]}"; do printf ' %23s |' "Quillarn ${names[$b]}"; done; echo
for n in $memory_counts; do
  publish_site "mem$n" "$n"
  url="${nginx_tls_url}mem$n/"
  if [ "$memory_delay" != 0 ]; then forward_start "$bin" "$url" "$memory_delay" "$work"; url="$forward_url"; fi
  printf '| %-10s |' "$n"
  for b in "${timed[@]}"; do
    read -r s kb _ < <(run_quillarn "$b" "$url" "$work/mem$n.md5")
    printf ' %8d KiB (%6.2f s) |' "$kb" "$s"
  done
  echo
  rm -rf "${work:?}/www/mem$n"
  forward_stop_all
done
