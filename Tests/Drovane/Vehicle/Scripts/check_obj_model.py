#!/usr/bin/env python3
"""Reads an exported OBJ model and its MTL library as an ordinary reader would and checks them.

Usage: check_obj_model.py MODEL.obj [--parts NAMES.txt] [--length M] [--width M] [--material NAME R G B D]...
Prints one line saying what is wrong and exits 1, or prints the model's bounds and exits 0.
"""
import argparse
import os
import sys

BOM = b"\xef\xbb\xbf"


def read_lines(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if not data.startswith(BOM):
        raise ValueError(f"{path}: no byte-order mark")
    data = data[len(BOM):]
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        raise ValueError(f"{path}: a line does not end with CR LF")
    return data.decode("utf-8").split("\r\n")


def read_mtl(path):
    materials = {}
    current = None
    for line in read_lines(path):
        words = line.split()
        if not words:
            continue
        if words[0] == "newmtl":
            current = line[len("newmtl "):]
            if current.lower() in (name.lower() for name in materials):
                raise ValueError(f"material {current} defined twice")
            materials[current] = {}
        elif words[0] in ("Kd", "d", "Ns") and current is not None:
            materials[current][words[0]] = [float(value) for value in words[1:]]
    return materials


def read_obj(path):
    positions, uvs, normals, faces, groups, used = [], [], [], [], [], set()
    library = None
    for line in read_lines(path):
        words = line.split()
        if not words or words[0] == "#":
            continue
        if words[0] == "mtllib":
            library = line[len("mtllib "):]
        elif words[0] == "v":
            positions.append(tuple(float(value) for value in words[1:4]))
        elif words[0] == "vt":
            uvs.append(tuple(float(value) for value in words[1:3]))
        elif words[0] == "vn":
            normals.append(tuple(float(value) for value in words[1:4]))
        elif words[0] == "f":
            faces.append([tuple(int(index) for index in corner.split("/")) for corner in words[1:]])
        elif words[0] == "o":
            groups.append(line[2:])
        elif words[0] == "usemtl":
            used.add(line[len("usemtl "):])
    return library, positions, uvs, normals, faces, groups, used


def check(arguments):
    library, positions, uvs, normals, faces, groups, used = read_obj(arguments.model)
    if library is None:
        raise ValueError("no mtllib line")
    materials = read_mtl(os.path.join(os.path.dirname(arguments.model), library))
    if not (len(positions) == len(uvs) == len(normals)) or not positions:
        raise ValueError(f"{len(positions)} v, {len(uvs)} vt, {len(normals)} vn lines")
    if not faces:
        raise ValueError("no faces")
    for face in faces:
        if len(face) != 3:
            raise ValueError(f"a face of {len(face)} corners")
        for corner in face:
            if len(corner) != 3 or len(set(corner)) != 1 or not 1 <= corner[0] <= len(positions):
                raise ValueError(f"face corner {corner} out of range of {len(positions)} vertices")
    missing = [name for name in used if name not in materials]
    if missing:
        raise ValueError(f"materials used but not defined: {missing}")
    if arguments.parts:
        with open(arguments.parts, encoding="utf-8") as handle:
            wanted = [line.strip() for line in handle if line.strip()]
        names = set(groups)
        absent = [name for name in wanted if f"{name}_0" not in names]
        if absent:
            raise ValueError(f"{len(absent)} parts have no group, the first {absent[:5]}")
    for name, red, green, blue, opacity in arguments.material:
        found = materials.get(name)
        if found is None:
            raise ValueError(f"material {name} missing")
        expected = [float(red), float(green), float(blue)]
        if found.get("Kd") != expected or found.get("d") != [float(opacity)]:
            raise ValueError(f"material {name}: Kd {found.get('Kd')} d {found.get('d')}")
    lows = [min(p[axis] for p in positions) for axis in range(3)]
    highs = [max(p[axis] for p in positions) for axis in range(3)]
    width, height, length = (highs[axis] - lows[axis] for axis in range(3))
    for label, measured, expected in (("length", length, arguments.length), ("width", width, arguments.width)):
        if expected is not None and abs(measured - expected) > arguments.tolerance:
            raise ValueError(f"{label} {measured:.3f} m, expected {expected} m")
    return f"{len(positions)} vertices, {len(faces)} faces, {len(groups)} groups, {len(materials)} materials; " \
           f"length {length:.3f} m, width {width:.3f} m, height {height:.3f} m"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("model")
    parser.add_argument("--parts")
    parser.add_argument("--length", type=float)
    parser.add_argument("--width", type=float)
    parser.add_argument("--tolerance", type=float, default=0.05)
    parser.add_argument("--material", nargs=5, action="append", default=[])
    arguments = parser.parse_args()
    try:
        print(check(arguments))
    except (OSError, ValueError) as error:
        print(f"{arguments.model}: {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
