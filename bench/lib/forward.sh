# Sourced by the benches: the delaying forwarder (bench/forward) in front of a local server.
#   forward_start <bin-dir> <url> <delay-ms each way> <work-dir>
#        starts one in front of the url's host and port; sets forward_url (the same url through it)
#        and forward_log (a file with a line "connection <n>" for each connection it forwarded),
#        and adds its process id to forward_pids
#   forward_connections <log>            how many connections that forwarder has forwarded
#   forward_stop_all                     ends every forwarder started
forward_pids=()
forward_start() {
  local bin="$1" url="$2" delay="$3" work="$4" scheme rest target out
  scheme="${url%%://*}"; rest="${url#*://}"; target="${rest%%/*}"
  out="$work/forward.$((${#forward_pids[@]} + 1)).out"
  "$bin/quillarn-bench-forward" --target "$target" --delay-ms "$delay" > "$out" &
  forward_pids+=("$!")
  for _ in $(seq 100); do
    if grep -q '^listening on ' "$out" 2>/dev/null; then
      forward_url="$scheme://$(sed -n 's/^listening on //p' "$out")/${rest#*/}"
      forward_log="$out"
      return 0
    fi
    kill -0 "${forward_pids[-1]}" 2>/dev/null || break
    sleep 0.02
  done
  echo "the forwarder to $target did not start" >&2; return 1
}

forward_connections() { grep -c '^connection ' "$1" || true; }

forward_stop_all() {
  local pid
  for pid in "${forward_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  forward_pids=()
}
