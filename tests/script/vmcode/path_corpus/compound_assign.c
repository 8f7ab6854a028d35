/* Applies compound assignments to integer, double, vector and array element globals, also as
   operands of larger expressions. */
n = 0; m = 100; d = 0.5; i = 0;
a = array<TINT>[4];
v = Vec3d(1, 2, 3);
export void add() { for (i = 0; i < 3; i++) n += 2; }
export void sub() { m -= n; a[i % 4] -= 1; }
export void mix() { d += 1; d -= n; n += d; v += Vec3d(1, 1, 1); }
export void used() { r = 0; r = (n += 2) - (m -= 1); a[0] += r; }
