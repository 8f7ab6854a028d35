/* Each update adds 79 to total: 60 from the 4 by 5 grid of products, 10 from the countdown and 9
   from the remainders; ratio then follows total. */
total = 0;
ratio = 0.5;
auto add(a, b) { return a + b; }
export void OnUpdate()
{
  i = 0;
  j = 0;
  n = 0;
  grid = array<TINT>[4][5];
  for (i = 0; i < 4; i++)
    for (j = 0; j < 5; j++)
      grid[i][j] = i * j;
  for (i = 0; i < 4; i++)
    for (j = 0; j < 5; j++)
      n += grid[i][j];
  while (i > 0) { n = n + i; i = i - 1; }
  for (i = 0; i < 10; i++)
    n = add(n, i % 3);
  total = total + n;
  ratio = ratio * 1.5 + total / 7;
  if (ratio > 1000) ratio = ratio / 1000;
}
