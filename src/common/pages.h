// The platform layer's memory half: zeroed memory straight from the system, in whole pages,
// for the engine's few large tables. The system backs a page only when it is first written
// (on Linux a large one of 2 MiB where it can, see reserve_pages),
// and freeing gives every page back at once (munmap on POSIX systems, VirtualFree on
// Windows), so a table that shrinks leaves nothing resident behind, which the C++ heap does
// not promise. Used by whichever thread owns the table; nothing here is shared.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace orin {

// Address space for `bytes` set aside, none of it usable before commit_pages; throws
// std::bad_alloc when the system refuses.
void* reserve_pages(std::size_t bytes);
// Makes the first `bytes` of a block from reserve_pages usable, zeroed where never written;
// what was committed before stays as it was. Throws std::bad_alloc when the system refuses.
void commit_pages(void* block, std::size_t bytes);
// Gives back a block from reserve_pages, with the size it was reserved with; null is
// allowed and does nothing.
void free_pages(void* block, std::size_t bytes);
// Has the system back `bytes` of committed memory from `block` now, leaving what they hold
// as it is: the first write into a fresh page otherwise stops the writer while the system
// finds and zeroes it, up to milliseconds for a large page, at a moment no one chose.
void fault_in_pages(void* block, std::size_t bytes);

// An array of value-initialised T on pages of its own. T must read as value-initialised
// when all its bytes are zero, which fresh pages are. It may be made with room to grow in
// place up to a capacity fixed then: the address space is set aside whole at once and pages
// are committed as it grows, so a growing array keeps its elements where they are, and the
// pages already written, and needs no second block to copy into.
template <class T>
class PageArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PageArray() = default;
  explicit PageArray(std::size_t count) : PageArray(count, count) {}
  // `count` elements, with room for `capacity`.
  PageArray(std::size_t capacity, std::size_t count)
      : data_(static_cast<T*>(reserve_pages(capacity * sizeof(T)))), capacity_(capacity) {
    try {
      grow(count);
    } catch (...) {
      free_pages(data_, capacity_ * sizeof(T));
      throw;
    }
  }
  PageArray(PageArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        count_(std::exchange(other.count_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PageArray& operator=(PageArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;
  ~PageArray() { free_pages(data_, capacity_ * sizeof(T)); }

  // To `count` elements, at most the capacity; the ones held stay as they are. Throws
  // std::bad_alloc when the system refuses the pages, and the array is then unchanged.
  void grow(std::size_t count) {
    if (count <= count_) return;
    if (count > capacity_) throw std::bad_alloc();
    commit_pages(data_, count * sizeof(T));
    count_ = count;
  }

  std::size_t size() const { return count_; }
  std::size_t capacity() const { return capacity_; }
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
  std::size_t capacity_ = 0;
};

}  // namespace orin
