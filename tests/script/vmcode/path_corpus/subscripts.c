/* Writes and reads elements of arrays with two and three dimensions and adds the results to r:
   fill adds 66, the sum of 0 to 11, and cube adds 5 + 10 = 15. */
r = 0; g = array<TINT>[3][4];
export void fill() { a = array<TINT>[3][4]; i = 0; j = 0; for (i = 0; i < 3; i++) for (j = 0; j < 4; j++) a[i][j] = i * 4 + j; s = 0; for (i = 0; i < 3; i++) for (j = 0; j < 4; j++) s = s + a[i][j]; r = r + s; }
export void cube() { c = array<TINT>[2][2][3]; i = 1; j = 1; k = 2; v = 5; c[i][j][k] = v; n = 0; n = n + c[i][j][k]; x = 0; x = c[i][j][k] * 2; r = r + n + x; }
export void outside() { a = array<TINT>[2][2]; i = 1; j = 2; s = 0; s = s + a[i][j]; r = r + s; }
export void reals() { d = array<TDOUBLE>[2][2]; i = 1; j = 0; e = 1.5; d[i][j] = e; q = 0.0; q = q + d[i][j]; r = r + q; }
