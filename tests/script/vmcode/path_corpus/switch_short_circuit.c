/* Runs a switch where case 2 falls through into default, and conditions built from && and ||, all
   on globals. */
n = 0; i = 0; j = 3; d = 0.5;
export void sw() { for (i = 0; i < 12; i++) switch (i % 4) { case 0: n = n + 1; break; case 2: n = n - 3; default: n = n * 2; } }
export void and() { i = 0; while (i < 9 && j > -5) { i = i + 1; j = j - 1; } n = n + (i || j) + (j && d); }
export void or() { if (n < 0 || j == 0 || d) n = n + 7; n = n + (0 || j < 0); }
