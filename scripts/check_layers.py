#!/usr/bin/env python3
"""Checks that every include in src/ follows the layer order written in the README (Layout).

A file in src/<folder>/ may include headers of its own folder and of the folders below it; an
include that runs up the order or across it (two folders of one level) fails the check, named by
file and line. A quoted include must start with a known folder.

Usage: check_layers.py [SRC_DIR]   (default: the src/ folder next to this script)
"""
import pathlib
import re
import sys

# Bottom to top; the folders of one entry share a level and may not include each other.
LAYERS = [
    ["common"],
    ["platform"],
    ["url", "net", "settings"],
    ["app"],
    ["library"],
    ["sync"],
    ["export"],
    ["archiving"],
    ["appearance"],
    ["web"],
    ["shell"],
]
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def check(src: pathlib.Path) -> list[str]:
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(src)
        if len(rel.parts) < 2:
            continue  # files at the top of src/ (none today) belong to no layer
        folder = rel.parts[0]
        if folder not in LEVEL:
            problems.append(f"{rel}: the folder {folder}/ has no place in the layer order")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")[0]
            if target == folder:
                continue
            if target not in LEVEL:
                problems.append(f"{rel}:{number}: includes \"{match.group(1)}\", outside every layer")
            elif LEVEL[target] > LEVEL[folder]:
                problems.append(f"{rel}:{number}: {folder}/ includes \"{match.group(1)}\" from the "
                                f"higher layer {target}/")
            elif LEVEL[target] == LEVEL[folder]:
                problems.append(f"{rel}:{number}: {folder}/ includes \"{match.group(1)}\" across "
                                f"its own layer ({target}/)")
    return problems


def main() -> int:
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "src"
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"layer check: {len(problems)} include(s) against the layer order")
        return 1
    print("layer check: every include follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
