// Coverage feedback for libFuzzer from GCC's -fsanitize-coverage=trace-pc: each instrumented
// block bumps an 8-bit counter chosen by its address, in the section that libFuzzer reads as extra
// counters. libFuzzer's own __sanitizer_cov_trace_pc only refuses this instrumentation, so this
// one is linked first and takes precedence (--allow-multiple-definition).
#include <cstdint>

namespace {
constexpr std::uintptr_t kCounters = 1 << 16;
__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t counters[kCounters];
}  // namespace

extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined)) void
__sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uint8_t& counter = counters[(pc ^ (pc >> 16)) & (kCounters - 1)];
  if (counter != 0xFF) ++counter;
}
