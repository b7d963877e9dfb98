#include "common/pages.h"

#include <atomic>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace orin {

namespace {

// A write that leaves the word as it was: an atomic add of 0 is a single write access, so
// a fresh page takes one fault, where a load and a store would take two (the load maps
// the shared zero page, the store replaces it).
void touch_every_page(void* block, std::size_t bytes) {
  constexpr std::size_t kSmallPage = 4096;
  auto* const first = static_cast<unsigned char*>(block);
  for (std::size_t offset = 0; offset < bytes; offset += kSmallPage) {
    auto* word = reinterpret_cast<std::uintptr_t*>(first + offset);
    std::atomic_ref<std::uintptr_t>(*word).fetch_add(0, std::memory_order_relaxed);
  }
}

}  // namespace

#ifdef _WIN32

// Address space only: nothing counts against the system's commit limit before commit_pages.
void* reserve_pages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Committed pages count against the commit limit from here on, but each enters the working
// set only when it is first written. Committing pages that are committed already leaves
// them and their contents alone.
void commit_pages(void* block, std::size_t bytes) {
  if (bytes == 0) return;
  if (VirtualAlloc(block, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) throw std::bad_alloc();
}

void free_pages(void* block, std::size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

void fault_in_pages(void* block, std::size_t bytes) { touch_every_page(block, bytes); }

#else

// Unwritten pages of a private mapping cost nothing but address space, so the whole block
// is mapped usable at once and committing has nothing left to do.
void* reserve_pages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
  // Unwritten pages cost nothing, so they need no swap set aside for them either.
  flags |= MAP_NORESERVE;
#endif
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // The threat search's cache and the best-move maps are read at random, a few bytes a
  // slot: with 4 KiB pages nearly every probe misses the address translation cache, and
  // 2 MiB pages, where the system grants them, take most of that wait away. A table then
  // becomes resident 2 MiB at a time, which the memory limit already allows for, since it
  // counts each table whole. The first write to such a page zeroes it whole, 0.1 to 3 ms
  // here, so the combo cache has its pages faulted in ahead of the searches.
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void commit_pages(void*, std::size_t) {}

void free_pages(void* block, std::size_t bytes) {
  if (block != nullptr) munmap(block, bytes);
}

void fault_in_pages(void* block, std::size_t bytes) {
  if (bytes == 0) return;
#ifdef MADV_POPULATE_WRITE
  // One call backs the whole range without writing a byte, so nothing of the range is read
  // or changed; kernels before 5.14 refuse it, and the pages are then touched one by one.
  if (madvise(block, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
  touch_every_page(block, bytes);
}

#endif

}  // namespace orin
