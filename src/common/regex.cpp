// Both PCRE2 code-unit widths are used: the 8-bit library works on UTF-8 directly; the 32-bit one
// takes the patterns that the 8-bit library (built with 16-bit internal links) finds too large,
// such as a group repeated {0,6000} times.
#define PCRE2_CODE_UNIT_WIDTH 0
#include "common/regex.h"

#include <pcre2.h>

#include "common/unicode_text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace tessary {
namespace {

// Limits of one search (one call of the engine). A search that needs more gives up, and callers
// treat that as "no further matches of this pattern".
constexpr std::uint32_t kMatchLimit = 2'000'000;
constexpr std::uint32_t kDepthLimit = 200'000;
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
constexpr std::size_t kJitStackMax = 8 * 1024 * 1024;
// Below this subject length the interpreter is cheaper than compiling to machine code.
constexpr std::size_t kJitWorthIt = 16 * 1024;
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF;
// The clock is read at every this many start positions tried.
constexpr unsigned kClockEvery = 8;

int budget_callout_8(pcre2_callout_block_8*, void* data) {
  return static_cast<RegexBudget*>(data)->over() ? PCRE2_ERROR_CALLOUT : 0;
}
int budget_callout_32(pcre2_callout_block_32*, void* data) {
  return static_cast<RegexBudget*>(data)->over() ? PCRE2_ERROR_CALLOUT : 0;
}

std::chrono::nanoseconds thread_cpu_now() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The option settings that may only open a pattern, such as "(*UTF)" or "(*LIMIT_MATCH=10)".
bool is_leading_option(std::string_view item) {
  static constexpr std::array<std::string_view, 19> kNames = {
      "UTF",          "UCP",         "NO_AUTO_POSSESS", "NO_DOTSTAR_ANCHOR", "NO_JIT",
      "NO_START_OPT", "NOTEMPTY",    "NOTEMPTY_ATSTART", "CR",               "LF",
      "CRLF",         "ANYCRLF",     "ANY",             "NUL",               "BSR_ANYCRLF",
      "BSR_UNICODE",  "LIMIT_HEAP=", "LIMIT_MATCH=",    "LIMIT_DEPTH="};
  for (std::string_view name : kNames) {
    if (name.ends_with('=')) {
      if (!item.starts_with(name) || item.size() == name.size()) continue;
      const std::string_view digits = item.substr(name.size());
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    } else if (item == name) {
      return true;
    }
  }
  return item.starts_with("LIMIT_RECURSION=");
}

// The pattern with a callout in front of every match attempt: its leading option settings, the
// callout, then the rest as one group (its closing parenthesis after an "\E", so that a quoted run
// at the end does not take it in; a pattern that ends in a comment no longer compiles so, and gets
// a callout at every item instead).
std::string with_attempt_callout(std::string_view pattern) {
  std::size_t at = 0;
  while (pattern.substr(at).starts_with("(*")) {
    const std::size_t close = pattern.find(')', at);
    if (close == std::string_view::npos || !is_leading_option(pattern.substr(at + 2, close - at - 2)))
      break;
    at = close + 1;
  }
  std::string out(pattern.substr(0, at));
  out += "(?C255)(?:";
  out += pattern.substr(at);
  out += "\\E)";
  return out;
}

// The match contexts of the calling thread: the limits and JIT stacks of its own.
class ThreadMatchContexts {
 public:
  ThreadMatchContexts() {
    narrow_ = pcre2_match_context_create_8(nullptr);
    pcre2_set_match_limit_8(narrow_, kMatchLimit);
    pcre2_set_depth_limit_8(narrow_, kDepthLimit);
    pcre2_set_heap_limit_8(narrow_, kHeapLimitKiB);
    narrow_stack_ = pcre2_jit_stack_create_8(64 * 1024, kJitStackMax, nullptr);
    if (narrow_stack_) pcre2_jit_stack_assign_8(narrow_, nullptr, narrow_stack_);
    wide_ = pcre2_match_context_create_32(nullptr);
    pcre2_set_match_limit_32(wide_, kMatchLimit);
    pcre2_set_depth_limit_32(wide_, kDepthLimit);
    pcre2_set_heap_limit_32(wide_, kHeapLimitKiB);
    wide_stack_ = pcre2_jit_stack_create_32(64 * 1024, kJitStackMax, nullptr);
    if (wide_stack_) pcre2_jit_stack_assign_32(wide_, nullptr, wide_stack_);
  }
  ~ThreadMatchContexts() {
    pcre2_match_context_free_8(narrow_);
    if (narrow_stack_) pcre2_jit_stack_free_8(narrow_stack_);
    pcre2_match_context_free_32(wide_);
    if (wide_stack_) pcre2_jit_stack_free_32(wide_stack_);
  }
  ThreadMatchContexts(const ThreadMatchContexts&) = delete;
  ThreadMatchContexts& operator=(const ThreadMatchContexts&) = delete;
  pcre2_match_context_8* narrow() const { return narrow_; }
  pcre2_match_context_32* wide() const { return wide_; }

 private:
  pcre2_match_context_8* narrow_ = nullptr;
  pcre2_jit_stack_8* narrow_stack_ = nullptr;
  pcre2_match_context_32* wide_ = nullptr;
  pcre2_jit_stack_32* wide_stack_ = nullptr;
};

const ThreadMatchContexts& thread_contexts() {
  thread_local ThreadMatchContexts contexts;
  return contexts;
}

// UTF-8 text as UTF-32 code units, with the byte offset of every unit (and of the end). A byte
// that does not start a valid character becomes U+FFFD on its own.
struct WideText {
  std::vector<std::uint32_t> units;
  std::vector<std::size_t> byte_at;
};

WideText widen(std::string_view text) {
  WideText out;
  out.units.reserve(text.size());
  out.byte_at.reserve(text.size() + 1);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t len = utf8_char_length(text, at);
    std::uint32_t c = decode_utf8_char(text, at, len);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    out.units.push_back(c);
    out.byte_at.push_back(at);
    at += len;
  }
  out.byte_at.push_back(text.size());
  return out;
}

struct MatchData8 {
  explicit MatchData8(const pcre2_code_8* code)
      : data(pcre2_match_data_create_from_pattern_8(code, nullptr)) {}
  ~MatchData8() { pcre2_match_data_free_8(data); }
  MatchData8(const MatchData8&) = delete;
  MatchData8& operator=(const MatchData8&) = delete;
  pcre2_match_data_8* data;
};

struct MatchData32 {
  explicit MatchData32(const pcre2_code_32* code)
      : data(pcre2_match_data_create_from_pattern_32(code, nullptr)) {}
  ~MatchData32() { pcre2_match_data_free_32(data); }
  MatchData32(const MatchData32&) = delete;
  MatchData32& operator=(const MatchData32&) = delete;
  pcre2_match_data_32* data;
};

}  // namespace

struct Regex::Compiled {
  pcre2_code_8* narrow = nullptr;
  pcre2_code_32* wide = nullptr;
  std::uint32_t groups = 1;
  ~Compiled() {
    pcre2_code_free_8(narrow);
    pcre2_code_free_32(wide);
  }
};

// One search engine over one subject: the search from a position (in code units of the subject
// as the engine sees it), and the byte offset of a unit offset.
class Regex::Searcher {
 public:
  Searcher(const Compiled& compiled, std::string_view subject, RegexBudget& budget)
      : compiled_(compiled), subject_(subject), budget_(budget) {
    if (compiled.wide) {
      wide_text_ = widen(subject);
      wide_data_.emplace(compiled.wide);
      ovector_ = pcre2_get_ovector_pointer_32(wide_data_->data);
    } else {
      narrow_data_.emplace(compiled.narrow);
      ovector_ = pcre2_get_ovector_pointer_8(narrow_data_->data);
    }
  }
  std::size_t length() const { return compiled_.wide ? wide_text_.units.size() : subject_.size(); }
  // The next position one character on.
  std::size_t next_char(std::size_t pos) const {
    return compiled_.wide ? pos + 1
                          : pos + std::max<std::size_t>(1, utf8_char_length(subject_, pos));
  }
  // Every search of the searcher draws on the budget; once it is spent, the engine gives up.
  int search(std::size_t from) {
    if (!budget_.begin_search()) return PCRE2_ERROR_CALLOUT;
    int rc = 0;
    if (compiled_.wide) {
      pcre2_match_context_32* context = thread_contexts().wide();
      pcre2_set_callout_32(context, &budget_callout_32, &budget_);
      rc = pcre2_match_32(compiled_.wide, wide_text_.units.data(), wide_text_.units.size(), from,
                          0, wide_data_->data, context);
    } else {
      pcre2_match_context_8* context = thread_contexts().narrow();
      pcre2_set_callout_8(context, &budget_callout_8, &budget_);
      rc = pcre2_match_8(compiled_.narrow, reinterpret_cast<PCRE2_SPTR8>(subject_.data()),
                         subject_.size(), from, 0, narrow_data_->data, context);
    }
    budget_.end_search();
    return rc;
  }
  std::size_t unit_start() const { return ovector_[0]; }
  std::size_t unit_end() const { return ovector_[1]; }
  RegexMatch match() const {
    std::vector<std::size_t> bytes(ovector_, ovector_ + 2 * compiled_.groups);
    if (compiled_.wide) {
      for (std::size_t& offset : bytes) {
        if (offset != PCRE2_UNSET)
          offset = wide_text_.byte_at[std::min(offset, wide_text_.units.size())];
      }
    }
    return RegexMatch(subject_, std::move(bytes));
  }

 private:
  const Compiled& compiled_;
  std::string_view subject_;
  WideText wide_text_;
  std::optional<MatchData8> narrow_data_;
  std::optional<MatchData32> wide_data_;
  const std::size_t* ovector_ = nullptr;
  RegexBudget& budget_;
};

RegexBudget::RegexBudget(std::chrono::nanoseconds allowance, Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&thread_cpu_now)), left_(allowance) {}

bool RegexBudget::begin_search() {
  spent_ = spent_ || left_ <= std::chrono::nanoseconds::zero();
  if (!spent_) search_started_ = clock_();
  return !spent_;
}

bool RegexBudget::over() {
  if (++attempts_ % kClockEvery != 0) return false;
  spent_ = spent_ || clock_() - search_started_ > left_;
  return spent_;
}

void RegexBudget::end_search() {
  left_ -= clock_() - search_started_;
}

std::optional<std::string_view> RegexMatch::group(std::uint32_t n) const {
  if (n >= group_count()) return std::nullopt;
  const std::size_t s = offsets_[2 * n];
  const std::size_t e = offsets_[2 * n + 1];
  if (s == PCRE2_UNSET || e == PCRE2_UNSET || e < s) return std::nullopt;
  return subject_.substr(s, e - s);
}

namespace {

// The engine's description of a compile error, with the offset in the pattern where it found it.
std::string compile_error_text(int error, PCRE2_SIZE offset) {
  PCRE2_UCHAR8 buffer[256];
  const int length = pcre2_get_error_message_8(error, buffer, sizeof buffer);
  std::string text = length > 0 ? std::string(reinterpret_cast<const char*>(buffer), length)
                                : "error " + std::to_string(error);
  return text + " at offset " + std::to_string(offset);
}

// The compiled pattern in the form that calls the scan's budget at every match attempt, else with a
// callout at every item (for a pattern that cannot be wrapped), else `plain` as it is.
pcre2_code_8* with_budget(std::string_view pattern, pcre2_code_8* plain) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  const std::string wrapped = with_attempt_callout(pattern);
  pcre2_code_8* code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(wrapped.data()),
                                       wrapped.size(), kCompileOptions, &error, &offset, nullptr);
  if (!code) {
    code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern.data()), pattern.size(),
                           kCompileOptions | PCRE2_AUTO_CALLOUT, &error, &offset, nullptr);
  }
  if (!code) return plain;
  pcre2_code_free_8(plain);
  return code;
}

pcre2_code_32* with_budget(std::string_view pattern, pcre2_code_32* plain) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  const WideText wrapped = widen(with_attempt_callout(pattern));
  pcre2_code_32* code = pcre2_compile_32(wrapped.units.data(), wrapped.units.size(),
                                         kCompileOptions, &error, &offset, nullptr);
  if (!code) {
    const WideText wide = widen(pattern);
    code = pcre2_compile_32(wide.units.data(), wide.units.size(),
                            kCompileOptions | PCRE2_AUTO_CALLOUT, &error, &offset, nullptr);
  }
  if (!code) return plain;
  pcre2_code_free_32(plain);
  return code;
}

}  // namespace

Result<Regex> Regex::compile_checked(std::string_view pattern, bool jit) {
  auto compiled = std::make_shared<Compiled>();
  int error = 0;
  PCRE2_SIZE offset = 0;
  compiled->narrow = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern.data()), pattern.size(),
                                     kCompileOptions, &error, &offset, nullptr);
  std::uint32_t captures = 0;
  if (compiled->narrow) {
    compiled->narrow = with_budget(pattern, compiled->narrow);
    pcre2_pattern_info_8(compiled->narrow, PCRE2_INFO_CAPTURECOUNT, &captures);
    // A pattern that JIT cannot take still runs in the interpreter.
    if (jit) pcre2_jit_compile_8(compiled->narrow, PCRE2_JIT_COMPLETE);
  } else if (error == PCRE2_ERROR_PATTERN_TOO_LARGE) {
    if (!is_valid_utf8(pattern)) return fail(compile_error_text(error, offset));
    const WideText wide = widen(pattern);
    compiled->wide = pcre2_compile_32(wide.units.data(), wide.units.size(), kCompileOptions, &error,
                                      &offset, nullptr);
    if (!compiled->wide) return fail(compile_error_text(error, offset));
    compiled->wide = with_budget(pattern, compiled->wide);
    pcre2_pattern_info_32(compiled->wide, PCRE2_INFO_CAPTURECOUNT, &captures);
    if (jit) pcre2_jit_compile_32(compiled->wide, PCRE2_JIT_COMPLETE);
  } else {
    return fail(compile_error_text(error, offset));
  }
  compiled->groups = captures + 1;
  return Regex(std::move(compiled));
}

std::optional<Regex> Regex::compile(std::string_view pattern, bool jit) {
  auto regex = compile_checked(pattern, jit);
  if (!regex) return std::nullopt;
  return std::move(*regex);
}

std::optional<Regex> Regex::compile_for(std::string_view pattern, std::string_view subject) {
  return compile(pattern, subject.size() >= kJitWorthIt);
}

std::uint32_t Regex::group_count() const {
  return compiled_->groups;
}

std::optional<RegexMatch> Regex::find(std::string_view subject, bool* gave_up) const {
  RegexBudget budget;
  return find(subject, budget, gave_up);
}

std::optional<RegexMatch> Regex::find(std::string_view subject, RegexBudget& budget,
                                      bool* gave_up) const {
  if (gave_up) *gave_up = false;
  Searcher searcher(*compiled_, subject, budget);
  const int rc = searcher.search(0);
  if (rc < 0) {
    if (gave_up && rc != PCRE2_ERROR_NOMATCH) *gave_up = true;
    return std::nullopt;
  }
  return searcher.match();
}

ScanEnd Regex::for_each(std::string_view subject,
                        const std::function<bool(const RegexMatch&)>& visit) const {
  RegexBudget budget;
  return for_each(subject, budget, visit);
}

ScanEnd Regex::for_each(std::string_view subject, RegexBudget& budget,
                        const std::function<bool(const RegexMatch&)>& visit) const {
  Searcher searcher(*compiled_, subject, budget);
  const std::size_t length = searcher.length();
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  while (pos <= length) {
    const int rc = searcher.search(pos);
    if (rc == PCRE2_ERROR_NOMATCH) return ScanEnd::Finished;
    if (rc < 0) return ScanEnd::EngineGaveUp;
    const std::size_t start = searcher.unit_start();
    const std::size_t end = searcher.unit_end();
    const bool empty = start >= end;
    if (empty && last_end && start == *last_end) {
      // An empty match where the previous match ended adds nothing: look again one character on.
      if (start >= length) return ScanEnd::Finished;
      pos = searcher.next_char(start);
      continue;
    }
    if (!visit(searcher.match())) return ScanEnd::Stopped;
    last_end = end;
    if (empty) {
      if (start >= length) return ScanEnd::Finished;
      pos = searcher.next_char(start);
    } else {
      pos = end;
    }
  }
  return ScanEnd::Finished;
}

std::optional<std::string> Regex::replace_all(
    std::string_view subject,
    const std::function<std::string(const RegexMatch&)>& replacement) const {
  RegexBudget budget;
  return replace_all(subject, budget, replacement);
}

std::optional<std::string> Regex::replace_all(
    std::string_view subject, RegexBudget& budget,
    const std::function<std::string(const RegexMatch&)>& replacement) const {
  std::string out;
  out.reserve(subject.size());
  std::size_t copied = 0;
  const ScanEnd end = for_each(subject, budget, [&](const RegexMatch& m) {
    if (m.start() < copied) return true;
    out.append(subject.substr(copied, m.start() - copied));
    out += replacement(m);
    copied = std::max(m.end(), m.start());
    return true;
  });
  if (end == ScanEnd::EngineGaveUp) return std::nullopt;
  out.append(subject.substr(copied));
  return out;
}

std::optional<std::string> Regex::replace_all(std::string_view subject,
                                              std::string_view replacement) const {
  RegexBudget budget;
  return replace_all(subject, budget, replacement);
}

std::optional<std::string> Regex::replace_all(std::string_view subject, RegexBudget& budget,
                                              std::string_view replacement) const {
  const std::string fixed(replacement);
  return replace_all(subject, budget, [&](const RegexMatch&) { return fixed; });
}

}  // namespace tessary
