#!/usr/bin/env python3
"""Fails when a source of one module includes a header of a module above it, or a header of a
platform folder (MODULE/desktop/, MODULE/web/, ...) from outside that folder.

Usage: check_layers.py SRC_DIR LAYER... (the modules, lowest first, as the build links them).
Every '#include "MODULE/..."' in SRC_DIR/MODULE/ (its subfolders included) must name MODULE
itself or a layer below it. A module's subfolders are its platforms' private parts: only the
sources of the same subfolder include their headers.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"(([a-z_]+)/[^"]*)"', re.MULTILINE)


def sources(folder):
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(root, name), os.path.dirname(folder))


def private_folder(src, included):
    """The platform folder ('MODULE/SUBFOLDER/') an included path lies in, or None."""
    parts = included.split("/")
    if len(parts) > 2 and os.path.isdir(os.path.join(src, parts[0], parts[1])):
        return parts[0] + "/" + parts[1] + "/"
    return None


def layer_faults(src, layers):
    rank = {layer: k for k, layer in enumerate(layers)}
    found = []
    for layer in layers:
        for relative in sources(os.path.join(src, layer)):
            path = relative.replace(os.sep, "/")
            with open(os.path.join(src, relative), encoding="utf-8") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                included, target = match.group(1), match.group(2)
                line = text.count("\n", 0, match.start()) + 1
                if target in rank and rank[target] > rank[layer]:
                    found.append("%s:%d includes %s, a layer above %s" % (path, line, target, layer))
                folder = private_folder(src, included)
                if folder and not path.startswith(folder):
                    found.append("%s:%d includes %s, private to %s" % (path, line, included, folder))
    return found


def main():
    src, layers = sys.argv[1], sys.argv[2:]
    missing = [layer for layer in layers if not os.path.isdir(os.path.join(src, layer))]
    unlisted = sorted(set(os.listdir(src)) - set(layers) - {"CMakeLists.txt"})
    if missing or unlisted:
        print("modules and layers differ: missing %s, not in a layer %s" % (missing, unlisted))
        return 1
    found = layer_faults(src, layers)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
