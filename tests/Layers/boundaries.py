#!/usr/bin/env python3
"""Which libraries the views may reach. The views draw what the controllers tell them and call
their operations; planning, the phone and the backups are the controllers' own. Every header a
view includes, and every header those include in turn, is followed: none may be one of the
planner's, the device library's or the safety library's. A path that crosses is printed."""

import re
import sys
from pathlib import Path

root = Path(sys.argv[1])
search = [root / "App", root / "GridmoorKit"]
kept = ("Planner/", "DeviceKit/", "Safety/")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def resolve(name):
    for base in search:
        if (base / name).is_file():
            return base / name
    return None


def includes(path):
    return include.findall(path.read_text(encoding="utf-8"))


crossings = []
for view in sorted((root / "App" / "Views").rglob("*")):
    if view.suffix not in (".hpp", ".cpp"):
        continue
    # Breadth first, so that the path printed is a shortest one.
    seen, queue = {}, [(view, [])]
    while queue:
        path, trail = queue.pop(0)
        for name in includes(path):
            if name in seen:
                continue
            seen[name] = True
            chain = trail + [name]
            if name.startswith(kept):
                crossings.append(f"{view.relative_to(root)}: " + " -> ".join(chain))
                continue
            found = resolve(name)
            if found:
                queue.append((found, chain))

print("\n".join(crossings))
sys.exit(1 if crossings else 0)
