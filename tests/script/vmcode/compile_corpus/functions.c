/* Recursion and nested calls: OnUpdate adds twice(fib(10)), which is 110, to total. */
auto fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
auto twice(x) { return x * 2; }
total = 0;
export void OnUpdate() { total = total + twice(fib(10)); }
export auto Sum(a, b) { return a + b; }
