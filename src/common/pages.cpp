#include "common/pages.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace orin {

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
  // counts each table whole; the first write to such a page zeroes it whole, some 0.1 ms.
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void commit_pages(void*, std::size_t) {}

void free_pages(void* block, std::size_t bytes) {
  if (block != nullptr) munmap(block, bytes);
}

#endif

}  // namespace orin
