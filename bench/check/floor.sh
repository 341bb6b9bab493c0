#!/usr/bin/env bash
# What a check of N current files cannot go below, beside the real Quillarn's warm check:
#   - starting a process that does nothing, and the same process linked with every library
#     Quillarn loads at start (libcurl and what it pulls in, libxml2, OpenSSL, FreeType, minizip);
#   - curl alone fetching the manifest from the same nginx;
#   - one record per file, looked up from the program folder and nothing else (StatFloor);
#   - md5sum over the same files, the yardstick of the targets.
# Usage: bench/check/floor.sh <build-dir>   (a Release build: Quillarn, Orrinvale, quillarn-winctl)
#        COUNTS="1000 8000" ROUNDS=11 to change the file counts or the rounds (medians are shown)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; bin="$build/bin"
counts="${COUNTS:-1000 8000}"; rounds="${ROUNDS:-11}"
. "$here/../lib/nginx.sh"; . "$here/../lib/lobby.sh"
work="$(mktemp -d /tmp/qfloor-XXXXXX)"; chmod 755 "$work"
cleanup() { lobby_stop; nginx_stop; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/{site,windows,tools}; chmod 700 "$work/windows"
export QUILLARN_WINDOW_DIR="$work/windows" QUILLARN_HEADLESS=1
unset QUILLARN_FRAME_DIR

cxx="${CXX:-c++}"
"$cxx" -O2 -o "$work/tools/StatFloor" "$here/StatFloor.cpp"
"$cxx" -O2 -o "$work/tools/Empty" "$here/EmptyProgram.cpp"
# Every library Quillarn names itself; the loader brings in what those need, as for Quillarn.
mapfile -t needed < <(readelf -d "$bin/Quillarn" | sed -n 's/.*Shared library: \[\(.*\)\]/-l:\1/p')
"$cxx" -O2 -o "$work/tools/EmptyLinked" "$here/EmptyProgram.cpp" -Wl,--no-as-needed "${needed[@]}"

nginx_start "$work/site" "$work"
lobby_start "$bin" "$work"

# ms <command...>: wall time of one run in milliseconds, measured by the shell itself (no extra process)
ms() { local t; t=$( { TIMEFORMAT=%3R; time "$@" >/dev/null 2>&1; } 2>&1 ); awk -v s="$t" 'BEGIN { printf "%.1f", s * 1000 }'; }
# median_of <command...>: "median  min" of the rounds; on a shared machine the least is the better
# estimate of what the work itself costs
median_of() {
  local v=(); for _ in $(seq "$rounds"); do v+=("$("$@")"); done
  printf '%6.1f  %6.1f' "$(median "${v[@]}")" "$(printf '%s\n' "${v[@]}" | sort -g | head -1)"
}

echo "wall times in ms, median and least of $rounds rounds:"
printf 'process start, nothing linked:            %s\n' "$(median_of ms "$work/tools/Empty")"
printf "process start, Quillarn's libraries (%d): %s\n" "$(ldd "$work/tools/EmptyLinked" | wc -l)" \
  "$(median_of ms "$work/tools/EmptyLinked")"
for n in $counts; do
  dir="$work/install$n"
  install_updater "$bin" "$dir" "${nginx_url}set$n/"
  mkdir -p "$work/site/set$n"
  head -c $((n * 4096)) /dev/urandom | split -a 5 -d -b 4096 - "$dir/file"
  (cd "$dir" && md5sum file*) | awk '{ printf "<item name=\"%s\" size=\"4096\" key=\"%s\"/>\n", $2, $1 }' \
    | { printf '<manifest><velmora>\n'; cat; printf '</velmora></manifest>\n'; } > "$work/site/set$n/update.xml"
  mapfile -t names < <(cd "$dir" && ls file*)
  (cd "$dir" && ./Quillarn >/dev/null 2>&1)  # fills the digest cache; the page cache is warm for everyone
  [ "$(tail -1 "$work/lobby/lobby.log")" = "notify 0" ] || { echo "the check did not tell the lobby 0" >&2; exit 1; }
  echo "$n current 4 KiB files:"
  printf '  curl fetching the manifest:      %s\n' "$(median_of ms curl -s -o /dev/null "${nginx_url}set$n/update.xml")"
  printf '  one record per file (StatFloor): %s\n' "$(median_of ms "$work/tools/StatFloor" "$dir" "${names[@]}")"
  printf '  md5sum:                          %s\n' "$(cd "$dir" && median_of ms sh -c 'md5sum file* > /dev/null')"
  printf '  Quillarn, cache warm:            %s\n' "$(cd "$dir" && median_of ms ./Quillarn)"
done
