// The platform layer's memory half: zeroed memory straight from the system, in whole pages,
// for the engine's few large tables. The system backs a page only when it is first written
// (on Linux a large one of 2 MiB where it can, see allocate_zeroed_pages),
// and freeing gives every page back at once (munmap on POSIX systems, VirtualFree on
// Windows), so a table that shrinks leaves nothing resident behind, which the C++ heap does
// not promise. Used by whichever thread owns the table; nothing here is shared.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace orin {

// `bytes` of zeroed, read-write memory; throws std::bad_alloc when the system refuses.
void* allocate_zeroed_pages(std::size_t bytes);
// Gives back a block from allocate_zeroed_pages, with the size it was asked for; null is
// allowed and does nothing.
void free_pages(void* block, std::size_t bytes);

// An array of `count` value-initialised T on pages of its own. T must read as
// value-initialised when all its bytes are zero, which fresh pages are.
template <class T>
class PageArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PageArray() = default;
  explicit PageArray(std::size_t count)
      : data_(static_cast<T*>(allocate_zeroed_pages(count * sizeof(T)))), count_(count) {}
  PageArray(PageArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  PageArray& operator=(PageArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    return *this;
  }
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;
  ~PageArray() { free_pages(data_, count_ * sizeof(T)); }

  std::size_t size() const { return count_; }
  T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

 private:
  T* data_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace orin
