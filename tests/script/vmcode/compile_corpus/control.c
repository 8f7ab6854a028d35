/* Runs loops and a switch: n goes to 20, 2 and 1, and r ends at -1. */
n = 0; i = 0; j = 0;
for (i = 0; i < 10; i++) { if (i % 2) continue; n = n + i; }
while (n > 3) { n = n - 3; if (n == 4) break; }
do { j++; } while (j < 5);
switch (j) { case 5: n = 1; break; case 6: n = 2; default: n = 3; }
r = n > 1 ? n : -n;
