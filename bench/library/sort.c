/* The work of sort.kesl with the C library's qsort. */
#include <stdio.h>
#include <stdlib.h>

/* Orders by two comparisons rather than x - y, which could overflow because the generated values
   span the whole int range. For 3 and 5 it gives 0 - 1 = -1. */
static int compare_ints(const void* a, const void* b) {
  int x = *(const int*)a, y = *(const int*)b;
  return (x > y) - (x < y);
}

int main(void) {
  int n = 1000000;
  int* a = malloc(sizeof(int) * n);
  unsigned x = 12345;
  for (int i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    a[i] = (int)x;
  }
  qsort(a, n, sizeof(int), compare_ints);
  int sum = 0;
  for (int i = 0; i < n; i += 997) sum += a[i] / 1000;
  printf("%d %d %d\n", a[0], a[n - 1], sum);
  free(a);
  return 0;
}
