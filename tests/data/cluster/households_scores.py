#!/usr/bin/env python3
# Expected assignments of records scored against households.xml (the
# converter's document of samples/households.res), worked out from the
# document's own numbers: statistics, scales, field weights, the weighting
# type and table of COLOR, the outlier treatment of INCOME. Formulas as in
# twofields_scores.py and mixed_scores.py: ROOMS through its Gauss matrix,
# COLOR through its table with probability weights N / n_i of the model's
# counts, INCOME over its regular buckets with outliers as missing values.
import math
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from twofields_scores import field_table, integral, assign  # noqa: E402

doc = ET.parse(__file__.rsplit("/", 1)[0] + "/households.xml").getroot()
model = doc.find("ClusteringModel")

def ints(e):
    return [int(x) for x in e.text.split()]

def reals(e):
    return [float(x) for x in e.text.split()]

values = {f.get("name"): [v.get("value") for v in f.findall("Value")] for f in doc.find("DataDictionary")}
cf = {f.get("field"): f for f in model.findall("ClusteringField")}
stats = {u.get("field"): u for u in model.find("ModelStats")}
lo, hi = (float(model.find("MiningSchema/MiningField[@name='INCOME']").get(k)) for k in ("lowValue", "highValue"))
intervals = stats["INCOME"].findall("ContStats/Interval")
limits = [float(intervals[0].get("rightMargin"))] + [float(i.get("rightMargin")) for i in intervals[1:-1]]
rooms = [float(v) for v in values["ROOMS"]]
du_rooms = float(cf["ROOMS"].get("similarityScale"))
du_income = float(cf["INCOME"].get("similarityScale"))
w = {k: float(cf[k].get("fieldWeight")) for k in ("ROOMS", "COLOR", "INCOME")}
rows = [reals(a) for a in cf["COLOR"].findall("Comparisons/Matrix/Array")]
table = lambda i, j: rows[max(i, j)][min(i, j)]
global_color = ints(stats["COLOR"].find("DiscrStats/Array"))
n = float(sum(global_color))
prob = [n / c if c else n for c in global_color]
T = field_table(du_income)

clusters = []
for c in model.findall("Cluster"):
    p = {s.get("field"): s for s in c.find("Partition")}
    clusters.append((ints(p["ROOMS"].find("Array")), ints(p["COLOR"].find("Array")),
                     ints(p["INCOME"].find("Array"))))

def score(room, color, income):
    slots = []
    for rc, cc, ic in clusters:
        a = b = 0.0
        if room is not None:
            v = rooms.index(room)
            sim = sum(math.exp(-(((rooms[v] - rooms[j]) * 0.8325546112 / du_rooms) ** 2)) * rc[j]
                      for j in range(len(rc)) if rc[j])
            dis = float(sum(rc)) - sim
            a, b = a + w["ROOMS"] * (sim - dis), b + w["ROOMS"] * sim
        if color is not None:
            v = values["COLOR"].index(color)
            sim = sum(table(v, j) * cc[j] * prob[j] for j in range(len(cc)) if cc[j])
            dis = sum(cc[j] * prob[j] for j in range(len(cc))) - sim
            a, b = a + w["COLOR"] * (sim - dis), b + w["COLOR"] * sim
        if income is not None and lo <= income <= hi:
            sim = 0.0
            for s in range(1, len(limits)):
                if ic[s] > 0:
                    sim += integral(income, limits[s - 1], limits[s], T) * (ic[s] / (limits[s] - limits[s - 1]))
            dis = float(sum(ic)) - sim - (ic[0] + ic[-1])
            if dis < 0.0:
                sim, dis = float(sum(ic)), 0.0
            a, b = a + w["INCOME"] * (sim - dis), b + w["INCOME"] * sim
        slots.append((a, b, True))
    return slots

for rec in [(1.0, "red", 20.0), (4.0, "blue", 70.0), (2.0, "green", 55.0), (3.0, None, 120.0)]:
    r = assign(score(*rec))
    print(rec, "%d %.17g  %d %.17g  %.17g" % (r[0][0], r[0][1], r[1][0], r[1][1], r[2]))
