# Sourced by the benches: the stand-in lobby whose window the updater looks for, and an
# installation folder for the updater.
#   lobby_start <bin-dir> <work-dir>   starts the lobby (-noupdate, so it starts no updater itself); sets lobby_pid
#   lobby_stop                         ends it unless it ended itself (an update run makes it leave)
#   install_updater <bin-dir> <folder> <site-url>
# The updater restarts "Orrinvale -noupdate" from its own folder after a run; in the bench
# installation that is a stub that ends at once, so no process outlives the bench.
lobby_start() {
  local bin="$1" work="$2"
  mkdir -p "$work/lobby"; cp "$bin/Orrinvale" "$work/lobby/"
  (cd "$work/lobby" && exec ./Orrinvale -noupdate >/dev/null 2>&1) &
  lobby_pid=$!
  for _ in $(seq 200); do
    "$bin/quillarn-winctl" list 2>/dev/null | grep -q QVXOrrinvaleClass && return 0
    sleep 0.02
  done
  echo "the lobby's window did not appear" >&2; return 1
}

lobby_stop() {
  [ -n "${lobby_pid:-}" ] || return 0
  kill "$lobby_pid" 2>/dev/null || true
  wait "$lobby_pid" 2>/dev/null || true
  lobby_pid=""
}

install_updater() {
  local bin="$1" folder="$2" url="$3"
  mkdir -p "$folder"
  cp "$bin/Quillarn" "$folder/"
  printf '#!/bin/sh\nexit 0\n' > "$folder/Orrinvale"; chmod +x "$folder/Orrinvale"
  printf '[Download]\nsite1=%s\n' "$url" > "$folder/Quillarn.INI"
}

# median <numbers...>
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# seconds <command...>: wall time of one command, in seconds (its own output goes to stderr)
seconds() {
  local start end
  start=$(date +%s.%N); "$@"; end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
