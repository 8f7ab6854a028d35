/*
 * Prints the results of integer and floating-point operators one per line, from a text that is
 * valid both as C and as script. Intermediate values are printed where an operator also changes a
 * variable.
 */
#include "differential.h"

INT calls = 0;

/* Counts its calls to show which operands are evaluated: the four logical tests leave the counter
   at 0, 0, 1 and 2, and the comma expression raises it to 4. */
FUNC bump(PARAM v)
{
  calls += 1;
  return v;
}

/* Division truncates toward zero, so -7 / 2 prints -3 and -7 % 3 prints -1. */
MAIN
{
  INT a = 17;
  INT b = 5;
  INT n = -7;
  DOUBLE x = 2.5;
  DOUBLE y = -0.75;
  printi(a + b * 3 - 4);
  printi((a + b) * 3);
  printi(a / b);
  printi(a % b);
  printi(n / 2);
  printi(n % 3);
  printi(a - b - 3);
  printi(100 / 10 / 5);
  printi(1 << 10);
  printi(a >> 2);
  printi(-64 >> 3);
  printi((a & 12) | 3);
  printi((a ^ b) & 255);
  printi(~a);
  printi(!a);
  printi(!0);
  printi(-a);
  printi(a < b);
  printi(a >= 17);
  printi(a == 17 && b != 5);
  printi(a > b == 1);
  printd(x * 4 + 1);
  printd(x / 4);
  printd(y - x);
  printd(-x);
  printd(a / 2.0);
  printd(a + y);
  printi(x > y);
  printi(x * 2 == 5.0);
  INT t = a > 0 || bump(1);
  printi(t);
  printi(calls);
  t = a < 0 && bump(1);
  printi(t);
  printi(calls);
  t = a > 0 && bump(7);
  printi(t);
  printi(calls);
  t = a < 0 || bump(0);
  printi(t);
  printi(calls);
  printi(a > b ? a : b);
  printi(a < b ? a : b > 3 ? 30 : 40);
  printd(b > 2 ? x : y);
  t = (bump(1), bump(2), 9);
  printi(t);
  printi(calls);
  INT i = 5;
  INT j = i++ + 10;
  printi(i);
  printi(j);
  j = ++i * 2;
  printi(i);
  printi(j);
  j = i-- - 3;
  printi(i);
  printi(j);
  i += 7;
  printi(i);
  i -= 20;
  printi(i);
  x += 0.5;
  printd(x);
  INT k = 2147483647;
  printi(k - 2147483646);
  printi(65535 * 32767);
  END
}
