// The one thread every check of the server runs on, with the compiler's large stack.
//
// A new thread per check (as the command line does once per run) would start each check
// with a new malloc arena and new thread-local checker buffers, and leave freed memory
// cached in the arenas of threads gone by. One long-lived thread keeps them: the checker's
// per-thread state (its reused context, code buffer, walk buffer, depth guard and measured
// stack floor) is reset at the start of each use and holds nothing between checks.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>

class CHECK_THREAD {
 public:
  CHECK_THREAD();
  ~CHECK_THREAD();
  CHECK_THREAD(const CHECK_THREAD&) = delete;
  CHECK_THREAD& operator=(const CHECK_THREAD&) = delete;

  // Runs `work` on the thread and waits for it (on the caller's thread when none started).
  void run(const std::function<void()>& work);

 private:
  static void* main_of(void* self);
  void serve();

  pthread_t thread_{};
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void()>* job_ = nullptr;
  bool stopping_ = false;
};
