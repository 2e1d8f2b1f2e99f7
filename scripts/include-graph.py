#!/usr/bin/env python3
"""Folder graph of a source tree's includes, and a check that it has no cycle.

Every file under ROOT (default host/) belongs to the folder right below ROOT;
an `#include "ROOT/other/..."` in it is an edge folder -> other. The graph is
printed (with how many includes make each edge), then every cycle left after
the allowed edges are taken out fails the check.

The allow-list holds one edge a line, with its reason:
    scenes -> script  # scene controllers call their Lua bridge
Blank lines and lines starting with '#' are ignored. An entry without a
reason is an error; an entry whose edge no longer exists is reported so the
list can shrink.

Exit status: 0 clean, 1 a cycle (or a bad allow-list), 2 bad usage.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc', '.inc', '.ipp')


def folder_graph(repo, root):
    """{(a, b): count} for includes from ROOT/a/... to ROOT/b/..., a != b."""
    base = os.path.join(repo, root)
    edges = {}
    folders = set()
    for dirpath, _, files in os.walk(base):
        rel = os.path.relpath(dirpath, base)
        if rel == '.':
            continue
        src = rel.split(os.sep)[0]
        folders.add(src)
        for name in files:
            if not name.endswith(SOURCE_EXT):
                continue
            with open(os.path.join(dirpath, name), encoding='utf-8', errors='replace') as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                parts = inc.split('/')
                if len(parts) < 3 or parts[0] != root:
                    continue
                dst = parts[1]
                if dst != src:
                    edges[(src, dst)] = edges.get((src, dst), 0) + 1
    return folders, edges


def read_allow_list(path):
    allowed, errors = {}, []
    if not path:
        return allowed, errors
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            m = re.match(r'^([\w.-]+)\s*->\s*([\w.-]+)\s*#\s*(\S.*)$', line)
            if not m:
                errors.append(f'{path}:{n}: expected "a -> b  # reason", got: {line}')
                continue
            allowed[(m.group(1), m.group(2))] = m.group(3)
    return allowed, errors


def cycles(folders, edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    succ = {f: sorted(b for (a, b) in edges if a == f) for f in folders}
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in succ[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for f in sorted(folders):
        if f not in index:
            visit(f)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--repo', default='.', help='repository root (default: .)')
    ap.add_argument('--root', default='host', help='top folder whose subfolders are the nodes')
    ap.add_argument('--allow', help='allow-list file of "a -> b  # reason" lines')
    args = ap.parse_args()
    if not os.path.isdir(os.path.join(args.repo, args.root)):
        print(f'no folder {args.root} under {args.repo}', file=sys.stderr)
        return 2

    folders, edges = folder_graph(args.repo, args.root)
    allowed, errors = read_allow_list(args.allow)

    print(f'folder graph of {args.root}/ ({len(edges)} edges; includes per edge)')
    for f in sorted(folders):
        outs = [f'{b}({edges[(a, b)]}){"*" if (a, b) in allowed else ""}'
                for (a, b) in sorted(edges) if a == f]
        print(f'  {f:<10} -> {" ".join(outs) if outs else "(none)"}')
    if allowed:
        print('  (* = allowed edge, see the allow-list)')

    for edge in sorted(set(allowed) - set(edges)):
        print(f'note: allowed edge {edge[0]} -> {edge[1]} is no longer used; drop it from the list')

    checked = {e: c for e, c in edges.items() if e not in allowed}
    found = cycles(folders, checked)
    for comp in found:
        inner = sorted(f'{a} -> {b}' for (a, b) in checked if a in comp and b in comp)
        errors.append(f'include cycle between {", ".join(comp)}: ' + '; '.join(inner))
    for e in errors:
        print('error: ' + e)
    if errors:
        return 1
    print('no include cycle between folders')
    return 0


if __name__ == '__main__':
    sys.exit(main())
