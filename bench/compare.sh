#!/usr/bin/env bash
# Downloads the same files from a local server with skerrydownloadmanager-cli, `curl -o` and
# aria2c, several rounds with the programs' order rotating, and prints for each program the
# median wall time, CPU time (user + sys) and peak memory (from /usr/bin/time -v), with ratios
# to curl's and to aria2c's:
#   big      a 2 GiB file from nginx, no limit, 16 connections, beside the floor of the disk:
#            `dd` of the same file from the page cache into the output folder, then `fsync`
#            (a download ends with its file on the disk; curl and aria2c do not flush);
#   limited  a 256 MiB file from nginx with limit_rate 8m (per connection), 16 connections, and
#            the fraction of the ideal time, size / (16 x 8 MiB/s), that each program reaches
#            (bench/paced_write_floor.py measures what the disk leaves of it);
#   stall    a 64 MiB file whose server falls silent for good 1 MiB into one response
#            (STALL_SECONDS, a day by default; every download is bounded by FETCH_LIMIT);
#            curl, which has only that response, is left out; the disk's floor as in big;
#   many     200 files of 100 KiB, one download after another (the cost of each run);
#   byte     a 1-byte file downloaded 50 times, one after another: a run's fixed cost, from
#            the start of the program to the saved file;
#   single   a 1 GiB file over one connection (`get -c 1`, curl's one stream, aria2c -x1):
#            the whole program's cost per byte;
#   fast     the 2 GiB file from nginx with limit_rate 64m (per connection), 16 connections,
#            with the fraction of the ideal time, size / (16 x 64 MiB/s);
#   table    ours and aria2c's at 1, 4, 16 and 64 connections on 1 GiB, and at 16 on 64 MiB,
#            512 MiB and 2 GiB: how the cost grows with the bytes and the connections.
# aria2c runs as `aria2c -x N -s N -k1M --file-allocation=none`; it opens at most 16
# connections to one server, so for 64 it gets the file from four ports of the same nginx.
# curl uses one connection, so rows limited and fast show what more connections buy. The
# machine's load is printed before and after each row: figures taken under load are not
# comparable, ratios from the same rounds are.
# Usage: bench/compare.sh [rounds]   (ROUNDS, ROWS, STALL_SECONDS, FETCH_LIMIT and BENCH_DIR
# may be set too; ROWS="big stall" runs those rows only)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-${ROUNDS:-5}}
rows=${ROWS:-big limited stall many byte single fast table}
stall_seconds=${STALL_SECONDS:-86400}
fetch_limit=${FETCH_LIMIT:-300}

# What the benchmark needs besides the build's own packages.
missing=()
for pair in nginx:nginx-light curl:curl aria2c:aria2 python3:python3 timeout:coreutils; do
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

# Every program gets a home, data folder and configuration of its own inside the work folder:
# nothing is read from or left in the user's, and no ~/.curlrc or aria2.conf changes a row.
mkdir -p "$work/home/config" "$work/home/share" "$work/home/cache" "$work/home/state"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/share" \
  XDG_CACHE_HOME="$work/home/cache" XDG_STATE_HOME="$work/home/state" JVR_DATA_DIR="$work/home/data"

echo "making the files in $work" >&2
mkdir -p "$work/www/limited" "$work/tmp" "$work/out" "$work/times"
head -c $((2048 << 20)) /dev/urandom >"$work/www/big.bin"
head -c $((1024 << 20)) "$work/www/big.bin" >"$work/www/g1.bin"
head -c $((512 << 20)) "$work/www/big.bin" >"$work/www/m512.bin"
head -c $((256 << 20)) /dev/urandom >"$work/www/limited/mid.bin"
head -c $((64 << 20)) /dev/urandom >"$work/www/small.bin"
mkdir -p "$work/www/many"
for i in $(seq -w 200); do head -c $((100 << 10)) /dev/urandom >"$work/www/many/f$i.bin"; done
mkdir -p "$work/www/byte"
printf x >"$work/www/byte/one.bin"

# Four ports of one nginx, so that aria2c can open 64 connections (16 to each).
nginx_ports=()
for _ in 1 2 3 4; do nginx_ports+=("$(free_port)"); done
nginx_port=${nginx_ports[0]}
listen=""
for port in "${nginx_ports[@]}"; do listen+="    listen 127.0.0.1:$port;"$'\n'; done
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
$listen    root $work/www;
    location /limited/ { limit_rate 8m; }
    location /fast/ { alias $work/www/; limit_rate 64m; }
  }
}
CONF
"$nginx_bin" -p "$work" -e "$work/nginx-error.log" -c "$work/nginx.conf"

stall_port=$(free_port)
# The response that covers byte 41 MiB goes silent after the bytes before it: with 16
# segments of 4 MiB, 1 MiB into the segment at 40 MiB.
python3 "$root/bench/stall_server.py" "$work/www" "$stall_port" $((41 << 20)) "$stall_seconds" &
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

# aria2c's arguments for n connections to the address (a path on the nginx when n > 16).
aria2c_args() {
  local n=$1 url=$2 per=$1 uris=("$2")
  if [ "$n" -gt 16 ]; then
    per=16
    uris=()
    local path=${url#http://127.0.0.1:"$nginx_port"}
    for port in "${nginx_ports[@]:0:$(((n + 15) / 16))}"; do uris+=("http://127.0.0.1:$port$path"); done
  fi
  printf '%s\n' -q -x "$per" -s "$n" -k1M --file-allocation=none --allow-overwrite=true \
    --auto-file-renaming=false "${uris[@]}"
}

# One timed download, bounded by fetch_limit: row, program, round, address, the source file
# to compare with, connections.
fetch() {
  local row=$1 program=$2 round=$3 url=$4 source=$5 n=${6:-16}
  local dir="$work/out/$program" name status=0
  name=$(basename "$source")
  rm -rf "$dir"
  mkdir -p "$dir"
  local times="$work/times/$row.$program.$round"
  case $program in
    skerry) /usr/bin/time -v -o "$times" timeout -k 5 "$fetch_limit" \
      "$sdm" get "$url" -o "$dir" -c "$n" >/dev/null || status=$? ;;
    curl) /usr/bin/time -v -o "$times" timeout -k 5 "$fetch_limit" \
      curl -sS -o "$dir/$name" "$url" || status=$? ;;
    dd) /usr/bin/time -v -o "$times" dd if="$source" of="$dir/$name" bs=4M conv=fsync \
      status=none || status=$? ;;
    aria2c)
      local args
      mapfile -t args < <(aria2c_args "$n" "$url")
      /usr/bin/time -v -o "$times" timeout -k 5 "$fetch_limit" \
        aria2c -d "$dir" -o "$name" "${args[@]}" >/dev/null || status=$? ;;
  esac
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "  $program did not finish within ${fetch_limit}s" >&2
    touch "$times.timeout"
  elif [ "$status" -ne 0 ]; then
    echo "$program failed ($status) on $url" >&2
    exit 1
  else
    cmp -s "$source" "$dir/$name" || { echo "$program saved a wrong $name" >&2; exit 1; }
  fi
  rm -rf "$dir"
}

# One timed run of many small downloads, one after another: row (many: the 200 files; byte:
# the 1-byte file 50 times), program, round.
fetch_many() {
  local row=$1 program=$2 round=$3
  local dir="$work/out/$program" files
  rm -rf "$dir"
  mkdir -p "$dir"
  local times="$work/times/$row.$program.$round"
  if [ "$row" = byte ]; then files=$(printf 'one.bin %.0s' $(seq 50)); else files=$(ls "$work/www/many"); fi
  /usr/bin/time -v -o "$times" bash -c '
    program=$1 sdm=$2 base=$3 dir=$4
    for f in $5; do
      # A file of the same name would be saved beside the first as a copy.
      rm -f "$dir/$f"
      case $program in
        skerry) "$sdm" get "$base/$f" -o "$dir" -c 16 >/dev/null ;;
        curl) curl -sS -o "$dir/$f" "$base/$f" ;;
        aria2c) aria2c -q -x16 -s16 -k1M --file-allocation=none -d "$dir" -o "$f" "$base/$f" \
          >/dev/null ;;
      esac
    done' _ "$program" "$sdm" "http://127.0.0.1:$nginx_port/$row" "$dir" "$files"
  diff -rq "$work/www/$row" "$dir" >/dev/null || { echo "$program saved a wrong small file" >&2; exit 1; }
  rm -rf "$dir"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One row: its name, the address, the source, the connections, the programs in turn.
run_row() {
  local row=$1 url=$2 source=$3 n=$4
  shift 4
  local programs=("$@") count=$#
  echo "$row $(load)" >>"$work/times/load.before"
  echo "  load before $row: $(load)" >&2
  for round in $(seq "$rounds"); do
    for i in $(seq 0 $((count - 1))); do
      local program=${programs[$(((i + round) % count))]} address=$url
      echo "  $row round $round: $program" >&2
      if [ "$row" = many ] || [ "$row" = byte ]; then
        fetch_many "$row" "$program" "$round"
        continue
      fi
      # Each download gets its own stall.
      [ "$row" = stall ] && address="${url/TOKEN/$program-$round}"
      fetch "$row" "$program" "$round" "$address" "$source" "$n"
    done
  done
  echo "$row $(load)" >>"$work/times/load.after"
  echo "  load after $row: $(load)" >&2
}

wants() { [[ " $rows " == *" $1 "* ]]; }
# A row when ROWS asks for it: its name, what it measures, then as run_row.
row() {
  local name=$1 title=$2
  shift 2
  wants "$name" || return 0
  echo "$name: $title" >&2
  run_row "$name" "$@"
}
base="http://127.0.0.1:$nginx_port"
all=(skerry curl aria2c)
row big "2 GiB, no limit" "$base/big.bin" "$work/www/big.bin" 16 "${all[@]}" dd
row limited "256 MiB, 8 MiB/s per connection" "$base/limited/mid.bin" \
  "$work/www/limited/mid.bin" 16 "${all[@]}"
row stall "64 MiB, one response silent for ${stall_seconds}s after 1 MiB" \
  "http://127.0.0.1:$stall_port/stall/TOKEN/small.bin" "$work/www/small.bin" 16 skerry aria2c dd
row many "200 files of 100 KiB, one after another" "" "" 16 "${all[@]}"
row byte "a 1-byte file, 50 downloads one after another" "" "" 16 "${all[@]}"
row single "1 GiB, one connection" "$base/g1.bin" "$work/www/g1.bin" 1 "${all[@]}"
row fast "2 GiB, 64 MiB/s per connection" "$base/fast/big.bin" "$work/www/big.bin" 16 "${all[@]}"
if wants table; then
  for n in 1 4 16 64; do
    echo "table: 1 GiB, $n connections" >&2
    run_row "c$n" "$base/g1.bin" "$work/www/g1.bin" "$n" skerry aria2c
  done
  for size in small:64 m512:512 big:2048; do
    echo "table: ${size#*:} MiB, 16 connections" >&2
    run_row "s${size#*:}" "$base/${size%%:*}.bin" "$work/www/${size%%:*}.bin" 16 skerry aria2c
  done
fi

python3 - "$work/times" "$rounds" "$(nproc)" <<'PY'
import glob, os, re, statistics, sys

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
    path = os.path.join(folder, name)
    if os.path.exists(path):
        for line in open(path):
            row, *figures = line.split()
            out[row] = " ".join(figures)
    return out

# Medians per program of one row, and how many of its rounds ran out of time.
def medians(row):
    out = {}
    for program in ("skerry", "curl", "aria2c", "dd"):
        paths = [os.path.join(folder, f"{row}.{program}.{r}") for r in range(1, rounds + 1)]
        if not all(os.path.exists(p) for p in paths):
            continue
        samples = [read(p) for p in paths]
        late = sum(os.path.exists(p + ".timeout") for p in paths)
        out[program] = tuple(statistics.median(s[i] for s in samples) for i in range(3)) + (late,)
    return out

def ratio(a, b):
    return f"{a / b:.2f}" if b else "-"

rows = [("big", "2 GiB, no limit, 16 connections", None),
        ("limited", "256 MiB, limit_rate 8m, 16 connections", 256 / (16 * 8)),
        ("stall", "64 MiB, one response silent after 1 MiB, 16 connections", None),
        ("many", "200 files of 100 KiB, one after another", None),
        ("byte", "a 1-byte file, 50 downloads one after another", None),
        ("single", "1 GiB, one connection, the whole program", None),
        ("fast", "2 GiB, limit_rate 64m, 16 connections", 2048 / (16 * 64))]
before, after = loads("load.before"), loads("load.after")
print(f"{rounds} rounds, medians; {cores} cores\n")
for row, title, ideal in rows:
    found = medians(row)
    if not found:
        continue
    print(f"### {title}\n")
    print(f"load before: {before[row]}; after: {after[row]}\n")
    refs = [p for p in ("curl", "aria2c") if p in found]
    header = "| program | wall s | CPU s | peak RSS MiB |"
    for ref in refs:
        header += f" wall / {ref} | CPU / {ref} | RSS / {ref} |"
    if ideal:
        header += " ideal / wall |"
    if row == "byte":
        header += " ms per download |"
    print(header)
    print("|" + "---|" * header.count(" |"))
    for program, (wall, cpu, rss, late) in found.items():
        shown = "dd + fsync (the disk's floor)" if program == "dd" else program
        cells = [shown + (f" ({late} timed out)" if late else ""), f"{wall:.2f}", f"{cpu:.2f}",
                 f"{rss:.1f}"]
        for ref in refs:
            w, c, r, _ = found[ref]
            cells += [ratio(wall, w), ratio(cpu, c), ratio(rss, r)]
        if ideal:
            cells.append(f"{ideal / wall:.2f}")
        if row == "byte":
            cells.append(f"{wall / 50 * 1000:.1f}")
        print("| " + " | ".join(cells) + " |")
    print()

table = [(f"c{n}", f"1 GiB, {n}") for n in (1, 4, 16, 64)] + \
        [(f"s{m}", f"{m} MiB, 16") for m in (64, 512, 2048)]
lines = []
for row, title in table:
    found = medians(row)
    if "skerry" not in found or "aria2c" not in found:
        continue
    s, a = found["skerry"], found["aria2c"]
    lines.append(f"| {title} | {before[row]} / {after[row]} | {s[0]:.2f} / {s[1]:.2f} / {s[2]:.1f}"
                 f" | {a[0]:.2f} / {a[1]:.2f} / {a[2]:.1f} | {ratio(s[0], a[0])}, "
                 f"{ratio(s[1], a[1])}, {ratio(s[2], a[2])} |")
if lines:
    print("### Connections and sizes, ours and aria2c's\n")
    print("| file, connections | load before / after | skerry wall s / CPU s / RSS MiB"
          " | aria2c wall s / CPU s / RSS MiB | wall, CPU, RSS / aria2c |")
    print("|---|---|---|---|---|")
    print("\n".join(lines))
    print()
PY
