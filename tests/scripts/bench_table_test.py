#!/usr/bin/env python3
"""The bench table on a planted build: fake benchmarks whose figures change
from round to round, read from their text and from a Google Benchmark JSON
report; the median judged against <= and >= goals; a missed goal named with
its note; a figure not found and a failing benchmark make the exit 1."""
import subprocess
import sys
import tempfile
from pathlib import Path

script = sys.argv[1]
goals_file = sys.argv[2]

FAKE = r'''#!/usr/bin/env bash
# Prints the next of its figures each run; writes a JSON report when asked.
dir="$(dirname "$0")"
n=$(cat "$dir/count" 2>/dev/null || echo 0); echo $((n + 1)) > "$dir/count"
values=(1.0 3.0 1.2)
echo "ratio ${values[$n]}x (goal <= 2x)"
for a in "$@"; do
  case "$a" in --benchmark_out=*) out="${a#--benchmark_out=}";; esac
done
if [ -n "${out:-}" ]; then
  cat > "$out" <<JSON
{"benchmarks": [
  {"name": "Pair/X", "run_name": "Pair/X", "run_type": "iteration", "ratio": 9.0},
  {"name": "Pair/X_median", "run_name": "Pair/X", "run_type": "aggregate", "aggregate_name": "median", "ratio": ${values[$n]}},
  {"name": "Pair/X_mean", "run_name": "Pair/X", "run_type": "aggregate", "aggregate_name": "mean", "ratio": 7.0}
]}
JSON
fi
'''


def run(build, goals, *extra):
    g = Path(build) / "goals.txt"
    g.write_text(goals)
    p = subprocess.run([sys.executable, script, str(build), "--goals", str(g), "--rounds", "3", *extra],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return p.returncode, p.stdout


def row(out, figure):
    for line in out.splitlines():
        if line.startswith(figure + "  "):
            return line.split()
    raise AssertionError(f"no row {figure!r} in:\n{out}")


failures = []


def check(cond, what, out):
    if not cond:
        failures.append(f"{what}\n{out}")


with tempfile.TemporaryDirectory() as tmp:
    bench = Path(tmp) / "bench" / "fake"
    bench.mkdir(parents=True)
    for name in ("bench_fake", "bench_other"):
        (bench / name).write_text(FAKE)
        (bench / name).chmod(0o755)
    (bench / "bench_broken").write_text("#!/bin/sh\necho oops\nexit 3\n")
    (bench / "bench_broken").chmod(0o755)

    code, out = run(tmp, "\n".join([
        "# a comment",
        "bench_fake | text ratio | ratio ([0-9.]+)x | <= 1.3 | a loop",
        "bench_fake | text ratio again | ratio ([0-9.]+)x | >= 2 | a loop | known: the loop is tighter",
        "bench_fake | json ratio | json Pair/X ratio | <= 1.2 | direct",
        "bench_fake | no goal | ratio ([0-9.]+)x | - | absolute",
    ]) + "\n")
    check(code == 0, "all found: exit 0", out)
    check(row(out, "text ratio")[2:] == ["1.2", "3", "(1-3)", "<=", "1.3", "a", "loop", "met"], "median of 3 rounds, met", out)
    check(row(out, "text ratio again")[-1] == "MISSED", ">= goal missed", out)
    check("missed: text ratio again: known: the loop is tighter" in out, "the note names why", out)
    check(row(out, "json ratio")[2] == "1.2" and row(out, "json ratio")[-1] == "met", "the JSON median aggregate", out)
    check(row(out, "no goal")[-1] == "goal", "a figure without a goal is shown", out)
    check("2 of 3 goals met" in out, "the count of goals met", out)
    check("bench_broken" in out and "bench_other" in out, "unlisted benchmarks are named", out)

    (bench / "count").unlink()
    code, out = run(tmp, "bench_fake | gone | nothing like (this) | <= 1 | x\nbench_broken | b | (x) | <= 1 | x\n")
    check(code == 1, "not found and failing: exit 1", out)
    check(row(out, "gone")[-1] == "found", "not found is shown", out)
    check("failed: bench_broken (round 1): exit 3" in out, "a failing benchmark is named", out)

code = subprocess.run([sys.executable, script, "build", "--goals", goals_file, "--check"],
                      stdout=subprocess.PIPE, text=True)
if code.returncode != 0:
    failures.append(f"{goals_file} does not read: {code.stdout}")

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print("bench table: ok")
