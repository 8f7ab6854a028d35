/* Mixes double and integer operands in arithmetic, comparisons, calls and conditions, and leaves
   the results in globals. */
d = 1.5; e = 0.0; n = 3; f = 0.25; b = 0;
auto scale(x, y) { z = x * y - 1.0; return z / 4 + y; }
export void mix() { e = d * 0.5 + n / 2 - f * (d - n); d = e = e * 2.0 + 1; }
export void cmp() { if (d > e) b = b + 1; if (n <= d * 2) b = b + 10; b = b + (d == e) + (f != 0.25); }
export void call() { e = scale(d, n) + scale(0.5, f); }
export void flag() { t = 0.0; if (t) b = b + 1000; t = -0.0; if (t) b = b + 100; }
