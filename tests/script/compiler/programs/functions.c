/*
 * Prints the results of recursive and looping functions, of globals that change between calls, of
 * enum constants and of a switch.
 */
#include "differential.h"

/* BLUE follows GREEN and is 6, so BLUE * LIMIT prints 72. */
enum Colour { RED, GREEN = 5, BLUE, };
const INT LIMIT = 12;
INT counter = 0;
DOUBLE scale = 1.5;

FUNC fib(PARAM n)
{
  if (n < 2)
    return n;
  return fib(n - 1) + fib(n - 2);
}

FUNC factorial(PARAM n)
{
  if (n <= 1)
    return 1;
  return n * factorial(n - 1);
}

FUNC gcd(PARAM a, PARAM b)
{
  while (b != 0)
  {
    INT t = a % b;
    a = b;
    b = t;
  }
  return a;
}

FUNC count(PARAM step)
{
  /* The global keeps the sum: count(3) gives 3, then count(4) gives 7. */
  counter += step;
  return counter;
}

DFUNC scaled(DPARAM v)
{
  return v * scale;
}

FUNC depth(PARAM n)
{
  if (n == 0)
    return 0;
  return 1 + depth(n - 1);
}

MAIN
{
  printi(fib(20));
  printi(factorial(10));
  printi(gcd(1071, 462));
  printi(count(3));
  printi(count(4));
  printi(counter);
  printd(scaled(2.0));
  scale = 0.5;
  printd(scaled(3.0));
  printi(RED);
  printi(GREEN);
  printi(BLUE);
  printi(BLUE * LIMIT);
  printi(depth(25));
  INT c = GREEN;
  switch (c)
  {
  case RED:
    printi(0);
    break;
  case GREEN:
    printi(1);
    break;
  default:
    printi(2);
  }
  END
}
