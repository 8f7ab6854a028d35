/*
 * Exercises switch, loops, nested conditions, break and continue, printing values that reveal
 * which path was taken.
 */
#include "differential.h"

FUNC classify(PARAM v)
{
  INT r = 0;
  switch (v)
  {
  case 0:
    r = 100;
    break;
  case 1:
  case 2:
    /* There is no break here: 1 and 2 run on into the next case and return 205, while 3 enters
       there and returns 5. */
    r = 200;
  case 3:
    r += 5;
    break;
  case 10:
    r = 1000;
    break;
  case -4:
    r = -4;
    break;
  default:
    r = -1;
  }
  return r;
}

MAIN
{
  INT i = 0;
  INT s = 0;
  for (i = 0; i < 10; i++)
  {
    if (i == 3)
      continue;
    if (i == 8)
      break;
    s += i;
  }
  printi(s);
  printi(i);
  i = 0;
  while (i < 100)
  {
    i += 7;
    if (i % 5 == 0)
      break;
  }
  printi(i);
  i = 10;
  do
  {
    i -= 3;
    /* Goes to the loop condition, not to the top of the body, so 7, 1 and -2 are printed and 4 is
       not. */
    if (i == 4)
      continue;
    printi(i);
  } while (i > 0);
  INT v = -5;
  for (v = -5; v <= 11; v++)
    printi(classify(v));
  INT x = 7;
  if (x > 5)
    if (x > 6)
      printi(1);
    else
      printi(2);
  else
    printi(3);
  if (x < 0)
    printi(4);
  else if (x < 7)
    printi(5);
  else if (x == 7)
    printi(6);
  else
    printi(7);
  INT n = 0;
  INT total = 0;
  for (n = 0; n < 4; n++)
  {
    INT m = 0;
    for (m = 0; m < 4; m++)
    {
      if (m > n)
        break;
      total += m * 10 + n;
    }
  }
  printi(total);
  i = 0;
  while (1)
  {
    i++;
    switch (i % 3)
    {
    case 0:
      total += 1;
      /* Leaves only the switch; the endless loop ends through the test below, at i = 9. */
      break;
    default:
      total += 2;
    }
    if (i > 8)
      break;
  }
  printi(total);
  END
}
