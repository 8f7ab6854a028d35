/* Runs loops over counters set inside each function and folds the outcome into the globals r and
   q; bodies breaks at i = 4, when n reaches 20. */
r = 0; q = 0.0;
auto step(k) { return k + 1; }
export void fors() { n = 0; i = 0; for (i = 0; i < 9; i++) n = n + 3; r = r + n; }
export void whiles() { n = 0; i = 0; while (i < 7) { n = n + i; i = i + 1; } r = r - n; }
export void bodies() { n = 0; i = 0; for (i = 0; i < 5; i++) { j = i * 2; n = n + j; if (n > 12) break; } r = r + n; }
export void reals() { d = 0.0; i = 0; for (i = 0; i < 6; i++) d = d + 0.25; q = q + d; }
export void calls() { s = 0; i = 0; for (i = 0; i < 4; i++) s = step(s); r = r + s; }
export void bound() { k = 5; n = 0; i = 0; for (i = 0; i <= k; i++) n += i; r = r + n; }
