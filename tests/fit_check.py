"""An independent computation of geoshift's fit of control points, with numpy.

For each case named on the command line it reads CASE.txt (the control points) and what
geoshift wrote (CASE.out: its --json line or nothing, CASE.err, CASE.status) and prints one
line: "CASE ok" when geoshift's numbers agree with numpy's least squares, or "CASE ..." with
what differs. A case whose name starts with "degenerate_" must be refused: numpy judges the
points itself (their rank, or the mirror its best fit needs) and geoshift must have exited
with status 1 and one line on standard error.

The least squares here share nothing with geoshift's: the similarity is numpy.linalg.lstsq
on the linear form x' - X = a u - b v, y' - Y = b u + a v; the full form is a dense scan of
the angle with each scale's one-number lstsq, then Gauss-Newton steps on (angle, scale X,
scale Y) solved by lstsq, to the last bits. The angle is compared in geoshift's degrees:
those whose radians, with its constant 3.141592654 for pi, are the fitted angle.
"""
import json
import math
import sys

import numpy as np

PI_10 = 3.141592654  # the conversion's degree-to-radian constant, not pi
RELATIVE = 1e-9


def read_points(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].replace(",", " ").split()
            if not line:
                continue
            try:
                rows.append([float(v) for v in line])
            except ValueError:
                if rows:
                    raise
    return np.array(rows, dtype=np.float64)


def similarity(old, new):
    u = old - old.mean(axis=0)
    p = new - new.mean(axis=0)
    n = len(old)
    a = np.zeros((2 * n, 2))
    a[0::2, 0], a[0::2, 1] = u[:, 0], -u[:, 1]
    a[1::2, 0], a[1::2, 1] = u[:, 1], u[:, 0]
    b = np.empty(2 * n)
    b[0::2], b[1::2] = p[:, 0], p[:, 1]
    (ca, sa), *_ = np.linalg.lstsq(a, b, rcond=None)
    s = math.hypot(ca, sa)
    return math.atan2(sa, ca), s, s


def scales_at(theta, u, p):
    c, s = np.cos(theta), np.sin(theta)
    r = u[:, 0] * c - u[:, 1] * s
    w = u[:, 0] * s + u[:, 1] * c
    sx = np.linalg.lstsq(r[:, None], p[:, 0], rcond=None)[0][0]
    sy = np.linalg.lstsq(w[:, None], p[:, 1], rcond=None)[0][0]
    squares = np.sum((p[:, 0] - sx * r) ** 2) + np.sum((p[:, 1] - sy * w) ** 2)
    return sx, sy, squares


def full(old, new):
    u = old - old.mean(axis=0)
    p = new - new.mean(axis=0)
    # The scan: at each angle each scale's one-number least squares, sum(p r) / sum(r^2).
    thetas = np.linspace(0, 2 * math.pi, 7200, endpoint=False)
    c, s = np.cos(thetas)[:, None], np.sin(thetas)[:, None]
    r = u[:, 0] * c - u[:, 1] * s
    w = u[:, 0] * s + u[:, 1] * c
    sx = (r @ p[:, 0]) / np.sum(r * r, axis=1)
    sy = (w @ p[:, 1]) / np.sum(w * w, axis=1)
    scanned = np.sum((p[:, 0] - sx[:, None] * r) ** 2, axis=1) + np.sum(
        (p[:, 1] - sy[:, None] * w) ** 2, axis=1)
    theta = thetas[int(np.argmin(scanned))]
    sx, sy, _ = scales_at(theta, u, p)
    for _ in range(100):
        c, s = math.cos(theta), math.sin(theta)
        r = u[:, 0] * c - u[:, 1] * s
        w = u[:, 0] * s + u[:, 1] * c
        residual = np.concatenate([p[:, 0] - sx * r, p[:, 1] - sy * w])
        jacobian = np.zeros((2 * len(u), 3))
        jacobian[: len(u), 0] = sx * (-u[:, 0] * s - u[:, 1] * c)
        jacobian[: len(u), 1] = r
        jacobian[len(u):, 0] = sy * (u[:, 0] * c - u[:, 1] * s)
        jacobian[len(u):, 2] = w
        step = np.linalg.lstsq(jacobian, residual, rcond=None)[0]
        theta, sx, sy = theta + step[0], sx + step[1], sy + step[2]
        if abs(step[0]) < 1e-17 and abs(step[1]) < 1e-17 * abs(sx) and abs(step[2]) < 1e-17 * abs(sy):
            break
    if sx < 0 and sy < 0:
        theta, sx, sy = theta + math.pi, -sx, -sy
    return theta, sx, sy


def degrees(theta):
    theta = math.remainder(theta, 2 * math.pi)
    return theta * 180 / PI_10


def close(mine, theirs, floor):
    return abs(mine - theirs) <= RELATIVE * max(abs(theirs), floor)


def check(case):
    points = read_points(case + ".txt")
    status = int(open(case + ".status").read())
    out = open(case + ".out").read()
    err = open(case + ".err").read()
    old, new = points[:, 0:2], points[:, 2:4]
    model = "similarity" if "similarity" in case else "full"
    if case.startswith("degenerate_"):
        u = old - old.mean(axis=0)
        rank = np.linalg.matrix_rank(u, tol=1e-12 * max(1.0, np.abs(old).max()))
        needed = 1 if model == "similarity" else 2
        determined = rank >= needed and len(old) >= needed + 1
        if determined:
            # A mirror, or a scale of 0 (targets all the same place), is no fit either.
            _, sx, sy = (similarity if model == "similarity" else full)(old, new)
            determined = min(sx, sy) > 1e-12 * max(abs(sx), abs(sy))
        if determined:
            return case + " numpy finds a fit"
        if status != 1 or out or err.count("\n") != 1 or not err.startswith("geoshift: --fit: "):
            return case + " not refused: status %d, %r, %r" % (status, out, err)
        return case + " ok"
    if status != 0 or err:
        return case + " failed: status %d, %r" % (status, err)
    o = json.loads(out)
    theta, sx, sy = (similarity if model == "similarity" else full)(old, new)
    spread = float(np.abs(old - old.mean(axis=0)).max())
    target_spread = float(np.abs(new - new.mean(axis=0)).max())
    t = o["transformation"]
    expected = [
        ("old X", t["from"][0], old[:, 0].mean(), spread),
        ("old Y", t["from"][1], old[:, 1].mean(), spread),
        ("new X", t["to"][0], new[:, 0].mean(), target_spread),
        ("new Y", t["to"][1], new[:, 1].mean(), target_spread),
        ("angle", t["angle"], degrees(theta), 1.0),
        ("scale X", t["scale"][0], sx, 1.0),
        ("scale Y", t["scale"][1], sy, 1.0),
    ]
    wrong = ["%s %r numpy %r" % (name, mine, theirs)
             for name, mine, theirs, floor in expected if not close(mine, theirs, floor)]
    # The residuals of the numbers geoshift typed, as numpy computes them. Each is a
    # difference of coordinates, good to a few units of their last place: that is the floor.
    x0, y0 = t["from"]
    x1, y1 = t["to"]
    r = PI_10 * t["angle"] / 180
    c, s = math.cos(r), math.sin(r)
    fitted_x = x1 + t["scale"][0] * ((old[:, 0] - x0) * c - (old[:, 1] - y0) * s)
    fitted_y = y1 + t["scale"][1] * ((old[:, 0] - x0) * s + (old[:, 1] - y0) * c)
    dx, dy = new[:, 0] - fitted_x, new[:, 1] - fitted_y
    distance = np.hypot(dx, dy)
    floor = 8 * np.spacing(np.abs(new).max()) / RELATIVE
    if len(o["residuals"]) != len(points):
        wrong.append("%d residuals" % len(o["residuals"]))
    for i, item in enumerate(o["residuals"]):
        for name, mine, theirs in (("dx", item["residual"][0], dx[i]), ("dy", item["residual"][1], dy[i]),
                                   ("distance", item["distance"], distance[i])):
            if not close(mine, theirs, floor):
                wrong.append("point %d %s %r numpy %r" % (i, name, mine, theirs))
    rms = math.sqrt(np.mean(distance ** 2))
    if not close(o["rms"], rms, floor):
        wrong.append("rms %r numpy %r" % (o["rms"], rms))
    if not close(o["largest"]["distance"], distance.max(), floor):
        wrong.append("largest %r numpy %r" % (o["largest"]["distance"], distance.max()))
    if o["count"] != len(points) or o["model"] != model:
        wrong.append("count or model")
    return case + (" ok" if not wrong else " " + "; ".join(wrong))


for name in sys.argv[1:]:
    print(check(name))
