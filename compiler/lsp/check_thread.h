// A thread that runs work with the compiler's large stack, handed to it one job at a
// time by run(). The server starts one per checked model (see check_project): the model
// is built and destroyed on it, and ending the thread gives back what its malloc cache
// still holds: with one long-lived check thread the server's memory grows by about a
// third over 1,000 edits of a 10,000-line project, with a thread per model it stays
// flat (bench/lsp). The checker keeps no state on the thread: everything a check makes
// belongs to the check's context.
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
