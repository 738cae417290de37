/*
 * division_bench.c - what a compiled program's integer divisions cost:
 * a loop of divisions timed with the runtime's fatal-signal handlers
 * installed (as every program runs) and with the default dispositions put
 * back, and the same loop with the checks generated C writes for a divisor
 * that is not a constant (__KESL_DIV_INT, __KESL_REM_INT: a zero divisor,
 * the most negative int by -1), side by side in one run. The handlers add
 * nothing to a division that does not fault, so that ratio should stay at 1;
 * the checks' ratio is their price.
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

/* The same loop as generated C writes it for divisors read at run time. */
__attribute__((noinline)) static __kesl_int divide_all_checked(void) {
  __kesl_int total = 0;
  for (int pass = 0; pass < PASSES; ++pass)
    for (int i = 0; i < COUNT; ++i)
      total +=
          __KESL_DIV_INT(dividends[i], divisors[i]) + __KESL_REM_INT(dividends[i], divisors[i]);
  return total;
}

static double seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static double timed(__kesl_int (*divide)(void)) {
  double start = seconds();
  sink = divide();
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
  double* checked_ratios = malloc(sizeof(double) * (size_t)rounds);
  double with_total = 0, without_total = 0, checked_total = 0;
  for (int r = 0; r < rounds; ++r) {
    double with, without, checked;
    /* Alternate which side runs first, so neither always has the warm start. */
    if (r % 2 == 0) {
      set_dispositions(installed, 1);
      with = timed(divide_all);
      checked = timed(divide_all_checked);
      set_dispositions(installed, 0);
      without = timed(divide_all);
    } else {
      set_dispositions(installed, 0);
      without = timed(divide_all);
      set_dispositions(installed, 1);
      checked = timed(divide_all_checked);
      with = timed(divide_all);
    }
    ratios[r] = with / without;
    checked_ratios[r] = checked / with;
    with_total += with;
    without_total += without;
    checked_total += checked;
  }
  set_dispositions(installed, 1);
  if (sink != divide_all()) {
    printf("the checked loop computed another total\n");
    return 1;
  }
  qsort(ratios, (size_t)rounds, sizeof(double), by_value);
  qsort(checked_ratios, (size_t)rounds, sizeof(double), by_value);
  double ops = (double)COUNT * PASSES * 2 * rounds;
  printf("divisions: %.2f ns with handlers, %.2f ns without (per division, mean)\n",
         with_total / ops * 1e9, without_total / ops * 1e9);
  printf("ratio with/without: median %.3f (10th-90th percentile %.3f-%.3f, %d rounds)\n",
         ratios[rounds / 2], ratios[rounds / 10], ratios[rounds - 1 - rounds / 10], rounds);
  printf("checked divisions: %.2f ns (per division, mean)\n", checked_total / ops * 1e9);
  printf("ratio checked/plain: median %.3f (10th-90th percentile %.3f-%.3f, %d rounds)\n",
         checked_ratios[rounds / 2], checked_ratios[rounds / 10],
         checked_ratios[rounds - 1 - rounds / 10], rounds);
  free(ratios);
  free(checked_ratios);
  __KESL_DEC_REF(args);
  return 0;
}
