/* Exported functions hit runtime errors: index 5 in a two-element array, and division by zero. */
a = array<TINT>[2];
i = 5;
export void Out() { a[i] = 1; }
export void Zero() { z = 0; q = 4 / z; r = 4 % z; }
