#!/usr/bin/env python3
"""Writes the level templates under assets/Resources/Levels and assets/Resources/Bonus.

Each level is one street: two building generators (the city), a lane of traffic each way, the
street furniture a small runner eats to grow (people, trees, hydrants), the end trigger, the
punch position and the robot. The table LEVELS below is the whole design, one row per level in
play order; the props are drawn from a random stream seeded per level, so running the script
again writes the same files. The game reads only the written files.

    tools/make_levels.py            # rewrite the files
    tools/make_levels.py --check    # exit 1 if a file differs from what the table gives
"""

import json
import random
import sys

from written_files import ROOT, sync

LEVELS_DIR = ROOT / "assets" / "Resources" / "Levels"
BONUS_DIR = ROOT / "assets" / "Resources" / "Bonus"
SCENE = ROOT / "assets" / "scene.json"

# One row per level, in play order.
#   length     street length before the end trigger (m)
#   floors     lowest and highest building (floors of 4 m)
#   parks      share of lots that are parks or plazas
#   gaps       smallest and largest gap between vehicles in a lane (m)
#   speed      vehicle speed (m/s)
#   trucks     share of trucks in the traffic
#   people     pedestrians per 10 m of pavement (both sides)
#   trees      trees per 10 m (both sides), hydrants are half as many
#   crowds     groups of people standing in the road per 100 m
#   threshold  the size the player must have at the robot
#   markers    end markers the thrown robot can light
LEVELS = [
    dict(name="Street01", length=150, floors=(3, 6), parks=0.15, gaps=(26, 40), speed=4, trucks=0.0,
         people=2.4, trees=1.0, crowds=3, threshold=3.2, markers=2),
    dict(name="Street02", length=170, floors=(4, 7), parks=0.15, gaps=(22, 34), speed=4, trucks=0.05,
         people=2.4, trees=1.0, crowds=3, threshold=3.4, markers=2),
    dict(name="Street03", length=190, floors=(4, 8), parks=0.25, gaps=(20, 30), speed=5, trucks=0.05,
         people=2.4, trees=1.4, crowds=3, threshold=3.6, markers=2),
    dict(name="Street04", length=210, floors=(5, 9), parks=0.05, gaps=(18, 28), speed=5, trucks=0.1,
         people=2.6, trees=0.8, crowds=4, threshold=3.8, markers=3),
    dict(name="Street05", length=230, floors=(5, 10), parks=0.2, gaps=(16, 26), speed=6, trucks=0.1,
         people=2.6, trees=1.2, crowds=4, threshold=3.9, markers=3),
    dict(name="Street06", length=250, floors=(6, 11), parks=0.1, gaps=(15, 24), speed=6, trucks=0.1,
         people=2.8, trees=1.0, crowds=4, threshold=3.9, markers=3),
    dict(name="Street07", length=270, floors=(6, 12), parks=0.3, gaps=(14, 22), speed=7, trucks=0.12,
         people=2.8, trees=1.6, crowds=5, threshold=4.0, markers=3),
    dict(name="Street08", length=290, floors=(7, 13), parks=0.1, gaps=(13, 21), speed=7, trucks=0.12,
         people=3.0, trees=1.0, crowds=5, threshold=4.0, markers=4),
    dict(name="Street09", length=310, floors=(8, 14), parks=0.2, gaps=(12, 20), speed=8, trucks=0.15,
         people=3.0, trees=1.2, crowds=5, threshold=4.2, markers=4),
    dict(name="Street10", length=330, floors=(8, 15), parks=0.1, gaps=(11, 19), speed=8, trucks=0.15,
         people=3.2, trees=1.0, crowds=6, threshold=4.4, markers=4),
    dict(name="Street11", length=350, floors=(9, 16), parks=0.25, gaps=(10, 18), speed=9, trucks=0.2,
         people=3.2, trees=1.4, crowds=6, threshold=4.6, markers=4),
    dict(name="Street12", length=380, floors=(10, 18), parks=0.1, gaps=(10, 16), speed=9, trucks=0.2,
         people=3.4, trees=1.0, crowds=6, threshold=4.8, markers=4),
]

# Bonus streets: no traffic, short, packed with people and trees.
BONUS = [
    dict(name="Bonus01", length=140, floors=(3, 5), parks=0.4, gaps=None, speed=0, trucks=0.0,
         people=5.0, trees=2.0, crowds=6, threshold=3.5, markers=2),
    dict(name="Bonus02", length=180, floors=(4, 7), parks=0.5, gaps=None, speed=0, trucks=0.0,
         people=5.0, trees=2.5, crowds=8, threshold=4.5, markers=3),
]

STREET_HALF_WIDTH = 12.0  # building walls face the street at x = +-12
PAVEMENT = (6.0, 9.0)     # where people walk, |x|: short of the walls, or a runner picking them up would climb
KERB = 6.6                # trees and hydrants, |x|: clear of a truck in its lane (5.8)


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def box(size, material="Road"):
    return [{"type": "BoxCollider", "fields": {"size": size}},
            {"type": "MeshRenderer", "fields": {"shape": "Box", "size": size, "materials": [material]}}]


def trigger(size):
    return {"type": "BoxCollider", "fields": {"isTrigger": True, "size": size}}


def r1(v):
    return round(v, 2)


def props(plan, rng):
    """The street furniture: people on both pavements, trees and hydrants on the kerbs, and
    groups of people standing in the road."""
    length = plan["length"]
    nodes = [{"name": "StreetLamps", "position": [STREET_HALF_WIDTH - 1.0, 0, length / 2]}]
    count = 0

    def add(template, x, z, yaw=0):
        nonlocal count
        count += 1
        node = {"instance": template, "name": f"{template.rsplit('/', 1)[1]}{count}", "position": [r1(x), 0, r1(z)]}
        if yaw:
            node["rotation"] = [0, yaw, 0]
        nodes.append(node)

    start, end = 12.0, length - 8.0
    span = end - start
    for _ in range(round(plan["people"] * span / 10)):
        side = rng.choice((-1, 1))
        add("templates/destructibles/Human", side * rng.uniform(*PAVEMENT), rng.uniform(start, end), rng.choice((0, 90, 180, 270)))
    trees = round(plan["trees"] * span / 10)
    for i in range(trees):
        side = -1 if i % 2 else 1
        z = start + (i + rng.uniform(0.2, 0.8)) * span / trees
        add("templates/destructibles/Tree", side * (KERB + rng.uniform(0, 0.6)), z)
    for i in range(trees // 2):
        side = 1 if i % 2 else -1
        add("templates/destructibles/Hydrant", side * (KERB + 0.3), rng.uniform(start, end))
    # Crowds wait between the lanes, clear of the vehicles (whose inner sides reach |x| 2.25) and
    # just off the middle of the road, so a runner who never steers passes them by.
    for _ in range(round(plan["crowds"] * span / 100)):
        z = rng.uniform(start + 10, end)
        side = rng.choice((-1, 1))
        for k in range(rng.randint(3, 6)):
            add("templates/destructibles/Human", side * rng.uniform(1.45, 1.9), z + rng.uniform(-2.0, 2.0), rng.choice((0, 180)))
    return nodes


def traffic(plan, rng):
    if not plan["gaps"]:
        return None
    length = plan["length"]
    cars = 10
    trucks = round(cars * plan["trucks"] / max(1e-6, 1 - plan["trucks"]))
    vehicles = ["templates/vehicles/Car"] * cars + ["templates/vehicles/Truck"] * trucks
    return {"name": "Traffic", "position": [0, 0, 0], "components": [{"type": "VehicleGenerator", "fields": {
        "vehicles": vehicles, "isHuman": False, "laneWidth": 8, "maxCarDistance": plan["gaps"][1],
        "minCarDistance": plan["gaps"][0], "groundLevel": 0, "roadStartZ": 6, "roadEndZ": length - 18,
        "vehicleSpeed": plan["speed"], "vehicleXOffset": 0.5}}]}


def road_loop(length):
    def end(name, z, dest, dz):
        return {"name": name, "position": [0, 4, z], "components": [
            trigger([20, 8, 2]),
            {"type": "RoadTeleporter", "fields": {"destination": ref(f"RoadLoop/{dest}"), "teleportOffset": [0, 0, dz]}}]}
    return {"name": "RoadLoop", "components": [{"type": "RoadScript", "fields": {
        "transformA": ref("RoadLoop/NearEnd"), "transformB": ref("RoadLoop/FarEnd")}}],
        "children": [end("NearEnd", 4, "FarEnd", -3), end("FarEnd", length - 10, "NearEnd", 3)]}


# The end buildings: two rows down the runway after the punch position, their inner faces close
# enough to the middle that the thrown robot, arms out, tears through both rows instead of stopping
# dead against one building's debris.
END_ROW_WIDTH = 32.0     # rows at x = +-16, faces 6 m from the middle
END_START = 25.0         # from the punch position to the rows' start: their first faces stand
                         # 15-20 m ahead, out of reach of a giant player at the punch position
END_LENGTH = 70.0        # the robot slows down within this
RUNWAY_WIDTH = 60.0


def end_city(plan):
    lo, hi = plan["floors"]
    return {"name": "EndCity", "position": [0, 0, plan["length"] + 20 + END_START], "components": [
        {"type": "BuildingGenerator", "fields": {
            "_buildingTemplate": "templates/city/Building", "_endBuildingTemplate": "templates/city/EndBuilding",
            "_parkTemplates": ["templates/city/Park"], "buildingParent": ref("EndCity/Lots"), "isEndBuilding": True,
            "maxDistance": END_LENGTH, "buildingDistance": 2.5, "buildingDimension": 20,
            "minBuildingFloor": lo, "maxBuildingFloor": hi, "maxACRate": 0.3, "rowCount": 2,
            "streetWidth": END_ROW_WIDTH, "buildingZUnit": 5, "minBuildingZ": 2, "maxBuildingZ": 3,
            "parkRatio": 0}}],
        "children": [{"name": "Lots"}]}


def level(plan, index):
    rng = random.Random(1000 + index)
    length = plan["length"]
    lo, hi = plan["floors"]
    markers = [{"name": f"Marker{i + 1}", "position": [0, 0, 20 * i], "children": [{"name": "Light", "position": [0, 4, 0]}]}
               for i in range(plan["markers"])]
    tr = traffic(plan, rng)
    gen = {"minBuildingFloor": lo, "maxBuildingFloor": hi, "maxDistance": length, "parkRatio": plan["parks"]}
    fields = {
        "robotTemplate": "templates/finale/Robot",
        "robotOffsetToPunchPos": [0, 0, 3],
        "buildingGenerators": [ref("City/Sides", "BuildingGenerator"), ref("City/Outer", "BuildingGenerator"),
                               ref("EndCity", "BuildingGenerator")],
        "vehicleGenerator": ref("Traffic") if tr else None,
        "_start": ref("Start"), "_end": ref("End"), "_punchPosition": ref("PunchPosition"),
        "tresholdPlayerSize": plan["threshold"],
        "sizeChanges": [{"transformsAffected": [ref("Props/StreetLamps")], "startToFeverSizes": [1, 1.2],
                         "feverToEndSizes": [1.2, 3]}],
        "startToFeverSizeCurve": {"linear": [0, 0, 1, 1]},
        "feverToEndSizeCurve": {"linear": [0, 0, 1, 1]},
        "endTransforms": [ref(f"EndMarkers/{m['name']}") for m in markers],
    }
    children = [
        {"name": "Street", "layer": "Ground", "position": [0, -0.5, (length + 10) / 2],
         "components": box([24, 1, length + 50])},
        {"name": "Props", "children": props(plan, rng)},
        {"instance": "templates/city/Street", "name": "City", "position": [0, 0, 0], "overrides": {
            "Sides": {"components": {"BuildingGenerator": gen}},
            "Outer": {"components": {"BuildingGenerator": dict(gen, parkRatio=min(0.5, plan["parks"] + 0.1))}}}},
        {"instance": "templates/Player", "name": "Player", "position": [0, 0, 0]},
        {"name": "Start", "position": [0, 0, 0]},
        {"name": "End", "position": [0, 0, length + 10]},
        {"name": "PunchPosition", "position": [0, 0, length + 20]},
        # Tall and as wide as the street's band, so a runner in the air or on a wall meets it too.
        {"name": "TriggerLose", "position": [0, 60, length + 5], "components": [
            trigger([40, 140, 2]),
            {"type": "TriggerLose", "fields": {"characterLayerMask": ["Player"], "isActivated": False}}]},
        {"name": "EndMarkers", "position": [0, 0, length + 40], "children": [
            {"name": "Runway", "layer": "Ground", "position": [0, -0.5, 250], "components": box([RUNWAY_WIDTH, 1, 560])}] + markers},
        end_city(plan),
    ]
    if tr:
        children += [tr, road_loop(length)]
    return {"name": plan["name"], "components": [{"type": "LevelScript", "fields": fields}], "children": children}


def text(node):
    return json.dumps(node, indent=1) + "\n"


def main():
    wanted = {LEVELS_DIR / f"{s['name']}.json": text(level(s, i)) for i, s in enumerate(LEVELS)}
    wanted.update({BONUS_DIR / f"{s['name']}.json": text(level(s, 100 + i)) for i, s in enumerate(BONUS)})
    present = list(LEVELS_DIR.glob("*.json")) + list(BONUS_DIR.glob("*.json"))
    return sync(wanted, present, "make_levels.py", "level templates")


if __name__ == "__main__":
    sys.exit(main())
