#!/usr/bin/env python3
"""The random samples that KROInSampleFilter_test expects, worked out with the
sample filter's generator on its own (seed 7):

  32-bit state = state * 1103515245 + 12345 (mod 2^32)
  value        = (state >> 16) mod 32768

Prints: percent 50 of 10 records and the count of 10,000; random-nth 3 of
10; random size 3 of 10 in slot order; how many of a reservoir of 40,000
out of 100,000 records come from the second half.
"""
import struct


class Generator:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def draw(self):
        self.state = (self.state * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.state >> 16) % 32768


def random_number(g, a, b):
    n = b - a + 1
    v = g.draw()
    if n > 32768:
        v = v * 32768 + g.draw()
        if n > 2 ** 30:
            v = v * 32768 + g.draw()
    return a + v % n


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def percent(records, p, seed=7):
    g = Generator(seed)
    return [i for i in range(1, records + 1)
            if single(single(float(g.draw())) * single(1 / 32768)) < p / 100.0]


def random_nth(records, n, seed=7):
    g, pick, out = Generator(seed), -1, []
    for p in range(1, records + 1):
        if p > pick:
            pick = p + random_number(g, 0, 2 * n - 2)
        if p == pick:
            out.append(p)
    return out


def reservoir(records, size, seed=7):
    g, slots = Generator(seed), [None] * size
    for p in range(1, records + 1):
        if p <= size:
            slots[p - 1] = p
            continue
        slot = random_number(g, 0, size - 1)
        if (g.draw() * 32768 + g.draw()) / 2 ** 30 < size / p:
            slots[slot] = p
    return slots


if __name__ == "__main__":
    print("percent 50:", percent(10, 50), len(percent(10000, 50)))
    print("random nth 3:", random_nth(10, 3))
    print("random size 3:", reservoir(10, 3))
    print("reservoir 40000 of 100000, second half:",
          sum(1 for r in reservoir(100000, 40000) if r > 50000))
