"""The includes of the source tree held against its layers.

The layers are the ``tik_layer(<target> <folder> SOURCES ... LINKS ...)`` calls of the top-level
CMakeLists.txt: one folder of ``src/`` each, linking the layers below it. Two checks:

- no include cycle among the files of ``src/``: a file and its header are one unit (``drag.cpp``
  and ``drag.h`` are ``app/drag``), so two units whose files include each other are a cycle even
  when neither header includes the other;
- no include upward: a file of a layer's folder (in ``src/``, or a test or test support file in
  ``tests/<folder>/`` and ``tests/support/<folder>/``) includes only files of its own folder and
  of the layers its layer links, directly or through another.

Only quoted includes that name a file of ``src/`` count (``#include "app/drag.h"``, or a name
beside the including file); system headers, Qt and generated files (``*.moc``) are not looked at.
"""

import os
import re

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LAYER_CALL = re.compile(r"\btik_layer\s*\(([^)]*)\)", re.S)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def layers(cmake_text):
    """{folder: set of the folders it may include} from the tik_layer calls."""
    targets = {}  # target -> (folder, direct links)
    for call in LAYER_CALL.finditer(re.sub(r"#[^\n]*", "", cmake_text)):
        words = call.group(1).split()
        if len(words) < 2:
            continue
        target, folder = words[0], words[1]
        links = []
        if "LINKS" in words:
            links = [w for w in words[words.index("LINKS") + 1 :] if w.isidentifier()]
        targets[target] = (folder, links)

    def reach(target, seen):
        for link in targets[target][1]:
            if link in targets and link not in seen:
                seen.add(link)
                reach(link, seen)
        return seen

    return {
        folder: {targets[t][0] for t in reach(target, set())} | {folder}
        for target, (folder, _) in targets.items()
    }


def sources(root):
    """Every source file under root, as a path relative to root with '/' between its parts."""
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def includes(path, src_files, beside=""):
    """(line number, included file of src/) for each quoted include of `path` that names one.
    `beside` is the including file's folder relative to src/ ("" outside src/)."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            near = os.path.normpath(os.path.join(beside, name)).replace(os.sep, "/")
            if beside and near in src_files:
                found.append((number, near))
            elif name in src_files:
                found.append((number, name))
    return found


def unit(path):
    return os.path.splitext(path)[0]


def folder_of(path):
    return path.split("/")[0] if "/" in path else ""


def cycles(graph):
    """The cycles of a graph {unit: {unit: (file, line)}}: one cycle (a list of units, the first
    again at the end) per strongly connected part of more than one unit or a unit that includes
    itself."""
    index, low, stack, on_stack, parts = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        # Tarjan's algorithm without recursion.
        work = [(start, iter(sorted(graph.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, {})))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1 or node in graph.get(node, {}):
                    parts.append(set(part))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    found = []
    for part in parts:
        first = min(part)
        # The shortest way round from `first` back to itself, inside the part.
        paths = {first: [first]}
        queue = [first]
        ring = None
        while queue and ring is None:
            node = queue.pop(0)
            for nxt in sorted(graph.get(node, {})):
                if nxt not in part:
                    continue
                if nxt == first:
                    ring = paths[node] + [first]
                    break
                if nxt not in paths:
                    paths[nxt] = paths[node] + [nxt]
                    queue.append(nxt)
        found.append(ring)
    return sorted(found)


def check(root):
    """The problems of the tree at `root` (the repository), one line each; empty when none."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as text:
        allowed = layers(text.read())
    src = os.path.join(root, "src")
    src_files = set(sources(src))
    problems = []

    graph = {}
    for path in sorted(src_files):
        graph.setdefault(unit(path), {})
        for line, target in includes(os.path.join(src, path), src_files, os.path.dirname(path)):
            if unit(target) != unit(path):
                graph[unit(path)].setdefault(unit(target), (path, line))
            mine, theirs = folder_of(path), folder_of(target)
            if mine in allowed and theirs not in allowed[mine]:
                problems.append(
                    "src/%s:%d: includes %s, of %s/, which the layer of %s/ does not link"
                    % (path, line, target, theirs, mine))
    for ring in cycles(graph):
        steps = []
        for a, b in zip(ring, ring[1:]):
            path, line = graph[a][b]
            steps.append("src/%s:%d includes %s" % (path, line, b))
        problems.append("include cycle %s: %s" % (" -> ".join(ring), "; ".join(steps)))

    tests = os.path.join(root, "tests")
    for base in ("", "support/"):
        for folder in sorted(allowed):
            here = os.path.join(tests, base + folder)
            if not os.path.isdir(here):
                continue
            for name in sources(here):
                path = os.path.join(here, name)
                for line, target in includes(path, src_files):
                    if folder_of(target) not in allowed[folder]:
                        problems.append(
                            "tests/%s%s/%s:%d: includes %s, of %s/, above the tests of %s/"
                            % (base, folder, name, line, target, folder_of(target), folder))
    return problems
