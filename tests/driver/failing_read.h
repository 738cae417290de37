// A stand-in for read(2) that fails part way through a file as a bad disk does: the
// first `good` bytes come through, then every call fails with EIO.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "driver/input_file.h"

inline READ_FUNCTION failing_after(size_t good) {
  auto passed = std::make_shared<size_t>(0);
  return [good, passed](int descriptor, void* buffer, size_t count) -> ssize_t {
    if (*passed >= good) {
      errno = EIO;
      return -1;
    }
    ssize_t got = ::read(descriptor, buffer, std::min(count, good - *passed));
    if (got > 0) *passed += static_cast<size_t>(got);
    return got;
  };
}
