#!/usr/bin/env python3
"""Writes the outer row's building template and its floors under assets/templates/city/outer.

The outer row stands beyond the player's reach (the player is held to |x| <= 15, the row's faces
are at |x| >= 36) and the thrown robot flies down the runway, past the street's end, so none of
its floors ever breaks. Its floors are the street's floors with their pieces left out: the same
intact mesh, collider, body, Destruction, name, layer and tag, so the row looks and plays as it
did. The building is the street's building with each floor field pointing at those copies, the
lists as long and in the same order, so every random draw of a lot is the same draw and a seed
builds the same city. Only what cannot be seen while a floor is intact is left out: a piece may
hold mesh renderers (hidden by Destruction until the break), and colliders only on an object with
its own body (switched off with the body frozen); anything else under a floor is refused.

    tools/make_outer_buildings.py            # rewrite the files
    tools/make_outer_buildings.py --check    # exit 1 if a file differs from what the sources give
"""

import json
import sys

from written_files import ROOT, sync

ASSETS = ROOT / "assets"
SOURCE = "templates/city/Building"
OUT = "templates/city/outer"
FLOOR_FIELDS = ("floorTemplates", "topFloorTemplates", "crossBalconyFloor", "sideBalconyFloor")
PIECE_COMPONENTS = {"MeshRenderer", "BoxCollider", "Rigidbody"}


class SourceError(Exception):
    pass


def load(path):
    file = ASSETS / f"{path}.json"
    if not file.exists():
        raise SourceError(f"{file.relative_to(ROOT)}: no such template")
    try:
        return json.loads(file.read_text())
    except json.JSONDecodeError as e:
        raise SourceError(f"{file.relative_to(ROOT)}: not JSON: {e}") from e


def types(node):
    return [c.get("type") for c in node.get("components", [])]


def check_hidden(node, where):
    """Refuses anything under an intact floor that a player or the physics could meet."""
    if "instance" in node:
        raise SourceError(f"{where}: a nested template under a floor cannot be checked as hidden")
    kinds = types(node)
    extra = sorted(set(kinds) - PIECE_COMPONENTS)
    if extra:
        raise SourceError(f"{where}: {', '.join(extra)} under a floor may show while it is intact")
    if "BoxCollider" in kinds and "Rigidbody" not in kinds:
        raise SourceError(f"{where}: a collider without its own body stays on while the floor is intact")
    for i, child in enumerate(node.get("children", [])):
        check_hidden(child, f"{where}/{child.get('name', i)}")


def solid_floor(path):
    floor = load(path)
    where = f"{path}.json"
    kinds = types(floor)
    if "Destruction" not in kinds:
        raise SourceError(f"{where}: not a floor (no Destruction on its root)")
    # Destruction leaves renderer 0 shown; without a mesh of its own on the root that is a piece's.
    if "MeshRenderer" not in kinds:
        raise SourceError(f"{where}: the root has no MeshRenderer, so a piece is what shows while intact")
    for i, child in enumerate(floor.get("children", [])):
        check_hidden(child, f"{where}: {child.get('name', i)}")
    floor.pop("children", None)
    return floor


def outer_path(path):
    return f"{OUT}/{path.rsplit('/', 1)[1]}"


def wanted():
    building = load(SOURCE)
    script = next((c for c in building.get("components", []) if c.get("type") == "BuildingScript"), None)
    if script is None:
        raise SourceError(f"{SOURCE}.json: no BuildingScript on its root")
    fields = script.setdefault("fields", {})
    files, floors = {}, []
    for field in FLOOR_FIELDS:
        value = fields.get(field)
        if isinstance(value, str):
            floors.append(value)
            fields[field] = outer_path(value)
        elif isinstance(value, list) and value and all(isinstance(v, str) for v in value):
            floors += value
            fields[field] = [outer_path(v) for v in value]
        else:
            raise SourceError(f"{SOURCE}.json: BuildingScript.{field} is not a template or a list of them")
    for path in dict.fromkeys(floors):
        if outer_path(path) in files:
            raise SourceError(f"{SOURCE}.json: two floor templates named {path.rsplit('/', 1)[1]}")
        files[outer_path(path)] = solid_floor(path)
    files[outer_path(SOURCE)] = building
    return {ASSETS / f"{p}.json": json.dumps(node, indent=1) + "\n" for p, node in files.items()}


def main():
    try:
        files = wanted()
    except SourceError as e:
        print(f"make_outer_buildings: {e}", file=sys.stderr)
        return 2
    present = sorted((ASSETS / OUT).glob("*.json"))
    return sync(files, present, "make_outer_buildings.py", "outer-row templates")


if __name__ == "__main__":
    sys.exit(main())
