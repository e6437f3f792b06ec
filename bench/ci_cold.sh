#!/usr/bin/env bash
# A cold CI run as a fresh two-core machine makes it: a fresh clone of the committed HEAD, an
# empty compiler cache, and the whole of .ci/run pinned to two cores (packages already
# installed). Prints each step's time and the run's CPU time, then the tests' wall time per
# test binary and the ten slowest tests. The clone is removed at the end.
# usage: bench/ci_cold.sh [cores] [repository]   (default: 0,1 and this checkout)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${1:-0,1}
repo=${2:-$root}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/jvr-ci.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$repo" "$work/main"
mkdir "$work/ccache"
echo "cores $cores, $(git -C "$work/main" log -1 --format='%h %s' | cut -c1-80)"
status=0
CCACHE_DIR="$work/ccache" /usr/bin/time -o "$work/time" -f '%e s wall, %U s user, %S s system' \
  taskset -c "$cores" bash "$work/main/.ci/run" >"$work/ci.log" 2>&1 || status=$?
grep '^== ' "$work/ci.log"
[ "$status" -eq 0 ] || { tail -n 60 "$work/ci.log"; echo "exit status $status"; }
cat "$work/time"
python3 - "$work/main/build/asan/Testing/Temporary/CTestCostData.txt" <<'PY'
import collections, sys
tests = []
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) == 3:
        tests.append((float(parts[2]), parts[0]))
total = sum(t for t, _ in tests)
per = collections.Counter()
count = collections.Counter()
for t, name in tests:
    per[name.split(".")[0]] += t
    count[name.split(".")[0]] += 1
print(f"\n{len(tests)} tests, {total:.0f} s of test wall time in all\n")
print("| test binary | tests | seconds | share |\n|---|---|---|---|")
for binary, t in per.most_common():
    print(f"| {binary} | {count[binary]} | {t:.0f} | {100 * t / total:.1f} % |")
print("\n| ten slowest tests | seconds |\n|---|---|")
for t, name in sorted(tests, reverse=True)[:10]:
    print(f"| {name} | {t:.1f} |")
PY
