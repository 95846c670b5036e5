#pragma once
// Capture times: UTC instants with nanosecond resolution, read from RFC 3339 texts with any offset
// and written in UTC with "Z".
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

// The current UTC time at the full resolution of the system clock.
Timestamp now_utc();

// An RFC 3339 date-time ("2024-05-01T08:30:00.5+08:00"), converted to UTC; none when malformed.
// "t"/"z" in lower case and a space in place of "T" are accepted; fraction digits past the ninth
// are dropped.
std::optional<Timestamp> parse_rfc3339(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS" in UTC, then ".mmm", ".uuuuuu" or ".nnnnnnnnn" (the shortest of the three
// that holds the fraction exactly; nothing for a whole second), then "Z".
void append_rfc3339_utc(std::string& out, Timestamp t);
std::string format_rfc3339_utc(Timestamp t);

}  // namespace tessary
