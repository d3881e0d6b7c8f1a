#!/usr/bin/env python3
"""Fits the two fixed polynomials of the chi-square distribution function and
prints reference values for its tests, all in 50-digit arithmetic.

  python3 scripts/fit_polynomials.py               C++ coefficient tables
  python3 scripts/fit_polynomials.py --references  reference values

The polynomials (libdatacore/results/KRODChiSquareResult.cpp):
  p(y), degree 21:  Gamma(3/2 + y/2)                  on -1 <= y <= 1
  q(t), degree 22:  erfc(x) exp(x^2), x = 7.5/(1 - t) - 3.75   on -1 <= t < 1
Each is the polynomial that interpolates the function at the Chebyshev nodes
of its interval, written in powers of its variable and rounded to doubles;
the coefficients are printed highest power first, in Horner order. The
script also measures the error of the rounded polynomials evaluated in
double arithmetic.

Needs Debian's python3-mpmath; the build does not.
"""
import sys

import mpmath as mp

mp.mp.dps = 50


def chebyshev_interpolant(f, a, b, degree):
    """Monomial coefficients (lowest power first) of the polynomial of the
    given degree that equals f at the Chebyshev nodes of [a, b]."""
    n = degree + 1
    nodes = [(a + b) / 2 + (b - a) / 2 * mp.cos(mp.pi * (k + mp.mpf(1) / 2) / n)
             for k in range(n)]
    vandermonde = mp.matrix([[t ** j for j in range(n)] for t in nodes])
    c = mp.lu_solve(vandermonde, mp.matrix([f(t) for t in nodes]))
    return [c[j] for j in range(n)]


def horner(coefficients, t):
    """Evaluates in double arithmetic, as the C++ code does."""
    r = 0.0
    for c in reversed(coefficients):
        r = r * t + c
    return r


def gamma_poly(y):
    return mp.gamma(mp.mpf(3) / 2 + y / 2)


def erfcx_poly(t):
    x = mp.mpf(15) / 2 / (1 - t) - mp.mpf(15) / 4
    return mp.erfc(x) * mp.exp(x * x)


def fitted():
    p = [float(c) for c in chebyshev_interpolant(gamma_poly, mp.mpf(-1), mp.mpf(1), 21)]
    q = [float(c) for c in chebyshev_interpolant(erfcx_poly, mp.mpf(-1), mp.mpf(1), 22)]
    return p, q


def max_relative_error(coefficients, f, points):
    worst = 0.0
    for t in points:
        exact = f(mp.mpf(t))
        worst = max(worst, float(abs((horner(coefficients, t) - exact) / exact)))
    return worst


def print_table(name, coefficients):
    print("const double %s[%d] = {" % (name, len(coefficients)))
    for c in reversed(coefficients):
        print("    %s," % repr(c))
    print("};")


def print_coefficients():
    p, q = fitted()
    gamma_points = [-1 + 2 * i / 4000 for i in range(4001)]
    # t of |x| = 0 .. 13, the range erff uses.
    erfc_points = [1 - 7.5 / (13.0 * i / 4000 + 3.75) for i in range(4000)]
    print("// Gamma(3/2 + y/2) on [-1, 1]; largest relative error %.2g"
          % max_relative_error(p, gamma_poly, gamma_points))
    print_table("kGammaPoly", p)
    print("// erfc(x) exp(x^2) over t; largest relative error %.2g"
          % max_relative_error(q, erfcx_poly, erfc_points))
    print_table("kErfcPoly", q)


def chi2_cdf(x, k):
    return mp.gammainc(mp.mpf(k) / 2, 0, mp.mpf(x) / 2, regularized=True)


def f_cdf(f, m, n):
    f = mp.mpf(f)
    return mp.betainc(mp.mpf(m) / 2, mp.mpf(n) / 2, 0, m * f / (m * f + n), regularized=True)


def chi_square(table):
    """Pearson's statistic without continuity correction, after dropping
    empty rows and columns, with its degrees of freedom and 1 - P(X <= x)."""
    rows = [r for r in table if sum(r) > 0]
    used = [j for j in range(len(rows[0])) if sum(r[j] for r in rows) > 0]
    rows = [[mp.mpf(r[j]) for j in used] for r in rows]
    total = sum(sum(r) for r in rows)
    stat = mp.mpf(0)
    for r in rows:
        for j in range(len(used)):
            e = sum(r) * sum(s[j] for s in rows) / total
            stat += (r[j] - e) ** 2 / e
    df = (len(used) - 1) * (len(rows) - 1)
    return stat, df, 1 - chi2_cdf(stat, df)


def print_references():
    print("// ln Gamma(x)")
    for x in ["1e-10", "0.001", "0.1", "0.5", "0.75", "1", "1.25", "1.5", "2", "2.5", "3.3",
              "4.75", "7", "9.5", "12.25", "14.9", "15"]:
        print("    {%s, %s}," % (x, mp.nstr(mp.loggamma(mp.mpf(x)), 17)))
    print("// erfc(x)")
    for x in ["-6.2", "-3", "-1.5", "-0.5", "-0.01", "0", "0.01", "0.3", "1", "2.5", "3.75",
              "5", "7.5", "9", "11", "12.9"]:
        print("    {%s, %s}," % (x, mp.nstr(mp.erfc(mp.mpf(x)), 17)))
    print("// P(X <= x), chi-square with k degrees of freedom")
    for x, k in [("3.841458820694124", 1), ("11.070497693516351", 5), ("2.0", 2), ("0.5", 1),
                 ("5", 3), ("9.5", 7), ("25", 9), ("18", 12), ("40", 30), ("1100", 1001),
                 ("0.5", 30)]:
        print("    {%s, %d, %s}," % (x, k, mp.nstr(chi2_cdf(x, k), 17)))
    print("// P(F <= f), F distribution with m and n degrees of freedom")
    for f, m, n in [("3.0", 4, 6), ("161.4476387", 1, 1), ("0.5", 3, 5), ("2.5", 7, 4),
                    ("1.7", 10, 10), ("4.2", 2, 9), ("1.2", 15, 30), ("1.0", 100, 2),
                    ("0.8", 5, 5), ("3.5", 1, 20)]:
        print("    {%s, %d, %d, %s}," % (f, m, n, mp.nstr(f_cdf(f, m, n), 17)))
    print("// chi-square tables: statistic, degrees of freedom, 1 - P(X <= statistic)")
    for table in [[[43, 7], [7, 43]],
                  [[10, 20, 30], [20, 15, 5], [5, 5, 10]],
                  [[3, 0, 7, 2], [4, 0, 1, 6]],
                  [[12, 8], [0, 0], [6, 14]],
                  [[1, 2, 30], [2, 1, 25]],
                  [[0, 1, 30], [1, 0, 25]]]:
        stat, df, p = chi_square(table)
        print("    %s: %s, %d, %s" % (table, mp.nstr(stat, 17), df, mp.nstr(p, 17)))


if __name__ == "__main__":
    if "--references" in sys.argv[1:]:
        print_references()
    else:
        print_coefficients()
