/* Changes integer, double, text and vector globals through plain and compound assignments, with
   conversions between the kinds and divisions by zero. */
n = 3; m = 7; d = 0.5; e = 2.25; s = "x"; v = Vec3d(1, 2, 3);
export void ints() { n = n + 4; m = n * m; n = m / 3; m = m % 5; n = 10 - n; m = n << 2; n = m >= 4; }
export void reals() { d = d + e; e = d * 2; d = 1 - e; e = n / 0.5; n = d + 1; m = e * 3; }
export void compound() { n += 2; d += n; n -= d; e -= 0.75; m += e; }
export void others() { s = s + 1; v = v + v; n = n + 1; d = d / 0.0; }
export void divide() { m = 0; n = n / m; }
