#!/usr/bin/env bash
# Downloads the same files from a local server with skerrydownloadmanager-cli and `curl -o`,
# several rounds with the programs' order rotating, and prints for each program the median wall
# time, CPU time (user + sys) and peak memory (from /usr/bin/time -v), with ratios to curl's:
#   1. a 2 GiB file from nginx, no limit, 16 connections;
#   2. a 256 MiB file from nginx with limit_rate 8m (per connection), 16 connections, and the
#      fraction of the ideal time, size / (16 x 8 MiB/s), that each program reaches;
#   3. a 64 MiB file whose server stalls one response mid-way for STALL_SECONDS (takeover);
#   4. 200 files of 100 KiB, one download after another (the cost of each run);
#   5. the 2 GiB file from nginx with limit_rate 64m (per connection), 16 connections, with the
#      fraction of the ideal time, size / (16 x 64 MiB/s).
# curl uses one connection, so rows 2 and 5 show what more connections buy. The machine's load
# is printed before and after each row: figures taken under load are not comparable.
# Usage: bench/compare.sh [rounds]   (ROUNDS, STALL_SECONDS and BENCH_DIR may be set too, and
# ROWS to run only some rows, by name: ROWS="many" is row 4 alone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-${ROUNDS:-5}}
stall_seconds=${STALL_SECONDS:-20}
rows_wanted=" ${ROWS:-big limited stall many fast} "
wanted() { [[ $rows_wanted == *" $1 "* ]]; }

# What the benchmark needs besides the build's own packages.
missing=()
for pair in nginx:nginx-light curl:curl python3:python3; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
done
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

build="$root/build/release"
bash "$root/scripts/build.sh" release \
  skerrydownloadmanager skerrydownloadmanager-cli skerrydownloadmanager-pac >&2
sdm="$build/bin/skerrydownloadmanager-cli"

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/jvr-bench.XXXXXX")
# nginx's workers run as another user when it is started as root.
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

echo "making the files in $work" >&2
mkdir -p "$work/www/limited" "$work/tmp" "$work/out" "$work/times"
if wanted big || wanted fast; then head -c $((2048 << 20)) /dev/urandom >"$work/www/big.bin"; fi
if wanted limited; then head -c $((256 << 20)) /dev/urandom >"$work/www/limited/mid.bin"; fi
# The servers' first check asks for it.
head -c $((64 << 20)) /dev/urandom >"$work/www/small.bin"
mkdir -p "$work/www/many"
if wanted many; then
  for i in $(seq -w 200); do head -c $((100 << 10)) /dev/urandom >"$work/www/many/f$i.bin"; done
fi

nginx_port=$(free_port)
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
  tcp_nopush on;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location /limited/ { limit_rate 8m; }
    location /fast/ { alias $work/www/; limit_rate 64m; }
  }
}
CONF
"$nginx_bin" -p "$work" -e "$work/nginx-error.log" -c "$work/nginx.conf"

stall_port=$(free_port)
python3 "$root/bench/stall_server.py" "$work/www" "$stall_port" $((40 << 20)) "$stall_seconds" &
pids+=($!)
up=""
for _ in $(seq 100); do
  if curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/small.bin" &&
    curl -sf -o /dev/null "http://127.0.0.1:$stall_port/small.bin"; then
    up=yes
    break
  fi
  sleep 0.1
done
if [ -z "$up" ]; then
  echo "the local servers did not come up" >&2
  cat "$work/nginx-error.log" >&2 || true
  exit 1
fi

# One timed download: row, program, round, address, the source file to compare with.
fetch() {
  local row=$1 program=$2 round=$3 url=$4 source=$5
  local dir="$work/out/$program" name
  name=$(basename "$source")
  rm -rf "$dir"
  mkdir -p "$dir"
  local times="$work/times/$row.$program.$round"
  case $program in
    skerry) /usr/bin/time -v -o "$times" "$sdm" get "$url" -o "$dir" -c 16 >/dev/null ;;
    curl) /usr/bin/time -v -o "$times" curl -sS -o "$dir/$name" "$url" ;;
  esac
  cmp -s "$source" "$dir/$name" || { echo "$program saved a wrong $name" >&2; exit 1; }
  rm -rf "$dir"
}

# One timed run of the 200 small files, one download after another: program, round.
fetch_many() {
  local program=$1 round=$2
  local dir="$work/out/$program"
  rm -rf "$dir"
  mkdir -p "$dir"
  local times="$work/times/many.$program.$round"
  /usr/bin/time -v -o "$times" bash -c '
    program=$1 sdm=$2 base=$3 dir=$4
    for f in $(ls "$5"); do
      case $program in
        skerry) "$sdm" get "$base/$f" -o "$dir" -c 16 >/dev/null ;;
        curl) curl -sS -o "$dir/$f" "$base/$f" ;;
      esac
    done' _ "$program" "$sdm" "http://127.0.0.1:$nginx_port/many" "$dir" "$work/www/many"
  diff -rq "$work/www/many" "$dir" >/dev/null || { echo "$program saved a wrong small file" >&2; exit 1; }
  rm -rf "$dir"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

programs=(skerry curl)
run_row() {
  local row=$1 url=$2 source=$3
  wanted "$row" || return 0
  echo "$row $(load)" >>"$work/times/load.before"
  echo "  load before $row: $(load)" >&2
  for round in $(seq "$rounds"); do
    for i in 0 1; do
      local program=${programs[$(((i + round) % 2))]} address=$url
      if [ "$row" = many ]; then
        echo "  $row round $round: $program" >&2
        fetch_many "$program" "$round"
        continue
      fi
      # Each download gets its own stall.
      [ "$row" = stall ] && address="${url/TOKEN/$program-$round}"
      echo "  $row round $round: $program" >&2
      fetch "$row" "$program" "$round" "$address" "$source"
    done
  done
  echo "$row $(load)" >>"$work/times/load.after"
  echo "  load after $row: $(load)" >&2
}

echo "1/5: 2 GiB, no limit" >&2
run_row big "http://127.0.0.1:$nginx_port/big.bin" "$work/www/big.bin"
echo "2/5: 256 MiB, 8 MiB/s per connection" >&2
run_row limited "http://127.0.0.1:$nginx_port/limited/mid.bin" "$work/www/limited/mid.bin"
echo "3/5: 64 MiB, one response stalls for ${stall_seconds}s" >&2
run_row stall "http://127.0.0.1:$stall_port/stall/TOKEN/small.bin" "$work/www/small.bin"
echo "4/5: 200 files of 100 KiB, one after another" >&2
run_row many "" ""
echo "5/5: 2 GiB, 64 MiB/s per connection" >&2
run_row fast "http://127.0.0.1:$nginx_port/fast/big.bin" "$work/www/big.bin"

python3 - "$work/times" "$rounds" "$(nproc)" <<'PY'
import os, re, statistics, sys

folder, rounds, cores = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def read(path):
    text = open(path).read()
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text).group(1)
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    user = float(re.search(r"User time \(seconds\): (\S+)", text).group(1))
    system = float(re.search(r"System time \(seconds\): (\S+)", text).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return seconds, user + system, rss / 1024

def loads(name):
    out = {}
    for line in open(os.path.join(folder, name)):
        row, *figures = line.split()
        out[row] = " ".join(figures)
    return out

rows = [("big", "2 GiB, no limit, 16 connections", None),
        ("limited", "256 MiB, limit_rate 8m, 16 connections", 256 / (16 * 8)),
        ("stall", "64 MiB, one response stalls mid-way", None),
        ("many", "200 files of 100 KiB, one after another", None),
        ("fast", "2 GiB, limit_rate 64m, 16 connections", 2048 / (16 * 64))]
before, after = loads("load.before"), loads("load.after")
print(f"{rounds} rounds, medians; {cores} cores\n")
for row, title, ideal in rows:
    if row not in before:
        continue  # not asked for
    medians = {}
    for program in ("skerry", "curl"):
        samples = [read(os.path.join(folder, f"{row}.{program}.{r}")) for r in range(1, rounds + 1)]
        medians[program] = tuple(statistics.median(s[i] for s in samples) for i in range(3))
    print(f"### {title}\n")
    print(f"load before: {before[row]}; after: {after[row]}\n")
    header = "| program | wall s | CPU s | peak RSS MiB | wall / curl | CPU / curl | RSS / curl |"
    line = "|---|---|---|---|---|---|---|"
    if ideal:
        header += " ideal / wall |"
        line += "---|"
    print(header)
    print(line)
    base = medians["curl"]
    for program, (wall, cpu, rss) in medians.items():
        cells = [program, f"{wall:.2f}", f"{cpu:.2f}", f"{rss:.1f}",
                 f"{wall / base[0]:.2f}", f"{cpu / base[1]:.2f}" if base[1] else "-",
                 f"{rss / base[2]:.2f}"]
        if ideal:
            cells.append(f"{ideal / wall:.2f}")
        print("| " + " | ".join(cells) + " |")
    print()
PY
