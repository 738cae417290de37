/* The same arithmetic and calls by hand. */
#include <stdio.h>

static int mix(int a, int b) { return (a * 31 + b) % 1000003; }

static int fib(int n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}

int main(void) {
  int h = 7;
  for (int i = 0; i < 50000000; i++) h = mix(h, i);
  printf("%d\n", h);
  printf("%d\n", fib(32));
  return 0;
}
