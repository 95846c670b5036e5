#pragma once
// The peak resident memory of this process, for tests that bound what a reader keeps (run them in
// a fresh process, where the peak is not already set by the tests before).
#include <sys/resource.h>

namespace tessary {

inline long peak_resident_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// AddressSanitizer holds freed memory back in quarantine, so there the peak tells nothing of what
// a reader keeps.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakShowsWhatIsKept = false;
#else
inline constexpr bool kPeakShowsWhatIsKept = true;
#endif

}  // namespace tessary
