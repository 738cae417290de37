/* Events by hand: each delivery passes the event by value to the handler
 * through the automaton's function pointer, as a C program would. */
#include <stdio.h>

typedef struct sample {
  int value;
  int weight;
} sample;

typedef struct meter meter;
struct meter {
  int total;
  int count;
  void (*step)(meter* self, sample event);
};

__attribute__((noinline)) static void meter_step(meter* self, sample event) {
  self->total = self->total + event.value * event.weight;
  self->count++;
}

int main(void) {
  meter m = {0, 0, meter_step};
  meter* volatile target = &m; /* the automaton is reached through a reference */
  for (int i = 0; i < 20000000; i++) target->step(target, (sample){i % 1000, i % 7 + 1});
  printf("%d\n", m.total + m.count);
  return 0;
}
