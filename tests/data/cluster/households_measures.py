#!/usr/bin/env python3
"""Completion measures of samples/households.res, worked out from the
formulas of the clustering model on the sample's numbers alone (no code of
the system is used). The values it prints are the expected ones of
tests/cluster/segconv_test.cpp (SampleMeasures).

The sample: three clusters (0: 6 members, 1: empty, 2: 4 members) over
ROOMS (discrete numeric 1..4, distance unit 1, field weight 2), COLOR
(categorical red/green/blue, probability weighting, field weight 0.5) and
INCOME (continuous, buckets [0, 50) and [50, 100), distance unit 20, field
weight 1.5, outliers as missing values: buckets 1 and 2 compared).
"""
import math

# ---- Gauss similarity and the integral table of a continuous field -------
C = 0.8325546112
K = 1.1774100225
M = 2.12893403886


def similarity(x, y, du):
    e = -(((x - y) * C / du) ** 2)
    return 0.0 if e < -307.0 else math.exp(e)


def normal_exacter(z):
    p = 1 + z * (0.049867347 + z * (0.0211410061 + z * (0.0032776263 + z * (
        0.0000380036 + z * (0.0000488906 + z * 0.000005383)))))
    for _ in range(4):
        p = p * p
    return 1.0 - 0.5 / p


def field_table(du):
    base, z = [], 0.0
    for _ in range(701):
        base.append(normal_exacter(z))
        z += 0.005
    return [b * du * M for b in base] + [du * M, K / du]


def gauss_integral(z, t):
    if z < -3.5:
        return 0.0
    if z > 3.5:
        return t[701]
    if z > 0.0:
        return t[min(int(z / 0.005 + 0.5), 700)]
    return t[701] - t[min(int(-z / 0.005 + 0.5), 700)]


def sim_int_fast(x, low, high, t):
    f = t[702]
    return gauss_integral(f * (high - x), t) - gauss_integral(f * (low - x), t)


# ---- The sample ------------------------------------------------------------
ROOMS = [1.0, 2.0, 3.0, 4.0]
ROOMS_UNIT = 1.0
COLOR_ALL = [4, 3, 3]
N_ALL = sum(COLOR_ALL)
COLOR_W = [N_ALL / n if n else N_ALL for n in COLOR_ALL]  # probability weights
INCOME_TABLE = field_table(20.0)
WIDTH = 50.0
LIMITS = {1: (0.0, 50.0), 2: (50.0, 100.0)}
WEIGHTS = {"cat": 0.5, "disc": 2.0, "cont": 1.5}
T = 0.5  # similarity threshold

# Per cluster: COLOR counts, ROOMS counts, INCOME buckets 0..3 as
# (frequency, sum of values).
CLUSTERS = [
    {"cat": [4, 2, 0], "disc": [3, 3, 0, 0], "cont": [(0, 0.0), (5, 125.0), (1, 60.0), (0, 0.0)]},
    {"cat": [0, 0, 0], "disc": [0, 0, 0, 0], "cont": [(0, 0.0), (0, 0.0), (0, 0.0), (0, 0.0)]},
    {"cat": [0, 1, 3], "disc": [0, 0, 2, 2], "cont": [(0, 0.0), (1, 30.0), (3, 240.0), (0, 0.0)]},
]


def cat_score(seg, v):
    """sim and dis of value v against a segment's COLOR counts (probability
    weights)."""
    n = seg["cat"]
    prob_total = sum(c * w for c, w in zip(n, COLOR_W))
    sim = n[v] * COLOR_W[v]
    return sim, prob_total - sim


def disc_score(seg, v):
    n = seg["disc"]
    sim = 0.0
    for j, c in enumerate(n):
        if c:
            mij = 1.0 if j == v else similarity(ROOMS[max(v, j)], ROOMS[min(v, j)], ROOMS_UNIT)
            sim += mij * c
    return sim, sum(n) - sim


def cont_score(seg, x):
    sim = 0.0
    for b in (1, 2):
        f = seg["cont"][b][0]
        if f > 0:
            low, high = LIMITS[b]
            sim += sim_int_fast(x, low, high, INCOME_TABLE) * (f / WIDTH)
    total = sum(f for f, _ in seg["cont"])
    outliers = seg["cont"][0][0] + seg["cont"][3][0]
    dis = total - sim - outliers
    if dis < 0.0:
        return total, 0.0
    return sim, dis


def members(seg):
    """(kind, value, count) of every counted value of a segment: the value
    indexes of the discrete fields, the bucket means of the continuous one."""
    out = []
    for v, c in enumerate(seg["cat"]):
        out.append(("cat", v, c))
    for v, c in enumerate(seg["disc"]):
        out.append(("disc", v, c))
    for b in (1, 2):
        f, s = seg["cont"][b]
        if f > 0:
            out.append(("cont", s / f, f))
    return out


SCORE = {"cat": cat_score, "disc": disc_score, "cont": cont_score}


def condorcet(seg):
    per_field, sim_sum, tot_sum = {}, 0.0, 0.0
    for kind in ("cat", "disc", "cont"):
        fs = ft = 0.0
        for k, v, c in members(seg):
            if k != kind or c == 0:
                continue
            s, d = SCORE[kind](seg, v)
            fs += c * s
            ft += c * (s + d)
        fs *= WEIGHTS[kind]
        ft *= WEIGHTS[kind]
        per_field[kind] = fs / ft if ft > 0.0 else 1.0
        sim_sum += fs
        tot_sum += ft
    return per_field, sim_sum, tot_sum


def segment_similarity(first, second):
    sim = acc = 0.0
    for kind in ("cat", "disc", "cont"):
        fs = fd = 0.0
        for k, v, c in members(first):
            if k != kind or c <= 0:
                continue
            s, d = SCORE[kind](second, v)
            fs += s * c
            fd += d * c
        w = WEIGHTS[kind]
        sim += w * fs
        acc += w * (fs - T * (fs + fd))
    dis = sim - 2.0 * acc
    return 0.0 if sim + dis == 0.0 else sim / (sim + dis)


if __name__ == "__main__":
    num = den = 0.0
    for i, seg in enumerate(CLUSTERS):
        fields, s, t = condorcet(seg)
        num += s
        den += t
        value = s / t if t != 0.0 else 0.0
        print("cluster %d: Condorcet %.17g; COLOR %.17g ROOMS %.17g INCOME %.17g"
              % (i, value, fields["cat"], fields["disc"], fields["cont"]))
    print("model Condorcet %.17g" % (num / den))
    for i in range(3):
        for j in range(i + 1):
            print("similarity (%d, %d) %.17g"
                  % (i, j, segment_similarity(CLUSTERS[i], CLUSTERS[j])))
