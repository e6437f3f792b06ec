#!/usr/bin/env bash
# Runs tick_bench against a local nginx serving one 256 MiB file.
# Usage: bench/tick_bench.sh [items [running]]   (BENCH_DIR may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends nginx-light >&2
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

build="$root/build/release"
bash "$root/scripts/build.sh" release tick_bench >&2

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/jvr-tick.XXXXXX")
chmod 755 "$work"
cleanup() {
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/tmp"
head -c $((256 << 20)) /dev/urandom >"$work/www/file.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<CONF
worker_processes 4;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 100000;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
"$nginx_bin" -p "$work" -e "$work/nginx-error.log" -c "$work/nginx.conf"
for _ in $(seq 100); do
  curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$port/file.bin" && break
  sleep 0.1
done

TMPDIR="$work" "$build/bench/tick_bench" "http://127.0.0.1:$port/file.bin" "$@"
