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
# With "info" or "prob" every field has that value weighting: weights from
# the model's statistics (p = s / (s + d) of each value, or of each bucket's
# mean scored against the whole field; info a = -ln p, g = -ln (1 - p);
# prob 1 / p, categorical N / n), then sim and dis weighted as the
# distributions weigh them against their weighted totals.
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

GLOBAL_COLOR = [5, 3, 2]
GLOBAL_KIDS = [4, 5, 3]
GLOBAL_AGE = ([1, 2, 3, 2, 2], [5.0, 30.0, 75.0, 70.0, 90.0])

def info(s, d):
    p = s / (s + d) if s + d != 0.0 else 0.0
    return (0.0 if p == 0.0 else -math.log(p)), (0.0 if p == 1.0 else -math.log(1.0 - p))

def age_sim(x, freq, w=None):
    """sum over the regular buckets with members of I_b f_b / w_b (times w[b])."""
    sim = 0.0
    for s_ in range(1, 4):
        if freq[s_] > 0:
            lo, hi = LIMITS[s_], LIMITS[s_ + 1]
            sim += integral(x, lo, hi, T) * (freq[s_] / (hi - lo)) * (1.0 if w is None else w[s_])
    return sim

def weights():
    """Per kind: (a, g) lists under info, w lists under prob."""
    n = float(sum(GLOBAL_COLOR))
    nk = float(sum(GLOBAL_KIDS))
    if MODE == "prob":
        wc = [n / c if c else n for c in GLOBAL_COLOR]
        wk = []
        for v in range(3):
            s_ = sum(m(v, j) * GLOBAL_KIDS[j] for j in range(3) if GLOBAL_KIDS[j])
            wk.append((s_ + (nk - s_)) / s_ if s_ != 0.0 else 0.0)
    else:
        wc = [info(c, n - c) for c in GLOBAL_COLOR]
        wk = []
        for v in range(3):
            s_ = sum(m(v, j) * GLOBAL_KIDS[j] for j in range(3) if GLOBAL_KIDS[j])
            wk.append(info(s_, nk - s_))
    freq, sums = GLOBAL_AGE
    wa = [0.0] * 5 if MODE == "prob" else [(0.0, 0.0)] * 5
    for b in range(1, 4):
        if freq[b] > 0:
            s_ = age_sim(sums[b] / freq[b], freq)
            d_ = float(sum(freq)) - s_
            if d_ < 0.0:
                s_, d_ = float(sum(freq)), 0.0
            wa[b] = ((s_ + d_) / s_ if s_ != 0.0 else 0.0) if MODE == "prob" else info(s_, d_)
    return wc, wk, wa

def score_weighted(color, kids, age):
    wc, wk, wa = weights()
    slots = []
    for cc, kc, freq in CLUSTERS:
        a = b = 0.0
        if color is not None:
            v = COLORS.index(color)
            if MODE == "prob":
                sim = cc[v] * wc[v]
                dis = sum(cc[j] * wc[j] for j in range(3)) - sim
            else:
                sim = cc[v] * wc[v][0]
                dis = sum(cc[j] * wc[j][1] for j in range(3)) - cc[v] * wc[v][1]
            a, b = a + W_COLOR * (sim - dis), b + W_COLOR * sim
        if kids is not None:
            v = KIDS.index(kids)
            if MODE == "prob":
                sim = sum(m(v, j) * kc[j] * wk[j] for j in range(3) if kc[j])
                dis = sum(kc[j] * wk[j] for j in range(3)) - sim
            else:
                sim = sum(m(v, j) * kc[j] * wk[j][0] for j in range(3) if kc[j])
                dis = sum(kc[j] * wk[j][1] for j in range(3)) - sum(m(v, j) * kc[j] * wk[j][1] for j in range(3) if kc[j])
            a, b = a + W_KIDS * (sim - dis), b + W_KIDS * sim
        if age is not None:
            x = min(max(age, 10.0), 40.0)
            if MODE == "prob":
                total = sum(freq[s_] * wa[s_] for s_ in range(1, 4))
                sim = age_sim(x, freq, wa)
                dis = total - sim
            else:
                total = sum(freq[s_] * wa[s_][1] for s_ in range(1, 4))
                sim = age_sim(x, freq, [w[0] for w in wa])
                dis = total - age_sim(x, freq, [w[1] for w in wa])
            if dis < 0.0:
                sim, dis = total, 0.0
            a, b = a + W_AGE * (sim - dis), b + W_AGE * sim
        slots.append((a, b, True))
    return slots

def score(color, kids, age):
    if MODE in ("info", "prob"):
        return score_weighted(color, kids, age)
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
