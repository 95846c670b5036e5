#pragma once
// Regular expressions for site rules and text clean-up, on PCRE2: UTF-8 with Unicode properties
// (\d, \s, \w and \b are Unicode-aware), "$" only at the very end of the text, and match, depth and
// heap limits so that a pattern from a user's rule file cannot keep the archive task busy for ever.
// Those limits hold for one start position; the time that searches spend in the engine across all
// their start positions is bounded by a `RegexBudget`, which one scan of a subject (a `find`, a
// `for_each`, a `replace_all`) has to itself unless it is given one shared with other scans.
// When the engine gives up, the scan reports it instead of running on.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tessary {

// One match: group 0 is the whole match; a group that took no part in the match is none.
class RegexMatch {
 public:
  // `offsets`: start and end byte offset of each group, group 0 first.
  RegexMatch(std::string_view subject, std::vector<std::size_t> offsets)
      : subject_(subject), offsets_(std::move(offsets)) {}
  std::uint32_t group_count() const { return static_cast<std::uint32_t>(offsets_.size() / 2); }
  std::optional<std::string_view> group(std::uint32_t n) const;
  std::size_t start() const { return offsets_[0]; }
  std::size_t end() const { return offsets_[1]; }

 private:
  std::string_view subject_;
  std::vector<std::size_t> offsets_;
};

enum class ScanEnd { Finished, Stopped, EngineGaveUp };

// Time in the engine for the searches that draw on it, whichever patterns and subjects they are
// of: the processor time of the thread that searches, so that a busy machine, which only makes
// each search wait longer, takes nothing from it. A search that finds it spent gives up at once;
// one under way gives up a few start positions after its own time has used up what was left.
// One budget is drawn on by one thread.
class RegexBudget {
 public:
  // The time now, from any fixed start; the searching thread's processor time unless told
  // otherwise.
  using Clock = std::function<std::chrono::nanoseconds()>;
  // What a scan given no budget has to itself.
  static constexpr std::chrono::milliseconds kOneScan{1000};

  explicit RegexBudget(std::chrono::nanoseconds allowance = kOneScan, Clock clock = {});
  bool spent() const { return spent_; }

  // The searches' side: a search starts (false: it may not), asks at every start position whether
  // it must give up, and ends, which charges its time.
  bool begin_search();
  bool over();
  void end_search();

 private:
  Clock clock_;
  std::chrono::nanoseconds left_;
  std::chrono::nanoseconds search_started_{};
  unsigned attempts_ = 0;
  bool spent_ = false;
};

class Regex {
 public:
  // None when the pattern does not compile. `jit` compiles to machine code, which pays off for
  // searches over whole pages and not for short texts.
  static std::optional<Regex> compile(std::string_view pattern, bool jit = false);
  // The same, failing with the engine's description of the fault and where in the pattern it is.
  static Result<Regex> compile_checked(std::string_view pattern, bool jit = false);
  // Compiles with JIT when the subject is long enough for it to pay.
  static std::optional<Regex> compile_for(std::string_view pattern, std::string_view subject);

  // Number of capture groups, group 0 included.
  std::uint32_t group_count() const;

  // The first match; none when there is none or the engine gave up (`gave_up` tells which, when
  // given).
  std::optional<RegexMatch> find(std::string_view subject, bool* gave_up = nullptr) const;
  std::optional<RegexMatch> find(std::string_view subject, RegexBudget& budget,
                                 bool* gave_up = nullptr) const;

  // Visits every non-overlapping match from the start, in order. An empty match advances the next
  // search by one UTF-8 character, and an empty match right where the previous match ended is
  // passed over. The visitor returns false to stop.
  ScanEnd for_each(std::string_view subject,
                   const std::function<bool(const RegexMatch&)>& visit) const;
  ScanEnd for_each(std::string_view subject, RegexBudget& budget,
                   const std::function<bool(const RegexMatch&)>& visit) const;

  // Every non-overlapping match replaced by `replacement(match)`; none when the engine gave up.
  std::optional<std::string> replace_all(
      std::string_view subject,
      const std::function<std::string(const RegexMatch&)>& replacement) const;
  std::optional<std::string> replace_all(std::string_view subject,
                                         std::string_view replacement) const;
  std::optional<std::string> replace_all(std::string_view subject, RegexBudget& budget,
                                         std::string_view replacement) const;

 private:
  struct Compiled;
  class Searcher;
  std::optional<std::string> replace_all(
      std::string_view subject, RegexBudget& budget,
      const std::function<std::string(const RegexMatch&)>& replacement) const;
  explicit Regex(std::shared_ptr<const Compiled> c) : compiled_(std::move(c)) {}
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace tessary
