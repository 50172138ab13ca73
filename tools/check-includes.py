#!/usr/bin/env python3
# Checks every quoted #include of src/ against the README's map of the
# folders (section "Where the code lives", the table folder | holds | may
# use): a folder includes only itself, its subfolders and what its row says
# it may use, and no files or folders include each other in a circle.
#
#   python3 tools/check-includes.py [--root DIR]   (default: this repository)
#
# Prints one line a problem and a last line counting them; exits 0 when there
# are none, 1 when there are, 2 when the map can't be read.
import argparse
import os
import re
import sys
from collections import defaultdict

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADING = re.compile(r"^(#+)\s+(.*?)\s*$")


class MapError(Exception):
    """The README's map is missing or can't be understood: a usage error."""


def table_cells(line):
    # A cell may hold an escaped bar (`a \| b`), which is no border.
    return [cell.strip() for cell in re.split(r"(?<!\\)\|", line.strip().strip("|"))]


def folder_name(text):
    # Cells write folders as `src/base` or, in "may use", as plain names.
    name = text.strip().strip("`").strip().strip("/")
    return name if name.startswith("src/") or name == "src" else "src/" + name


def read_map(root):
    """The map as {folder: set of folders it may use}, from README.md."""
    path = os.path.join(root, "README.md")
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise MapError(f"{path}: {e.strerror}")
    start = level = None
    for i, line in enumerate(lines):
        m = HEADING.match(line)
        if m and m.group(2).lower() == "where the code lives":
            start, level = i + 1, len(m.group(1))
            break
    if start is None:
        raise MapError(f"{path}: no section \"Where the code lives\"")
    rows = None
    for line in lines[start:]:
        m = HEADING.match(line)
        if m and len(m.group(1)) <= level:
            break
        if rows is None:
            if line.lstrip().startswith("|") and \
                    [c.lower() for c in table_cells(line)] == ["folder", "holds", "may use"]:
                rows = []
            continue
        if not line.lstrip().startswith("|"):
            if rows:
                break
            continue
        cells = table_cells(line)
        if all(re.fullmatch(r":?-+:?", c) for c in cells):
            continue
        if len(cells) != 3:
            raise MapError(f"{path}: a row of the map without three cells: {line.strip()}")
        rows.append(cells)
    if not rows:
        raise MapError(f"{path}: no table folder | holds | may use under \"Where the code lives\"")
    may_use = {}
    for folder, _, uses in rows:
        names = [] if uses.strip().lower() == "nothing" else re.split(r",|\band\b", uses)
        may_use[folder_name(folder)] = {folder_name(n) for n in names if n.strip()}
    for folder, uses in sorted(may_use.items()):
        if not os.path.isdir(os.path.join(root, folder)):
            raise MapError(f"{path}: the map names {folder}, which is not a folder")
        unknown = sorted(uses - may_use.keys())
        if unknown:
            raise MapError(f"{path}: {folder} may use {unknown[0]}, which has no row of the map")
    return may_use


def source_files(root):
    files = []
    for folder, dirs, names in os.walk(os.path.join(root, "src")):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.relpath(os.path.join(folder, name), root))
    return files


def resolve(root, includer, name):
    """The header an include names, as a path from root: beside the includer
    first, as the compiler looks, then from src/. A header the build
    generates (base/build_info.h) exists in neither and counts as src/'s."""
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(os.path.join("src", name))


def includes(root, files):
    """(file, name as written, header path) for every quoted include."""
    found = []
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if m:
                    found.append((path, m.group(1), resolve(root, path, m.group(1))))
    return found


def within(folder, ancestor):
    return folder == ancestor or folder.startswith(ancestor + "/")


def own_row(may_use, folder):
    """The row that rules a folder: its own, else its nearest parent's."""
    while folder not in may_use and "/" in folder:
        folder = os.path.dirname(folder)
    return folder if folder in may_use else None


def outside_map(may_use, includer, header):
    """Why this include breaks the map, or None when the map allows it."""
    a, b = os.path.dirname(includer), os.path.dirname(header)
    if within(b, a):
        return None
    if within(a, b):
        return f"{a} may not use its parent {b}"
    row = own_row(may_use, a)
    if row is None:
        return f"{a} is not in the map"
    if own_row(may_use, b) is None:
        return f"{b} is not in the map"
    allowed = may_use[row]
    if any(within(b, used) for used in allowed):
        return None
    listed = ", ".join(sorted(u[len("src/"):] for u in allowed)) or "nothing"
    return f"{a} may not use {b} (may use: {listed})"


def circles(edges):
    """The strongly connected components of more than one node, each sorted,
    from {node: set of nodes} (Tarjan's algorithm, without recursion)."""
    nodes = sorted(set(edges) | {n for targets in edges.values() for n in targets})
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, targets = work[-1]
            step = next(targets, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = len(index)
                    stack.append(step)
                    on_stack.add(step)
                    work.append((step, iter(sorted(edges.get(step, ())))))
                elif step in on_stack:
                    low[node] = min(low[node], index[step])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found)


def module(path):
    # A module is a header with its source file: a.h and a.cpp are one node.
    return os.path.splitext(path)[0]


def file_circles(found):
    edges, seen = defaultdict(set), defaultdict(list)
    for includer, name, header in found:
        if os.path.dirname(includer) != os.path.dirname(header):
            continue
        a, b = module(includer), module(header)
        if a != b:
            edges[a].add(b)
            seen[a, b].append(f"{includer} includes {name}")
    problems = []
    for component in circles(edges):
        members = ", ".join(os.path.basename(m) for m in component)
        inside = [line for a in component for b in component for line in seen.get((a, b), [])]
        problems.append(f"file circle in {os.path.dirname(component[0])}: {members}: "
                        + "; ".join(sorted(inside)))
    return problems


def folder_circles(found):
    edges, seen = defaultdict(set), defaultdict(list)
    for includer, name, header in found:
        a, b = os.path.dirname(includer), os.path.dirname(header)
        if a != b:
            edges[a].add(b)
            seen[a, b].append(f"{includer} includes {name}")
    problems = []
    for component in circles(edges):
        # One include names each step; the count shows which step is the odd one.
        steps = []
        for a in component:
            for b in component:
                lines = sorted(seen.get((a, b), []))
                if lines:
                    more = f" (and {len(lines) - 1} more)" if len(lines) > 1 else ""
                    steps.append(f"{a} -> {b}: {lines[0]}{more}")
        problems.append(f"folder circle: {', '.join(component)}: " + "; ".join(steps))
    return problems


def main():
    default_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(
        description="Checks the includes of src/ against the README's map of the folders.")
    parser.add_argument("--root", default=default_root,
                        help="the repository folder (default: the one holding this script)")
    args = parser.parse_args()
    try:
        may_use = read_map(args.root)
    except MapError as e:
        print(f"check-includes: {e}", file=sys.stderr)
        return 2
    if not os.path.isdir(os.path.join(args.root, "src")):
        print(f"check-includes: {args.root}: no src folder", file=sys.stderr)
        return 2
    found = includes(args.root, source_files(args.root))
    uses = []
    for includer, name, header in found:
        why = outside_map(may_use, includer, header)
        if why:
            uses.append(f"{includer} includes {name}: {why}")
    loops = file_circles(found) + folder_circles(found)
    for line in loops + uses:
        print(line)
    print(f"include check: {len(loops)} circles, {len(uses)} uses outside the map")
    return 0 if not loops and not uses else 1


if __name__ == "__main__":
    sys.exit(main())
