#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own or
beside it, or one of the headers beneath it that FORBIDDEN keeps from it.

Every library of the build sees the whole source tree, so the compiler alone
would let ui/ include shell/; this check is what holds the layers apart.  A
file belongs to the deepest folder of LAYERS that holds it; a test beside its
code belongs to the same layer and may use the shared test fixtures too.

    scripts/check_layers.py [SOURCE-ROOT]
"""

import pathlib
import re
import sys

# Layer -> the layers its files may include (each layer may include itself).
LAYERS = {
    "platform": [],
    "core": ["platform"],
    "ui": ["core", "platform"],
    "crunch/engine": ["core", "platform"],
    "crunch": ["crunch/engine", "ui", "core", "platform"],
    "print": ["ui", "core", "platform"],
    "virtual_printer": ["core", "platform"],
    "files": ["ui", "core", "platform"],
    "viewer": ["virtual_printer", "ui", "core", "platform"],
    "shell": ["crunch", "crunch/engine", "print", "virtual_printer", "files", "viewer", "ui", "core", "platform"],
    "tests/support": ["ui", "core", "platform"],
    "bench": ["shell", "crunch", "crunch/engine", "print", "virtual_printer", "files", "viewer", "ui", "core",
              "platform"],
}
TEST_SUPPORT = "tests/support"

# Layer -> headers of the layers beneath it that its files still may not
# include, each with the reason.
FORBIDDEN = {
    "crunch/engine": {
        "core/settings.h": "the crunch engine runs on a CrunchLayout and never sees the settings "
                           "(its counters are in core/crunch_stats.h; crunch/layout_settings.h makes "
                           "the layout from the settings)",
    },
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The deepest layer folder that holds path (a path relative to the root)."""
    best = None
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    problems = []
    checked = 0
    sources = set()
    for top in {layer.split("/")[0] for layer in LAYERS}:
        sources.update(p for p in (root / top).rglob("*") if p.suffix in (".cpp", ".h") and p.is_file())
    for source in sorted(sources):
        relative = source.relative_to(root).as_posix()
        own = layer_of(relative)
        if own is None:
            continue
        allowed = {own, *LAYERS[own]}
        if relative.endswith("_test.cpp"):
            allowed.add(TEST_SUPPORT)
        checked += 1
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            reason = FORBIDDEN.get(own, {}).get(header)
            if reason:
                problems.append(f"{relative}:{number}: includes {header}: {reason}")
                continue
            target = layer_of(header)
            if target is None or target in allowed:
                continue
            problems.append(f"{relative}:{number}: includes {header}: layer {own} may include "
                            f"only {', '.join(sorted(allowed))}")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    print(f"layers: {checked} files, every include within its layer or below and none forbidden")
    return 0


if __name__ == "__main__":
    sys.exit(main())
