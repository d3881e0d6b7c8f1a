#!/usr/bin/env python3
# Expected assignments of the records scored against twofields.xml, from the
# scoring formulas: categorical sim = count of the value, dis = N - sim;
# continuous sim = sum over regular buckets with members of I_b * f_b / w_b,
# dis = F - sim - outliers (F all members, outliers those of the outer
# slots), I_b read from the field's Gauss integral table; a = sum (sim - dis)
# (t = 0.5), b = sum sim, d = 2b - a, score b / d.
import math

def integrate_exacter(z):
    p = 1.0 + z * (0.049867347 + z * (0.0211410061 + z * (0.0032776263 + z * (0.0000380036 + z * (0.0000488906 + z * 0.000005383)))))
    for _ in range(4):
        p *= p
    return 1.0 - 0.5 / p

def field_table(du):
    base, z = [], 0.0
    for _ in range(701):
        base.append(integrate_exacter(z))
        z += 0.005
    m, k = 2.12893403886, 1.1774100225
    return [b * du * m for b in base] + [du * m, k / du]

def lookup(z, t):
    if math.isnan(z) or z < -3.5:
        return 0.0
    if z > 3.5:
        return t[701]
    idx = lambda a: min(int(a / 0.005 + 0.5), 700)
    return t[idx(z)] if z > 0.0 else t[701] - t[idx(-z)]

def integral(x, lo, hi, t):
    f = t[702]
    return lookup(f * (hi - x), t) - lookup(f * (lo - x), t)

COLORS = ["red", "green", "blue"]
LIMITS = [10.0, 20.0, 30.0, 40.0]
CLUSTERS = [([3, 2, 0], [1, 2, 3, 0, 0]), ([2, 1, 2], [0, 0, 0, 2, 2])]
T = field_table(7.0)

def score(color, age):
    slots = []
    for counts, freq in CLUSTERS:
        a = b = 0.0
        valid = False
        if color is not None:
            sim = float(counts[COLORS.index(color)])
            dis = float(sum(counts)) - sim
            a, b, valid = a + (sim - dis), b + sim, True
        if age is not None and LIMITS[0] <= age <= LIMITS[-1]:
            sim = 0.0
            for s in range(1, 4):
                if freq[s] > 0:
                    sim += integral(age, LIMITS[s - 1], LIMITS[s], T) * (freq[s] / (LIMITS[s] - LIMITS[s - 1]))
            dis = float(sum(freq)) - sim - (freq[0] + freq[4])
            if dis < 0.0:
                sim, dis = float(sum(freq)), 0.0
            a, b, valid = a + 2.0 * (sim - 0.5 * (sim + dis)), b + sim, True
        slots.append((a, b, valid))
    return slots

def assign(slots):
    best = second = None
    for k, (a, b, valid) in enumerate(slots):
        if not valid:
            return None
        if best is None:
            best = (a, b, k)
        elif a >= best[0]:
            second, best = best, (a, b, k)
        elif second is None or a > second[0]:
            second = (a, b, k)
    out = []
    for slot in (best, second):
        d = 2 * slot[1] - slot[0] if slot else 0.0
        out.append((slot[2], slot[1] / d, slot[0] / d) if slot and d > 0 else None)
    conf = ((out[0][2] - out[1][2]) + 1.0) * 0.5 if out[0] and out[1] else None
    return out[0], out[1], conf

# color, age -> (best id, score), (second id, score), confidence
for rec in [] if __name__ != "__main__" else [("red", 25.0), ("blue", 33.0), ("green", 12.5), ("red", 45.0), (None, None)]:
    r = assign(score(*rec))
    if r is None:
        print(rec, "not valid")
    else:
        print(rec, "%d %.17g  %d %.17g  %.17g" % (r[0][0], r[0][1], r[1][0], r[1][1], r[2]))
