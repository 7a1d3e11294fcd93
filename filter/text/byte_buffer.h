#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace linesieve {

// An owned block of bytes that can grow without copying where the allocator
// can remap it: a line of many megabytes grows the reader's buffer in place.
class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t size) : data_(static_cast<char*>(std::malloc(size))) {
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer() { std::free(data_); }

  // Keeps the contents; on failure the buffer stays as it was.
  void Grow(std::size_t size) {
    char* larger = static_cast<char*>(std::realloc(data_, size));
    if (larger == nullptr) throw std::bad_alloc();
    data_ = larger;
  }

  char* get() const noexcept { return data_; }

 private:
  char* data_;
};

}  // namespace linesieve
