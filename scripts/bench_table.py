#!/usr/bin/env python3
"""One table of every benchmark's figures, goals and whether each is met.

    scripts/bench_table.py BUILD_DIR [--goals bench/goals.txt] [--rounds N] [--check]

Runs each benchmark named in the goals file (bench/goals.txt says its
form) BENCH_ROUNDS times (default 3), all of them one after another in
each round so load on the machine hits them alike, reads every figure from
each run's output and judges the median. Each run's output is kept under
BUILD_DIR/bench-logs/. Benchmarks built but named in no line are listed
after the table. Exits 1 when a benchmark failed to run or a figure was
not found in its output; a missed goal is reported, not an error.
"""
import argparse
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import time
from pathlib import Path


class Line:
    def __init__(self, number, command, figure, pattern, goal, reference, note):
        self.number = number
        self.note = note  # why a goal is known to be missed
        self.command = command  # [binary name, args...]
        self.figure = figure
        # "json NAME FIELD": a Google Benchmark run's field (a counter),
        # read from its JSON output; anything else: a regular expression.
        self.json = pattern.split()[1:] if pattern.startswith("json ") else None
        if self.json is not None and len(self.json) != 2:
            raise re.error("json wants a benchmark name and a field")
        self.pattern = None if self.json is not None else re.compile(pattern)
        self.goal = goal
        self.reference = reference
        self.values = []

    def judge(self, value):
        if self.goal == "-":
            return "no goal"
        op, limit = self.goal.split()
        limit = float(limit)
        met = value <= limit if op == "<=" else value >= limit
        return "met" if met else "MISSED"


def read_goals(path):
    lines = []
    for number, text in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not text.strip() or text.lstrip().startswith("#"):
            continue
        parts = [p.strip() for p in text.split(" | ")]
        if len(parts) not in (5, 6):
            sys.exit(f"{path}:{number}: want 5 or 6 fields separated by ' | ', got {len(parts)}")
        command, figure, pattern, goal, reference = parts[:5]
        note = parts[5] if len(parts) == 6 else ""
        if goal != "-" and not re.fullmatch(r"(<=|>=) [0-9.]+", goal):
            sys.exit(f"{path}:{number}: the goal is '<= N', '>= N' or '-', not {goal!r}")
        try:
            lines.append(Line(number, shlex.split(command), figure, pattern, goal, reference, note))
        except re.error as e:
            sys.exit(f"{path}:{number}: bad pattern: {e}")
    return lines


def find_binaries(build):
    found = {}
    for p in sorted((build / "bench").rglob("bench_*")):
        if p.is_file() and os.access(p, os.X_OK):
            found[p.name] = p
    return found


ANSI = re.compile(r"\x1b\[[0-9;]*m")


def json_field(report, name, field):
    """The field of the named run: its median aggregate if there is one, else its last run."""
    best = None
    for b in report.get("benchmarks", []):
        if b.get("run_name", b.get("name")) != name and b.get("name") != name:
            continue
        if field not in b:
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                return float(b[field])
            continue
        best = float(b[field])
    return best


def number(text):
    return f"{text:.3g}" if abs(text) < 1000 else f"{text:.0f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--goals", default=str(Path(__file__).resolve().parent.parent / "bench" / "goals.txt"))
    ap.add_argument("--rounds", type=int, default=int(os.environ.get("BENCH_ROUNDS", "3")))
    ap.add_argument("--check", action="store_true", help="only read the goals file")
    args = ap.parse_args()
    build = Path(args.build)
    lines = read_goals(args.goals)
    if args.check:
        print(f"{args.goals}: {len(lines)} figures")
        return 0
    binaries = find_binaries(build)
    logs = build / "bench-logs"
    logs.mkdir(exist_ok=True)

    # The runs: each distinct command once a round, in the order of the file.
    commands = []
    for line in lines:
        if line.command not in commands:
            commands.append(line.command)
    failed = []
    for r in range(1, max(1, args.rounds) + 1):
        for command in commands:
            name = command[0]
            label = " ".join(command)
            if name not in binaries:
                if r == 1:
                    failed.append(f"{name}: not built under {build / 'bench'}")
                continue
            print(f"bench: round {r}/{args.rounds}: {label}", file=sys.stderr, flush=True)
            start = time.monotonic()
            stem = "_".join(command) + f".round{r}"
            log, report_file = logs / f"{stem}.log", logs / f"{stem}.json"
            extra = []
            if any(line.json is not None for line in lines if line.command == command):
                extra = [f"--benchmark_out={report_file}", "--benchmark_out_format=json"]
            run = subprocess.run([str(binaries[name])] + command[1:] + extra, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, errors="replace")
            output = ANSI.sub("", run.stdout)
            log.write_text(output, encoding="utf-8")
            if run.returncode != 0:
                failed.append(f"{label} (round {r}): exit {run.returncode}; output in {log}")
                continue
            print(f"bench: {label} took {time.monotonic() - start:.0f} s", file=sys.stderr, flush=True)
            report = {}
            if extra:
                try:
                    report = json.loads(report_file.read_text(encoding="utf-8"))
                except (OSError, ValueError) as e:
                    failed.append(f"{label} (round {r}): no JSON report: {e}")
            for line in lines:
                if line.command != command:
                    continue
                if line.json is not None:
                    value = json_field(report, *line.json)
                    if value is not None:
                        line.values.append(value)
                    continue
                matches = line.pattern.findall(output)
                if matches:
                    m = matches[-1]
                    line.values.append(float(m[0] if isinstance(m, tuple) else m))

    rows = [("figure", "median", "runs", "goal", "reference", "result")]
    missed = []
    for line in lines:
        if not line.values:
            rows.append((line.figure, "-", "0", line.goal, line.reference, "not found"))
            if line.command[0] in binaries:
                failed.append(f"{line.figure}: nothing in the output of {' '.join(line.command)} matches "
                              f"bench/goals.txt line {line.number}")
            continue
        median = statistics.median(line.values)
        result = line.judge(median)
        if result == "MISSED":
            missed.append(f"{line.figure}: {line.note or 'no reason recorded in bench/goals.txt'}")
        spread = f"{len(line.values)} ({number(min(line.values))}-{number(max(line.values))})"
        rows.append((line.figure, number(median), spread, line.goal, line.reference, result))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    print()
    for i, row in enumerate(rows):
        print("  ".join(cell.ljust(widths[j]) for j, cell in enumerate(row)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))
    print()
    met = sum(1 for line in lines if line.values and line.judge(statistics.median(line.values)) == "met")
    judged = sum(1 for line in lines if line.goal != "-")
    print(f"{met} of {judged} goals met, median of {args.rounds} rounds; each run's output is in {logs}/")
    for figure in missed:
        print(f"missed: {figure}")
    named = {line.command[0] for line in lines}
    unlisted = sorted(set(binaries) - named)
    if unlisted:
        print("built but in no line of the goals file (no figure in the table): " + ", ".join(unlisted))
    for f in failed:
        print(f"failed: {f}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
