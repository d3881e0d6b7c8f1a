#!/usr/bin/env python3
# Works out, apart from the code, what a statistics run over
# samples/statpass/records.txt must give: per numeric field the count, mean,
# sample variance, the quartiles by the quantile index rule (x = q/100 * n,
# k = x rounded with halves down, index max(min(k, n), 1) - 1 on the sorted
# values) and the three largest and smallest values; the frequencies of the
# categorical field. tests/statistic/KROBStatisticModelRun_test.cpp keeps
# the numbers it prints as constants.
import math
import sys

path = sys.argv[1] if len(sys.argv) > 1 else "samples/statpass/records.txt"
cols = {"AGE": (0, 3), "INCOME": (4, 12), "HOURS": (13, 18)}
values = {k: [] for k in cols}
regions = {}
with open(path) as f:
    for line in f:
        for k, (a, b) in cols.items():
            values[k].append(float(line[a:b]))
        r = line[19:25].strip()
        regions[r] = regions.get(r, 0) + 1


def index(n, q):
    x = q / 100.0 * n
    k = math.ceil(x - 0.5) if x >= 0 else math.floor(x + 0.5)
    return 0 if k < 1 else min(k, n) - 1


for k, v in values.items():
    n = len(v)
    mean = math.fsum(v) / n
    var = math.fsum((x - mean) ** 2 for x in v) / (n - 1)
    s = sorted(v)
    q = [s[index(n, p)] for p in (25, 50, 75)]
    print(f'{{"{k}", {n}, {mean!r}, {var!r}, {{{q[0]!r}, {q[1]!r}, {q[2]!r}}}, '
          f'{{{s[-1]!r}, {s[-2]!r}, {s[-3]!r}}}, {{{s[0]!r}, {s[1]!r}, {s[2]!r}}}}},')
for r in sorted(regions):
    print(f'{{"{r}", {regions[r]}}},')
