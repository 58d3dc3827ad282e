# Imports Knotenwerk's .glb and .obj files into Blender and checks them against the i3D file
# of the same run. Run headless:
#   blender -b --factory-startup --python-exit-code 1 --python blender_check.py -- FOLDER NAME...
# For every NAME the folder holds NAME.i3d, NAME.glb, NAME.obj (+ NAME.mtl).
import math
import sys
import xml.etree.ElementTree as ET

import numpy

# Debian's numpy no longer has numpy.bool, which Blender 3.4's glTF importer still uses.
numpy.bool = bool

import bmesh
import bpy

TOL = 1e-4


def i3d_data(path):
    root = ET.parse(path).getroot()
    files = {f.get("fileId"): f.get("filename") for f in root.iter("File")}
    materials = {m.get("materialId"): files[m.find("Texture").get("fileId")] for m in root.iter("Material")}
    shape = root.find("Scene/Shape")
    textures = [materials[i.strip()] for i in shape.get("materialIds").split(",")]
    verts = []
    for v in root.iter("v"):
        p = [float(x) for x in v.get("p").split()]
        n = [float(x) for x in v.get("n").split()]
        t = [float(x) for x in v.get("t0").split()]
        verts.append((p, n, t))
    tris = [[int(x) for x in t.get("vi").split()] for t in root.iter("t")]
    subsets = [(int(s.get("firstIndex")) // 3, int(s.get("numIndices")) // 3) for s in root.iter("Subset")]
    ends = [([float(x) for x in g.get("translation").split()], [float(x) for x in g.get("rotation").split()])
            for g in shape.iter("TransformGroup")]
    return {"verts": verts, "tris": tris, "subsets": subsets, "textures": textures, "ends": ends}


def to_blender(p):
    # Y up in the file, Z up in Blender: (x, y, z) -> (x, -z, y), a turn about x, no mirror.
    return (p[0], -p[2], p[1])


class NearPoints:
    """The i3D points within TOL of a point; points at the same place share a place number."""

    def __init__(self, points):
        self.points = points
        self.cells = {}
        self.place = []
        by_text = {}
        for i, p in enumerate(points):
            self.cells.setdefault(self.cell(p), []).append(i)
            self.place.append(by_text.setdefault(tuple(p), i))

    @staticmethod
    def cell(p):
        return tuple(math.floor(c * 1000) for c in p)

    def find(self, p):
        cx, cy, cz = self.cell(p)
        found = []
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for dz in (-1, 0, 1):
                    for i in self.cells.get((cx + dx, cy + dy, cz + dz), ()):
                        if all(abs(p[a] - self.points[i][a]) <= TOL for a in range(3)):
                            found.append(i)
        return found


def material_name(texture):
    return "".join("_" if ord(c) <= 32 or c == "\x7f" else c for c in texture)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def import_file(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    if path.endswith(".glb"):
        bpy.ops.import_scene.gltf(filepath=path)
    else:
        bpy.ops.wm.obj_import(filepath=path)
    return bpy.context.scene.objects


def examine(path, ref):
    objects = import_file(path)
    meshes = [o for o in objects if o.type == "MESH"]
    check(len(meshes) == 1, f"{path}: {len(meshes)} meshes")
    obj = meshes[0]
    me = obj.data
    mw = obj.matrix_world
    check(len(me.polygons) == len(ref["tris"]), f"{path}: {len(me.polygons)} polygons, i3D {len(ref['tris'])}")
    check(all(len(p.vertices) == 3 for p in me.polygons), f"{path}: not all polygons are triangles")
    check(len(me.uv_layers) == 1, f"{path}: {len(me.uv_layers)} UV layers")
    names = [m.name for m in me.materials]
    wanted = [material_name(t) for t in ref["textures"]]
    check(sorted(names) == sorted(set(wanted)), f"{path}: materials {names}, wanted {wanted}")

    # The i3D points near a Blender point: its text has four decimals, Blender holds floats.
    near = NearPoints([to_blender(p) for p, n, t in ref["verts"]])
    # Which part of the crossing each i3D triangle belongs to, by the places of its corners.
    part_of = {}
    for k, (first, count) in enumerate(ref["subsets"]):
        for t in ref["tris"][first:first + count]:
            part_of[tuple(sorted(near.place[i] for i in t))] = k

    world = [mw @ v.co for v in me.vertices]
    uv = me.uv_layers[0].data
    per_material = {}
    for poly in me.polygons:
        corners = [near.find(world[i]) for i in poly.vertices]
        check(all(corners), f"{path}: polygon {poly.index} has a corner that is no i3D point")
        places = tuple(sorted(near.place[c[0]] for c in corners))
        k = part_of.get(places)
        check(k is not None, f"{path}: polygon {poly.index} is no triangle of the i3D file")
        mat = me.materials[poly.material_index].name
        check(mat == wanted[k], f"{path}: polygon {poly.index} has {mat}, its part {wanted[k]}")
        per_material[mat] = per_material.get(mat, 0) + 1
        # The texture the same way round: every corner's UV is the i3D t0 of that point.
        for li, c in zip(poly.loop_indices, corners):
            u, v = uv[li].uv
            t0s = [ref["verts"][i][2] for i in c]
            check(any(abs(u - t[0]) < TOL and abs(v - t[1]) < TOL for t in t0s),
                  f"{path}: UV {u:.5f} {v:.5f} at polygon {poly.index}, i3D {t0s}")
        # Not mirrored: the face turns the way the i3D normals at its corners point.
        n = mw.to_3x3() @ poly.normal
        avg = [sum(to_blender(ref["verts"][i][1])[a] for c in corners for i in c) for a in range(3)]
        check(sum(n[a] * avg[a] for a in range(3)) > 0, f"{path}: polygon {poly.index} faces against its normals")
    counts = {wanted[k]: count for k, (first, count) in enumerate(ref["subsets"])}
    check(per_material == counts, f"{path}: polygons per material {per_material}, i3D {counts}")

    lo = [min(w[c] for w in world) for c in range(3)]
    hi = [max(w[c] for w in world) for c in range(3)]
    ref_world = [to_blender(p) for p, n, t in ref["verts"]]
    ref_lo = [min(w[c] for w in ref_world) for c in range(3)]
    ref_hi = [max(w[c] for w in ref_world) for c in range(3)]
    for c in range(3):
        check(abs(lo[c] - ref_lo[c]) <= TOL and abs(hi[c] - ref_hi[c]) <= TOL,
              f"{path}: bounds {lo} {hi}, i3D {ref_lo} {ref_hi}")

    bm = bmesh.new()
    bm.from_mesh(me)
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=TOL)
    merged = len(bm.verts)
    bm.free()

    if path.endswith(".glb"):
        ends = sorted((o for o in objects if o.type == "EMPTY" and o.name.startswith("XEnd.")), key=lambda o: o.name)
        check(len(ends) == len(ref["ends"]), f"{path}: {len(ends)} branch ends, i3D {len(ref['ends'])}")
        for o, (t, r) in zip(ends, ref["ends"]):
            loc = o.matrix_world.to_translation()
            check(all(abs(loc[c] - to_blender(t)[c]) <= TOL for c in range(3)), f"{path}: {o.name} at {tuple(loc)}, i3D {t}")
            # The end's local +z (the i3D axis along the branch) points where ry turns it.
            axis = o.matrix_world.to_3x3() @ __import__("mathutils").Vector((0, -1, 0))
            ry = math.radians(r[1])
            want = to_blender((math.sin(ry), 0, math.cos(ry)))
            check(all(abs(axis[c] - want[c]) <= 1e-4 for c in range(3)), f"{path}: {o.name} turned to {tuple(axis)}, want {want}")
    return {"merged": merged, "polygons": len(me.polygons), "vertices": len(me.vertices), "materials": per_material}


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    folder, names = args[0], args[1:]
    for name in names:
        ref = i3d_data(f"{folder}/{name}.i3d")
        glb = examine(f"{folder}/{name}.glb", ref)
        obj = examine(f"{folder}/{name}.obj", ref)
        check(glb["merged"] == obj["merged"], f"{name}: merged vertices glb {glb['merged']}, obj {obj['merged']}")
        print(f"BLENDER-OK {name}: {glb['polygons']} triangles, merged vertices {glb['merged']} "
              f"(imported: glb {glb['vertices']}, obj {obj['vertices']}), materials {glb['materials']}")


main()
