/* Macros and conditionals select the assignments: a becomes 16 and b becomes 4. */
#define N 4
#define SQUARE(x) ((x) * (x))
#ifdef N
a = SQUARE(N);
#else
a = 0;
#endif
#if N > 2
b = N;
#endif
#undef N
