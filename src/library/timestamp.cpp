/*
 * Reads and writes RFC 3339 times with std::chrono civil-date types. Parsing checks fixed
 * positions for the date and time, adds an optional fraction, then subtracts the offset to reach
 * UTC. Formatting splits an instant into a day and a time of day and prints fixed-width fields.
 */
#include "library/timestamp.h"

#include <cstdint>

namespace tessary {
namespace {

using namespace std::chrono;

// Reads exactly `n` decimal digits at `pos`.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& value) {
  // Also false when the n digits would run past the end, so callers can test positions without
  // checking the length first.
  if (pos + n > s.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

void put2(std::string& out, unsigned v) {
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

Timestamp now_utc() {
  return time_point_cast<nanoseconds>(system_clock::now());
}

std::optional<Timestamp> parse_rfc3339(std::string_view s) {
  int year, month, day, hour, minute, second;
  // Positions 0 to 18 hold "YYYY-MM-DDTHH:MM:SS". The length check comes before the separators are
  // read, which keeps the indexing in range.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day)) {
    return std::nullopt;
  }
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return std::nullopt;
  if (!digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // A second of 60 is allowed for a leap second. It simply adds 60 seconds, which lands on the
  // next minute.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // ok() rejects days the month does not have, such as 2023-02-29.
  if (!date.ok()) return std::nullopt;

  std::size_t pos = 19;
  std::int64_t fraction_ns = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // The first fraction digit is worth 100 ms, so ".5" gives 500000000 ns. After nine digits,
    // scale reaches zero and further digits add nothing.
    std::int64_t scale = 100'000'000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      fraction_ns += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  // A zone is required, so text that ends after the seconds or the fraction is rejected.
  if (pos >= s.size()) return std::nullopt;
  int offset_minutes = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    // The pos + 3 test keeps s[pos + 3] in range; digits checks its own range.
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    // "+08:00" gives 480 minutes, and subtracting them below turns 08:30 local time into 00:30
    // UTC.
    offset_minutes = (oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  Timestamp t =
      sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + nanoseconds(fraction_ns);
  return t - minutes(offset_minutes);
}

void append_rfc3339_utc(std::string& out, Timestamp t) {
  // floor, not truncation, so an instant before 1970 still gets a time of day counted from 00:00.
  const auto day_point = floor<days>(t);
  const year_month_day date{day_point};
  const hh_mm_ss<nanoseconds> time{t - day_point};
  int y = static_cast<int>(date.year());
  // A negative year is written as a sign and its magnitude. Years are padded to at least four
  // digits, so 987 becomes "0987".
  if (y < 0) {
    out.push_back('-');
    y = -y;
  }
  char year_digits[12];
  int n = 0;
  do {
    year_digits[n++] = static_cast<char>('0' + y % 10);
    y /= 10;
  } while (y > 0);
  while (n < 4) year_digits[n++] = '0';
  while (n > 0) out.push_back(year_digits[--n]);
  out.push_back('-');
  put2(out, static_cast<unsigned>(date.month()));
  out.push_back('-');
  put2(out, static_cast<unsigned>(date.day()));
  out.push_back('T');
  put2(out, static_cast<unsigned>(time.hours().count()));
  out.push_back(':');
  put2(out, static_cast<unsigned>(time.minutes().count()));
  out.push_back(':');
  put2(out, static_cast<unsigned>(time.seconds().count()));
  auto ns = static_cast<std::uint32_t>(time.subseconds().count());
  if (ns != 0) {
    int width = 9;
    // For example, 500000000 ns prints as ".500", 2000 ns as ".000002", and 1500 ns as
    // ".000001500".
    if (ns % 1'000'000 == 0) {
      ns /= 1'000'000;
      width = 3;
    } else if (ns % 1'000 == 0) {
      ns /= 1'000;
      width = 6;
    }
    char buf[9];
    for (int i = width - 1; i >= 0; --i) {
      buf[i] = static_cast<char>('0' + ns % 10);
      ns /= 10;
    }
    out.push_back('.');
    out.append(buf, static_cast<std::size_t>(width));
  }
  out.push_back('Z');
}

std::string format_rfc3339_utc(Timestamp t) {
  std::string out;
  append_rfc3339_utc(out, t);
  return out;
}

}  // namespace tessary
