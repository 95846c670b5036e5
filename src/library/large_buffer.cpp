/*
 * Asks the kernel for better backing of large text buffers. reserve_large reserves a string's full
 * capacity at once and advises huge pages over it, while prefault populates a buffer's pages
 * before anything writes to them.
 */
#include "library/large_buffer.h"

#include <sys/mman.h>
#include <cstdint>

namespace tessary {

void advise_huge_pages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  // A range shorter than two huge pages may hold no whole aligned huge page, so it is not advised.
  if (data == nullptr || bytes < 2 * kHuge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // The start is rounded up and the end down to 2 MiB bounds: a 5 MiB block starting at 1 MiB
  // advises only 2 MiB to 6 MiB.
  const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void prefault(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kPage - 1);
  // Partial 4 KiB pages at either edge are left to fault in on first touch.
  if (data != nullptr && last > first) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)bytes;
#endif
}

void reserve_large(std::string& buffer, std::size_t bytes) {
  buffer.reserve(bytes);
  advise_huge_pages(buffer.data(), buffer.capacity());
}

}  // namespace tessary
