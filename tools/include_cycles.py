#!/usr/bin/env python3
"""Finds include cycles between the source files of engine/ and game/, cycles between their
folders, and includes that reach a folder the including one does not depend on.

A header and the source file of the same name (engine/scene/world.h and world.cpp) count as
one unit: if world.cpp includes object.h and object.h includes world.h, the two units call
each other in a circle even though no header includes itself. Only the project's own
includes are read: "..." (next to the including file, else under game/) and <engine/...>,
<game/...>. System and library headers are ignored.

Folders are the modules that engine/CMakeLists.txt and game/CMakeLists.txt declare, one
library each, with the libraries each depends on:

    engine_module(scene DEPS engine_reflect)            # engine/scene/ is engine_scene
    engine_module(render DEPS engine_core GLUE_DEPS engine_ui)
    game_module(track DEPS game_common engine_physics)  # game/track/ is game_track

A module's scene glue (render's *_components.cpp, components.h and the headers of those
sources) is a folder of its own above the module (engine_render_components). A file may
include the headers of its own module and of every module its module depends on, directly
or through others; any other include that crosses folders is undeclared. Files outside the
declared modules (game/main.cpp, game_setup.cpp: the program) may include any module, and no
module may include them. Without the CMake files (a tree of sources only) every first-level
folder counts as a module and only cycles between folders are looked for.

Prints every cycle (shortest first within each group of units that reach one another) and
every undeclared include, and exits 1 if there is any, 0 otherwise.

    tools/include_cycles.py            # the tree this script lives in
    tools/include_cycles.py --root DIR # another checkout (DIR holds engine/ and game/)
    tools/include_cycles.py --quiet    # prints only what is wrong (the build runs it so)
"""

import argparse
import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hpp", ".inl", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
MODULE_CALL = re.compile(r"\b(engine_module|game_module)\s*\(([^)]*)\)")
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
    """Maps each unit to the units it includes, each edge to one include line showing it, and
    each unit to the suffixes of its files ({".h", ".cpp"})."""
    files = [p for d in ("engine", "game") for p in sorted((root / d).rglob("*"))
             if p.suffix in SOURCE_SUFFIXES and p.is_file()]
    graph = {}
    witness = {}
    suffixes = {}
    for f in files:
        src = unit_of(f, root)
        graph.setdefault(src, set())
        suffixes.setdefault(src, set()).add(f.suffix)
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
    return graph, witness, suffixes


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


class Module:
    def __init__(self, name, folder, glue=False):
        self.name = name      # the library: engine_scene, engine_render_components, game_track
        self.folder = folder  # engine/scene, game/track
        self.glue = glue
        self.deps = []        # the project libraries it declares


def strip_cmake_comments(text: str) -> str:
    return re.sub(r"#[^\n]*", "", text)


def read_modules(root: Path):
    """The modules the CMake files declare, by library name; {} when there are none."""
    modules = {}
    for cmake, prefix in (("engine/CMakeLists.txt", "engine"), ("game/CMakeLists.txt", "game")):
        path = root / cmake
        if not path.is_file():
            continue
        for kind, args in MODULE_CALL.findall(strip_cmake_comments(path.read_text(encoding="utf-8"))):
            words = args.split()
            if not words or words[0].startswith("$"):
                continue  # the function's own definition
            name, deps, glue_deps, current = words[0], [], [], None
            for w in words[1:]:
                if w in ("DEPS", "GLUE_DEPS"):
                    current = deps if w == "DEPS" else glue_deps
                elif current is not None:
                    current.append(w)
            target = f"{prefix}_{name.replace('/', '_')}"
            m = Module(target, f"{prefix}/{name}")
            m.deps = deps
            modules[target] = m
            if "GLUE_DEPS" in words:
                g = Module(target + "_components", f"{prefix}/{name}", glue=True)
                g.deps = [target] + glue_deps
                modules[g.name] = g
    return modules


def is_glue(unit: str, units) -> bool:
    """Scene glue of its folder: *_components sources, components.h, and headers implemented
    by a *_components source alone (render_system.h, in render_system_components.cpp)."""
    stem = unit.rsplit("/", 1)[-1]
    if stem == "components" or stem.endswith("_components"):
        return True
    return unit + "_components" in units and units[unit] == {".h"}


def module_of(unit: str, modules, units):
    """The module a unit belongs to (None: outside every declared module, the program).
    `units` maps each unit to the suffixes of its files."""
    best = None
    for m in modules.values():
        if (unit.startswith(m.folder + "/") and (best is None or len(m.folder) > len(best.folder))):
            best = m
    if best is None:
        return None
    glue = modules.get(best.name + "_components") if not best.glue else best
    if glue is not None and is_glue(unit, units):
        return glue
    return modules[best.name.removesuffix("_components")] if best.glue else best


def closure(modules):
    """Every module each one may include: itself and what it depends on, directly or not."""
    out = {}
    for name in modules:
        seen, todo = {name}, [name]
        while todo:
            for d in modules[todo.pop()].deps:
                if d in modules and d not in seen:
                    seen.add(d)
                    todo.append(d)
        out[name] = seen
    return out


def folder_graph(graph, witness, units, modules):
    """Folders (modules) and the includes between them; with no declared modules, each
    first-level folder of engine/ and game/. Units outside every folder are left out."""
    def folder(unit):
        if modules:
            m = module_of(unit, modules, units)
            return m.name if m else None
        parts = unit.split("/")
        return "/".join(parts[:2]) if len(parts) > 2 else None

    fgraph, fwitness = {}, {}
    for src, dsts in graph.items():
        a = folder(src)
        if a is None:
            continue
        fgraph.setdefault(a, set())
        for dst in dsts:
            b = folder(dst)
            if b is None or b == a:
                continue
            fgraph[a].add(b)
            fgraph.setdefault(b, set())
            fwitness.setdefault((a, b), witness[(src, dst)])
    return fgraph, fwitness


def undeclared_includes(graph, witness, units, modules):
    """Includes from a module into a folder it does not depend on, and from any module into
    the program's own files."""
    reach = closure(modules)
    found = []
    for src in sorted(graph):
        a = module_of(src, modules, units)
        if a is None:
            continue
        for dst in sorted(graph[src]):
            b = module_of(dst, modules, units)
            if b is a:
                continue
            if b is None:
                found.append((witness[(src, dst)], f"{a.name} may not include the program's own files"))
            elif b.name not in reach[a.name]:
                found.append((witness[(src, dst)], f"{a.name} does not depend on {b.name}"))
    return found


def report_cycles(components, graph, witness, what, nouns):
    total, more = 0, False
    for component in components:
        cycles, truncated = cycles_in(component, graph, MAX_CYCLES_PER_GROUP)
        total += len(cycles)
        more = more or truncated
        print(f"{what} cycle among {len(component)} {nouns}: {', '.join(component)}")
        for cycle in cycles:
            print("  " + " -> ".join(cycle + [cycle[0]]))
            for a, b in zip(cycle, cycle[1:] + cycle[:1]):
                print(f"      {witness[(a, b)]}")
        if truncated:
            print(f"  ... more cycles among these {nouns} (first {MAX_CYCLES_PER_GROUP} shown)")
    return total, more


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--quiet", action="store_true", help="print only what is wrong")
    args = parser.parse_args()
    root = args.root.resolve()
    graph, witness, units = read_graph(root)
    modules = read_modules(root)
    failed = False

    components = strongly_connected(graph)
    if components:
        failed = True
        total, more = report_cycles(components, graph, witness, "include", "units")
        print(f"include cycles: {total}{'+' if more else ''} in {len(components)} group(s) of units; "
              "break each with a forward declaration, an interface header one side implements, "
              "or a split header")
    elif not args.quiet:
        print(f"include cycles: none ({len(graph)} units)")

    fgraph, fwitness = folder_graph(graph, witness, units, modules)
    folder_components = strongly_connected(fgraph)
    if folder_components:
        failed = True
        total, more = report_cycles(folder_components, fgraph, fwitness, "folder", "folders")
        print(f"folder cycles: {total}{'+' if more else ''} in {len(folder_components)} group(s) of "
              "folders; one side reaches the other through an interface in a folder both depend on")
    elif not args.quiet:
        print(f"folder cycles: none ({len(fgraph)} folders)")

    if modules:
        undeclared = undeclared_includes(graph, witness, units, modules)
        for line, why in undeclared:
            print(f"undeclared include: {line} ({why})")
        if undeclared:
            failed = True
            print(f"undeclared includes: {len(undeclared)}; declare the dependency in the folder's "
                  "engine_module / game_module line (in its order), or reach the other folder "
                  "through an interface below both")
        elif not args.quiet:
            print(f"undeclared includes: none ({len(modules)} modules)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
