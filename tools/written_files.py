"""Writes, or with --check compares, the files that a script in tools/ makes."""

import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def sync(wanted, present, tool, what):
    """wanted maps each path to its text; present lists the files the tool's folders hold now, and
    those it no longer makes are removed. Returns the exit code."""
    if "--check" in sys.argv[1:]:
        stale = [p for p, t in wanted.items() if not p.exists() or p.read_text() != t]
        extra = [p for p in present if p not in wanted]
        for p in stale:
            print(f"{p.relative_to(ROOT)}: differs from tools/{tool}", file=sys.stderr)
        for p in extra:
            print(f"{p.relative_to(ROOT)}: not made by tools/{tool}", file=sys.stderr)
        return 1 if stale or extra else 0
    for p in present:
        if p not in wanted:
            p.unlink()
    for p, t in wanted.items():
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(t)
    print(f"wrote {len(wanted)} {what}")
    return 0
