#!/usr/bin/env bash
# Serves a resource tree with nginx on 127.0.0.1, in the foreground, with a
# configuration of ours; everything nginx writes stays under the work folder.
# Tests and benchmarks start it and stop it with SIGTERM.
#
#   scripts/nginx-serve.sh --root DIR --port N --work DIR [--rate BYTES] [--cert PEM --key PEM]
#
# --rate limits each connection to BYTES per second (0: no limit). With
# --cert and --key the server speaks https. The access log
# (WORK/logs/access.log) has one line per request: method, path, status,
# Range header, body bytes sent.
set -euo pipefail

ROOT="" PORT="" WORK="" RATE=0 CERT="" KEY=""
while [ $# -gt 0 ]; do
  case "$1" in
    --root) ROOT="$2"; shift 2 ;;
    --port) PORT="$2"; shift 2 ;;
    --work) WORK="$2"; shift 2 ;;
    --rate) RATE="$2"; shift 2 ;;
    --cert) CERT="$2"; shift 2 ;;
    --key) KEY="$2"; shift 2 ;;
    *) echo "nginx-serve: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$ROOT" ] && [ -d "$ROOT" ] || { echo "nginx-serve: --root must be a folder" >&2; exit 2; }
[[ "$PORT" =~ ^[0-9]+$ ]] && [ "$PORT" -ge 1 ] && [ "$PORT" -le 65535 ] || { echo "nginx-serve: bad --port" >&2; exit 2; }
[ -n "$WORK" ] || { echo "nginx-serve: --work is needed" >&2; exit 2; }
[[ "$RATE" =~ ^[0-9]+$ ]] || { echo "nginx-serve: bad --rate" >&2; exit 2; }
NGINX="${NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}"
[ -x "$NGINX" ] || { echo "nginx-serve: nginx is not installed (scripts/install-deps.sh)" >&2; exit 3; }

ROOT="$(cd "$ROOT" && pwd)"
mkdir -p "$WORK/logs" "$WORK/tmp"
WORK="$(cd "$WORK" && pwd)"

LISTEN="listen 127.0.0.1:$PORT;"
TLS=""
if [ -n "$CERT" ] || [ -n "$KEY" ]; then
  [ -f "$CERT" ] && [ -f "$KEY" ] || { echo "nginx-serve: --cert and --key must both be files" >&2; exit 2; }
  LISTEN="listen 127.0.0.1:$PORT ssl;"
  TLS="ssl_certificate $(cd "$(dirname "$CERT")" && pwd)/$(basename "$CERT");
    ssl_certificate_key $(cd "$(dirname "$KEY")" && pwd)/$(basename "$KEY");"
fi

cat > "$WORK/nginx.conf" <<CONF
# One process, no user switch: it runs as whoever started it.
daemon off;
master_process off;
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log warn;
events { worker_connections 512; }
http {
  default_type application/octet-stream;
  types { text/xml xml; application/json json; }
  log_format velto '\$request_method \$uri \$status "\$http_range" \$body_bytes_sent';
  access_log $WORK/logs/access.log velto;
  client_body_temp_path $WORK/tmp/body;
  proxy_temp_path $WORK/tmp/proxy;
  fastcgi_temp_path $WORK/tmp/fastcgi;
  uwsgi_temp_path $WORK/tmp/uwsgi;
  scgi_temp_path $WORK/tmp/scgi;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 5;
  server {
    $LISTEN
    $TLS
    root $ROOT;
    location / {
      limit_rate $RATE;
      try_files \$uri =404;
    }
  }
}
CONF

exec "$NGINX" -p "$WORK" -c "$WORK/nginx.conf" -e "$WORK/logs/error.log"
