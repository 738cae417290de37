// SMALL_INT_LIST: a list of ints that keeps up to N of them inside the object and only
// goes to the heap beyond that. Instruction operand lists are almost always this short;
// a separate allocation for each of them cost more than the checking itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

template <uint32_t N>
class SMALL_INT_LIST {
  static_assert(N * sizeof(int) >= sizeof(int*),
                "the inline ints share room with the heap pointer");

 public:
  using value_type = int;
  using iterator = int*;
  using const_iterator = const int*;

  SMALL_INT_LIST() = default;
  SMALL_INT_LIST(std::initializer_list<int> values) { assign(values.begin(), values.size()); }
  SMALL_INT_LIST(const std::vector<int>& values) { assign(values.data(), values.size()); }
  SMALL_INT_LIST(const SMALL_INT_LIST& other) { assign(other.data(), other.size()); }
  SMALL_INT_LIST(SMALL_INT_LIST&& other) noexcept { take(other); }
  ~SMALL_INT_LIST() { release(); }

  SMALL_INT_LIST& operator=(const SMALL_INT_LIST& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
  }
  SMALL_INT_LIST& operator=(SMALL_INT_LIST&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  SMALL_INT_LIST& operator=(std::initializer_list<int> values) {
    assign(values.begin(), values.size());
    return *this;
  }
  SMALL_INT_LIST& operator=(const std::vector<int>& values) {
    assign(values.data(), values.size());
    return *this;
  }

  int* data() { return is_inline() ? local_ : heap_; }
  const int* data() const { return is_inline() ? local_ : heap_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int* begin() { return data(); }
  int* end() { return data() + size_; }
  const int* begin() const { return data(); }
  const int* end() const { return data() + size_; }
  int& operator[](size_t i) { return data()[i]; }
  int operator[](size_t i) const { return data()[i]; }
  int front() const { return data()[0]; }
  int back() const { return data()[size_ - 1]; }

  void push_back(int value) {
    if (size_ == capacity_) grow(size_ + 1);
    data()[size_++] = value;
  }
  void clear() { size_ = 0; }

  friend bool operator==(const SMALL_INT_LIST& a, const SMALL_INT_LIST& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const SMALL_INT_LIST& a, const std::vector<int>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // The heap is in use exactly when the capacity exceeds the inline room.
  bool is_inline() const { return capacity_ == N; }

  void assign(const int* values, size_t count) {
    size_ = 0;
    if (count > capacity_) grow(count);
    if (count) std::memcpy(data(), values, count * sizeof(int));
    size_ = static_cast<uint32_t>(count);
  }
  void grow(size_t needed) {
    size_t capacity = std::max<size_t>(needed, size_t(capacity_) * 2);
    int* heap = new int[capacity];
    if (size_) std::memcpy(heap, data(), size_ * sizeof(int));
    release();
    heap_ = heap;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void release() {
    if (!is_inline()) delete[] heap_;
    capacity_ = N;
  }
  // Moves `other`'s contents here (this holds nothing) and leaves it empty.
  void take(SMALL_INT_LIST& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.is_inline())
      std::memcpy(local_, other.local_, sizeof(local_));
    else
      heap_ = other.heap_;
    other.size_ = 0;
    other.capacity_ = N;
  }

  uint32_t size_ = 0;
  uint32_t capacity_ = N;
  union {
    int local_[N];
    int* heap_;
  };
};
