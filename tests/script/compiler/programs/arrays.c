/*
 * Sorts, sums and changes arrays of one and two dimensions, both local and at file level, and
 * prints the results.
 */
#include "differential.h"

INT ARRAY(primes) = {2, 3, 5, 7, 11, 13};

/* Reads the shared array afresh, so the later write to its first element shows: 17 for four
   elements, then 59 for six. The count must not exceed 6. */
FUNC sumPrimes(PARAM count)
{
  INT s = 0;
  INT i = 0;
  for (i = 0; i < count; i++)
    s += primes[i];
  return s;
}

MAIN
{
  INT ARRAY(a) = {9, 4, 7, 1, 8, 2};
  INT i = 0;
  INT j = 0;
  for (i = 0; i < 6; i++)
    for (j = 0; j < 5 - i; j++)
      if (a[j] > a[j + 1])
      {
        /* The inner bound keeps j + 1 at 5 or below. */
        INT t = a[j];
        a[j] = a[j + 1];
        a[j + 1] = t;
      }
  for (i = 0; i < 6; i++)
    printi(a[i]);
  INT ARRAY2(m, 3) = {{1, 2, 3}, {4, 5, 6}};
  INT total = 0;
  for (i = 0; i < 2; i++)
    for (j = 0; j < 3; j++)
      total += m[i][j] * (i + 1);
  printi(total);
  m[1][2] = 60;
  printi(m[1][2] + m[0][0]);
  DOUBLE ARRAY(d) = {0.5, 1.25, 2.0};
  DOUBLE sum = 0.0;
  for (i = 0; i < 3; i++)
    sum += d[i];
  printd(sum);
  printi(sumPrimes(4));
  primes[0] = 20;
  printi(sumPrimes(6));
  INT ARRAY(z) = {5, 6};
  z[0] += 10;
  z[1]++;
  printi(z[0] * z[1]);
  END
}
