/* The same sieve by hand, with a heap array. */
#include <stdio.h>
#include <stdlib.h>

/* Returns the number of primes below limit: with limit 10 it counts 2, 3, 5 and 7. */
static int sieve(int limit) {
  unsigned char* composite = calloc(limit, 1);
  int primes = 0;
  for (int i = 2; i < limit; i++) {
    if (!composite[i]) {
      primes++;
      /* Starts at twice i, leaving the prime itself unmarked. */
      for (int j = i + i; j < limit; j += i) composite[j] = 1;
    }
  }
  free(composite);
  return primes;
}

int main(void) {
  int total = 0;
  for (int round = 0; round < 10; round++) total += sieve(2000000);
  printf("%d\n", total);
  return 0;
}
