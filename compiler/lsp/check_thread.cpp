/*
 * Runs jobs on one big-stack thread through a one-slot handover: run() stores a pointer and sleeps
 * until serve() has executed the job and cleared the slot. One mutex guards job_ and stopping_.
 */
#include "lsp/check_thread.h"

#include "driver/large_stack.h"

CHECK_THREAD::CHECK_THREAD() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  started_ = pthread_attr_setstacksize(&attributes, COMPILER_STACK_BYTES) == 0 &&
             pthread_create(&thread_, &attributes, main_of, this) == 0;
  pthread_attr_destroy(&attributes);
}

CHECK_THREAD::~CHECK_THREAD() {
  if (!started_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  pthread_join(thread_, nullptr);
}

void* CHECK_THREAD::main_of(void* self) {
  static_cast<CHECK_THREAD*>(self)->serve();
  return nullptr;
}

void CHECK_THREAD::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return job_ || stopping_; });
    // A waiting job goes before a stop request.
    if (!job_) return;
    (*job_)();
    job_ = nullptr;
    done_.notify_one();
  }
}

void CHECK_THREAD::run(const std::function<void()>& work) {
  if (!started_) {
    work();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Storing the address suffices, since run() returns only after the job ends.
  job_ = &work;
  wake_.notify_one();
  done_.wait(lock, [this] { return job_ == nullptr; });
}
