/* Top-level code fills a 4 by 3 grid, whose last column sums to 12. */
grid = array<TINT>[4][3];
row = array<TDOUBLE>[5];
i = 0; j = 0; s = 0;
for (i = 0; i < 4; i++) for (j = 0; j < 3; j++) grid[i][j] = i * j;
for (i = 0; i < 4; i++) s = s + grid[i][2];
row[4] = 1.5; row[0] = row[4] * 2;
export void Fill() { for (i = 0; i < 5; i++) row[i] = i + 0.5; }
