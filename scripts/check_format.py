#!/usr/bin/env python3
"""Fails when a C++ source file is not in the house format of .clang-format.

The format is what one version of clang-format makes of the code, so the
version is pinned: scripts/deps.sh installs Debian's clang-format-14 and this
check runs that binary, never whatever clang-format is first on the path.

    scripts/check_format.py [SOURCE-ROOT] [CLANG-FORMAT]
"""

import pathlib
import shutil
import subprocess
import sys

FOLDERS = ["platform", "core", "ui", "crunch", "print", "virtual_printer", "files", "shell", "tests", "bench"]
PINNED = "clang-format-14"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    tool = sys.argv[2] if len(sys.argv) > 2 else shutil.which(PINNED)
    if not tool:
        print(f"{PINNED} is missing: install the Debian package {PINNED} (scripts/test does)")
        return 1
    sources = sorted(p for folder in FOLDERS for p in (root / folder).rglob("*")
                     if p.suffix in (".cpp", ".h") and p.is_file())
    result = subprocess.run([tool, "--dry-run", "-Werror", "--style=file", *map(str, sources)],
                            cwd=root, capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stderr, end="")
        unformatted = sorted({line.split(":")[0] for line in result.stderr.splitlines()
                              if ": error:" in line})
        print(f"{len(unformatted)} file(s) not in the house format; run {PINNED} -i on them:")
        for name in unformatted:
            print(f"  {pathlib.Path(name).relative_to(root) if name.startswith(str(root)) else name}")
        return 1
    print(f"format: {len(sources)} files as {PINNED} writes them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
