#!/usr/bin/env python3
"""Fails when a source of one module includes a header of a module above it.

Usage: check_layers.py SRC_DIR LAYER... (the modules, lowest first, as the build links them).
Every '#include "MODULE/..."' in SRC_DIR/MODULE/* must name MODULE itself or a layer below it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


def upward_includes(src, layers):
    rank = {layer: k for k, layer in enumerate(layers)}
    found = []
    for layer in layers:
        folder = os.path.join(src, layer)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target in rank and rank[target] > rank[layer]:
                    line = text.count("\n", 0, match.start()) + 1
                    found.append("%s/%s:%d includes %s, a layer above %s" % (layer, name, line, target, layer))
    return found


def main():
    src, layers = sys.argv[1], sys.argv[2:]
    missing = [layer for layer in layers if not os.path.isdir(os.path.join(src, layer))]
    unlisted = sorted(set(os.listdir(src)) - set(layers) - {"CMakeLists.txt"})
    if missing or unlisted:
        print("modules and layers differ: missing %s, not in a layer %s" % (missing, unlisted))
        return 1
    found = upward_includes(src, layers)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
