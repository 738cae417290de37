/*
 * Passes the work and a slot for its result to one pthread and waits for it, so callers see an
 * ordinary blocking call.
 */
#include "driver/large_stack.h"

#include <pthread.h>

namespace {

struct THREAD_WORK {
  const std::function<int()>* work;
  int result;
};

void* run_thread(void* argument) {
  auto* job = static_cast<THREAD_WORK*>(argument);
  job->result = (*job->work)();
  return nullptr;
}

}  // namespace

int run_with_large_stack(const std::function<int()>& work, unsigned long stack_bytes) {
  THREAD_WORK job{&work, 0};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return work();
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                 pthread_create(&thread, &attributes, run_thread, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return work();
  // The thread uses job, which lives in this frame, so the join must come before the return and
  // before result is read.
  pthread_join(thread, nullptr);
  return job.result;
}
