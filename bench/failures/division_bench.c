/*
 * division_bench.c - what the fatal-signal handlers cost a compiled program:
 * a loop of integer divisions timed with the runtime's handlers installed (as
 * every program runs) and with the default dispositions put back, side by
 * side in one run. The handlers add nothing to a division that does not
 * fault, so the ratio should stay at 1.
 *
 * Built like generated C (gcc -m32 -O2 -fwrapv) and linked with the runtime,
 * whose entry installs the handlers before calling main.
 *
 * Usage: division_bench   (DIVISION_BENCH_ROUNDS=n sets the number of rounds)
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <kesl_runtime.h>

struct __kesl_array_string {
  __kesl_int* ref;
  void* ptr;
};

void __kesl__string___destr_string(void* pair);
void* __kesl_ti_string[] = {"string", __kesl__string___destr_string};

enum { COUNT = 4096, PASSES = 64 };

static __kesl_int dividends[COUNT];
static __kesl_int divisors[COUNT];
static volatile __kesl_int sink;

/* The loop generated C makes of `total += a[i] / b[i] + a[i] % b[i]`. */
__attribute__((noinline)) static __kesl_int divide_all(void) {
  __kesl_int total = 0;
  for (int pass = 0; pass < PASSES; ++pass)
    for (int i = 0; i < COUNT; ++i)
      total += dividends[i] / divisors[i] + dividends[i] % divisors[i];
  return total;
}

static double seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static double timed(void) {
  double start = seconds();
  sink = divide_all();
  return seconds() - start;
}

static const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

static void set_dispositions(struct sigaction* actions, int install) {
  for (int k = 0; k < 4; ++k) {
    struct sigaction plain;
    memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigaction(fatal_signals[k], install ? &actions[k] : &plain, 0);
  }
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

__kesl_int __kesl__main___string_a(struct __kesl_array_string args) {
  int rounds = 101;
  const char* env = getenv("DIVISION_BENCH_ROUNDS");
  if (env != 0 && atoi(env) > 0) rounds = atoi(env);
  srand(1);
  for (int i = 0; i < COUNT; ++i) {
    dividends[i] = rand() - RAND_MAX / 2;
    divisors[i] = rand() % 1000 + 1;
  }
  struct sigaction installed[4];
  for (int k = 0; k < 4; ++k) sigaction(fatal_signals[k], 0, &installed[k]);

  double* ratios = malloc(sizeof(double) * (size_t)rounds);
  double with_total = 0, without_total = 0;
  for (int r = 0; r < rounds; ++r) {
    double with, without;
    /* Alternate which side runs first, so neither always has the warm start. */
    if (r % 2 == 0) {
      set_dispositions(installed, 1);
      with = timed();
      set_dispositions(installed, 0);
      without = timed();
    } else {
      set_dispositions(installed, 0);
      without = timed();
      set_dispositions(installed, 1);
      with = timed();
    }
    ratios[r] = with / without;
    with_total += with;
    without_total += without;
  }
  set_dispositions(installed, 1);
  qsort(ratios, (size_t)rounds, sizeof(double), by_value);
  double ops = (double)COUNT * PASSES * 2 * rounds;
  printf("divisions: %.2f ns with handlers, %.2f ns without (per division, mean)\n",
         with_total / ops * 1e9, without_total / ops * 1e9);
  printf("ratio with/without: median %.3f (10th-90th percentile %.3f-%.3f, %d rounds)\n",
         ratios[rounds / 2], ratios[rounds / 10], ratios[rounds - 1 - rounds / 10], rounds);
  free(ratios);
  __KESL_DEC_REF(args);
  return 0;
}
