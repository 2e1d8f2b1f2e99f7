#!/usr/bin/env python3
"""The include-cycle check on small planted trees: a cycle fails, an allowed
edge breaks it, a reasonless allow-list line fails, a stale one is noted."""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]


def tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def run(repo, allow=None):
    args = [sys.executable, SCRIPT, '--repo', repo, '--root', 'host']
    if allow is not None:
        path = os.path.join(repo, 'allow.txt')
        with open(path, 'w') as f:
            f.write(allow)
        args += ['--allow', path]
    p = subprocess.run(args, capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


failures = []


def expect(cond, what, out):
    if not cond:
        failures.append(f'{what}\n--- output ---\n{out}')


with tempfile.TemporaryDirectory() as repo:
    tree(repo, {
        'host/base/Log.h': '#pragma once\n',
        'host/a/A.h': '#include "host/base/Log.h"\n',
        'host/b/B.cpp': '#include "host/a/A.h"\n#include <host/c/C.h>\n',
        'host/c/C.h': '// #include "host/b/B.h" in a comment line is still an include line only when it starts the line\n',
    })
    rc, out = run(repo)
    expect(rc == 0, 'a tree without a cycle passes', out)
    expect('b          -> a(1)' in out, 'the graph lists each edge with its count', out)

    # Plant a cycle a -> b -> a.
    tree(repo, {'host/a/A.cpp': '#include "host/a/A.h"\n  #  include "host/b/B.h"\n'})
    rc, out = run(repo)
    expect(rc == 1, 'a planted cycle fails', out)
    expect('include cycle between a, b' in out, 'the cycle is named', out)

    rc, out = run(repo, 'a -> b  # a reason given\n')
    expect(rc == 0, 'an allowed edge breaks the cycle', out)
    expect('b(1)*' in out, 'allowed edges are marked', out)

    rc, out = run(repo, 'a -> b\n')
    expect(rc == 1 and 'expected "a -> b  # reason"' in out, 'an allowed edge needs a reason', out)

    rc, out = run(repo, 'a -> b  # needed\nc -> a  # gone\n')
    expect(rc == 0 and 'c -> a is no longer used' in out, 'a stale entry is noted, not fatal', out)

    # A longer cycle through three folders, one edge allowed elsewhere.
    tree(repo, {'host/c/C2.cpp': '#include "host/a/A.h"\n', 'host/a/A2.cpp': '#include "host/c/C.h"\n'})
    rc, out = run(repo, 'a -> b  # needed\n')
    expect(rc == 1 and 'include cycle between a, c' in out, 'a second cycle is still caught', out)

for f in failures:
    print('FAIL: ' + f)
sys.exit(1 if failures else 0)
