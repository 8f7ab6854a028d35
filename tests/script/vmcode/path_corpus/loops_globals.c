/* Runs loops whose counters are globals, so a counter keeps its last value after the function
   returns. */
i = 0; j = 0; n = 0; d = 1.5; k = 4;
export void fors() { for (i = 0; i < 8; i++) n = n + 2; }
export void whiles() { j = 0; while (j < 5) { d = d * 1.5; j = j + 1; } }
export void downs() { i = 10; while (i > 0) { n -= i; i -= 3; } }
export void nested() { for (i = 0; i < 3; i++) for (j = 0; j < k; j++) n += j; }
export void runaway() { for (i = 5; i >= 5; i++) n = n + 1; }
