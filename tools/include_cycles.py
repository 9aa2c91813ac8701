#!/usr/bin/env python3
"""Finds include cycles between the source files of engine/ and game/.

A header and the source file of the same name (engine/scene/world.h and world.cpp) count as
one unit: if world.cpp includes object.h and object.h includes world.h, the two units call
each other in a circle even though no header includes itself. Only the project's own
includes are read: "..." (next to the including file, else under game/) and <engine/...>,
<game/...>. System and library headers are ignored.

Prints every cycle (shortest first within each group of units that reach one another) and
exits 1 if there is any, 0 otherwise.

    tools/include_cycles.py            # the tree this script lives in
    tools/include_cycles.py --root DIR # another checkout (DIR holds engine/ and game/)
"""

import argparse
import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hpp", ".inl", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
# Within one group of units reaching one another the number of distinct cycles can grow
# fast; past this many the rest are summed up in one line.
MAX_CYCLES_PER_GROUP = 200


def unit_of(path: Path, root: Path) -> str:
    return path.relative_to(root).with_suffix("").as_posix()


def strip_comments(text: str) -> str:
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.DOTALL)
    return re.sub(r"//[^\n]*", "", text)


def resolve(kind: str, name: str, including: Path, root: Path):
    """The project file an include names, or None for system and library headers."""
    candidates = []
    if kind == '"':
        candidates = [including.parent / name, root / "game" / name, root / name]
    elif name.startswith(("engine/", "game/")):
        candidates = [root / name]
    for c in candidates:
        if c.is_file():
            return c.resolve()
    return None


def read_graph(root: Path):
    """Maps each unit to the units it includes, and each edge to one include line showing it."""
    files = [p for d in ("engine", "game") for p in sorted((root / d).rglob("*"))
             if p.suffix in SOURCE_SUFFIXES and p.is_file()]
    graph = {}
    witness = {}
    for f in files:
        src = unit_of(f, root)
        graph.setdefault(src, set())
        text = strip_comments(f.read_text(encoding="utf-8", errors="replace"))
        for kind, name in INCLUDE.findall(text):
            target = resolve(kind, name, f, root)
            if target is None:
                continue
            try:
                dst = unit_of(target, root.resolve())
            except ValueError:
                continue
            if dst == src:
                continue
            graph[src].add(dst)
            graph.setdefault(dst, set())
            witness.setdefault((src, dst), f"{f.relative_to(root).as_posix()} includes {name}")
    return graph, witness


def strongly_connected(graph):
    """Tarjan's algorithm, iterative; returns the components with more than one unit."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    out.append(sorted(component))
    return sorted(out)


def cycles_in(component, graph, limit):
    """Elementary cycles inside one component, each starting at its smallest unit."""
    members = set(component)
    found = []
    truncated = False
    for start in component:  # sorted: each cycle is found once, from its smallest unit
        path, on_path = [start], {start}
        work = [iter(sorted(n for n in graph[start] if n in members and n >= start))]
        while work:
            step = next(work[-1], None)
            if step is None:
                work.pop()
                on_path.discard(path.pop())
                continue
            if step == start:
                if len(found) >= limit:
                    truncated = True
                    break
                found.append(list(path))
            elif step not in on_path:
                path.append(step)
                on_path.add(step)
                work.append(iter(sorted(n for n in graph[step] if n in members and n >= start)))
        if truncated:
            break
    found.sort(key=lambda c: (len(c), c))
    return found, truncated


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    args = parser.parse_args()
    root = args.root.resolve()
    graph, witness = read_graph(root)
    components = strongly_connected(graph)
    if not components:
        print(f"include cycles: none ({len(graph)} units)")
        return 0
    total, more = 0, False
    for component in components:
        cycles, truncated = cycles_in(component, graph, MAX_CYCLES_PER_GROUP)
        total += len(cycles)
        more = more or truncated
        print(f"include cycle among {len(component)} units: {', '.join(component)}")
        for cycle in cycles:
            print("  " + " -> ".join(cycle + [cycle[0]]))
            for a, b in zip(cycle, cycle[1:] + cycle[:1]):
                print(f"      {witness[(a, b)]}")
        if truncated:
            print(f"  ... more cycles among these units (first {MAX_CYCLES_PER_GROUP} shown)")
    print(f"include cycles: {total}{'+' if more else ''} in {len(components)} group(s) of units; "
          "break each with a forward declaration, an interface header one side implements, "
          "or a split header")
    return 1


if __name__ == "__main__":
    sys.exit(main())
