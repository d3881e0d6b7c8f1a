#!/usr/bin/env python3
# Expected assignments of the records scored against mixed.xml (and, with
# the argument "table", against it with a table on kids; with "none",
# without the outliers attribute), from the scoring formulas: every field
# adds w sim to b and w (sim - dis) to a (t = 0.5); categorical sim = count
# of the value, dis = N - sim; discrete numeric sim = sum_j M(v, j) n_j,
# dis = N - sim, M(v, j) = exp(-((x_v - x_j) c / du)^2) with c = sqrt(ln 2)
# as 0.8325546112, or the table's cell; continuous as in twofields_scores.py
# over the regular buckets (extreme values clamped to [10, 40]), or over
# every slot with the outer widths from the minimum and maximum 5 and 50.
import math
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from twofields_scores import field_table, integral, assign  # noqa: E402

MODE = sys.argv[1] if len(sys.argv) > 1 else ""
COLORS = ["red", "green", "blue"]
KIDS = [0.0, 1.0, 2.5]
TABLE = {(1, 0): 0.9, (2, 0): 0.1, (2, 1): 0.4}
LIMITS = [5.0, 10.0, 20.0, 30.0, 40.0, 50.0]  # slot s from LIMITS[s] to LIMITS[s + 1]
CLUSTERS = [([3, 2, 0], [3, 2, 1], [1, 2, 3, 0, 0]), ([2, 1, 2], [1, 3, 2], [0, 0, 0, 2, 2])]
W_COLOR, W_KIDS, W_AGE = 1.5, 2.0, 0.75
T = field_table(7.0)

def m(v, j):
    if MODE == "table" and v != j:
        return TABLE[(max(v, j), min(v, j))]
    return math.exp(-(((KIDS[v] - KIDS[j]) * 0.8325546112 / 0.8) ** 2))

def score(color, kids, age):
    slots = []
    for cc, kc, freq in CLUSTERS:
        a = b = 0.0
        if color is not None:
            sim = float(cc[COLORS.index(color)])
            dis = float(sum(cc)) - sim
            a, b = a + W_COLOR * (sim - dis), b + W_COLOR * sim
        if kids is not None:
            v = KIDS.index(kids)
            sim = 0.0
            for j in range(3):
                if kc[j]:
                    sim += m(v, j) * kc[j]
            dis = float(sum(kc)) - sim
            a, b = a + W_KIDS * (sim - dis), b + W_KIDS * sim
        if age is not None:
            slots_scored = range(0, 5) if MODE == "none" else range(1, 4)
            x = age if MODE == "none" else min(max(age, 10.0), 40.0)
            sim = 0.0
            for s in slots_scored:
                if freq[s] > 0:
                    lo, hi = LIMITS[s], LIMITS[s + 1]
                    sim += integral(x, lo, hi, T) * (freq[s] / (hi - lo))
            dis = float(sum(freq)) - sim
            if dis < 0.0:
                sim, dis = float(sum(freq)), 0.0
            a, b = a + W_AGE * (sim - dis), b + W_AGE * sim
        slots.append((a, b, True))
    return slots

for rec in [("red", 0.0, 25.0), ("blue", 2.5, 55.0), ("green", 1.0, 3.0), (None, 2.5, 8.0)]:
    r = assign(score(*rec))
    print(rec, "%d %.17g  %d %.17g  %.17g" % (r[0][0], r[0][1], r[1][0], r[1][1], r[2]))
