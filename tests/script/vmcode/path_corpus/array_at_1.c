/* Exported functions change and compare int and double globals and an int array. They are coupled
   through r: the cmp functions and sum1 add to it, the put functions copy it into a global and
   set1 adds it to the elements, so the order of calls affects the results. */
v0 = 1;
v1 = array<TINT>[4];
v2 = 4;
v3 = 1.75;
v4 = 6;
r = 0; i = 0;
export void add0() { v0 = v0 + 1; }
export void cmp0() { if (v0 < 5) r = r + 1; }
export void inc0() { for (i = 0; i < 3; i++) v0 = v0 + 2; }
export void put0() { v0 = r; }
export void set1() { for (i = 0; i < 4; i++) v1[i] = v1[i] + i + r; }
export void sum1() { s = 0; i = 0; for (i = 0; i < 4; i++) s = s + v1[i]; r = r + s; }
export void add2() { v2 = v2 + 1; }
export void cmp2() { if (v2 < 5) r = r + 1; }
export void inc2() { for (i = 0; i < 3; i++) v2 = v2 + 2; }
export void put2() { v2 = r; }
export void add3() { v3 = v3 + 1; }
export void cmp3() { if (v3 < 5) r = r + 1; }
export void inc3() { for (i = 0; i < 3; i++) v3 = v3 + 2; }
export void put3() { v3 = r; }
export void add4() { v4 = v4 + 1; }
export void cmp4() { if (v4 < 5) r = r + 1; }
export void inc4() { for (i = 0; i < 3; i++) v4 = v4 + 2; }
export void put4() { v4 = r; }
