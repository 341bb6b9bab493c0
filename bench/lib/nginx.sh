# Sourced by the benches: serves a folder with nginx on a free local port, one process, so
# the bench can end it by its own id. Keep-alive lasts the whole bench, so a client that
# keeps its connection makes a single one.
#   nginx_start <folder> <work-dir> [rate] [access-log] [cert key]
#                sets nginx_pid and nginx_url (plain HTTP/1.1, ends with "/");
#                rate: nginx's limit_rate per connection, e.g. 50m ("" for none);
#                access-log: a file that gets "<body bytes sent> <uri>" per request ("" for none);
#                with a certificate and its key (PEM) the folder is also served over HTTPS with
#                HTTP/2 on the next port, at nginx_tls_url ("https://127.0.0.1:<port>/")
#   nginx_stop
nginx_start() {
  local root="$1" work="$2" rate="${3:-}" log="${4:-}" cert="${5:-}" key="${6:-}" port tls_server=""
  nginx_tls_url=
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is missing (scripts/setup installs it)" >&2; return 1; }
  mkdir -p "$work/nginx"
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 20000))
    [ -z "$cert" ] || tls_server="server { listen 127.0.0.1:$((port + 1)) ssl http2; ssl_certificate $cert;
    ssl_certificate_key $key; root $root; ${rate:+limit_rate $rate;} }"
    cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  log_format sent '\$body_bytes_sent \$request_uri';
  access_log ${log:-off}${log:+ sent};
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 1000000;
  keepalive_timeout 300;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server { listen 127.0.0.1:$port; root $root; ${rate:+limit_rate $rate;} }
  $tls_server
}
CONF
    /usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>>"$work/nginx/start.log" &
    nginx_pid=$!
    for _ in $(seq 50); do
      if curl -s -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null; then
        nginx_url="http://127.0.0.1:$port/"
        [ -n "$cert" ] && nginx_tls_url="https://127.0.0.1:$((port + 1))/"
        return 0
      fi
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true
  done
  echo "nginx did not start: $(tail -3 "$work/nginx/start.log" "$work/nginx/error.log" 2>/dev/null)" >&2
  return 1
}

nginx_stop() {
  [ -n "${nginx_pid:-}" ] || return 0
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
}
