#pragma once
// Extraction of a note (title, text, author, images, Live Photos, video) from a fetched page by its
// site rule: the page's JSON state first, then CSS selectors and patterns over the raw page, then
// the page's meta tags, then the same text clean-up for every page. Every pattern search of the
// rule on the page (page patterns, image rewrites, text clean-up) draws on one time budget.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archiving/rules.h"
#include "archiving/sorted_json.h"
#include "common/regex.h"

namespace tessary {

struct LivePhoto {
  std::string image;  // the still picture
  std::string video;  // its motion part
  bool operator==(const LivePhoto&) const = default;
};

struct ExtractedNote {
  std::string final_url;
  std::string host;
  std::string title;
  std::string text;
  std::vector<std::string> images;
  std::vector<LivePhoto> live_photos;
  std::optional<std::string> author;
  std::optional<std::string> video;
  // The pictures the page named past kMaxNotePictures, which the note leaves out.
  std::size_t pictures_left_out = 0;
};

// The most pictures (Live Photos counted) one note keeps: a post has 1-20, a long article a few
// hundred. The first ones found are kept, Live Photos before images.
inline constexpr std::size_t kMaxNotePictures = 1000;

// The time in the pattern engine that one page's extraction may spend, all its patterns together.
// Once it is spent, the searches give up and what they found so far is kept.
inline constexpr std::chrono::milliseconds kPagePatternTime{100};

// The note of one page; never fails (a page with nothing readable gives empty texts, no media).
// Each picture address is kept once, in the order first found.
ExtractedNote extract_note(std::string_view final_url, std::string_view host, std::string_view page,
                           const SiteRule* rule);
// The same, with the pattern searches drawing on `budget`.
ExtractedNote extract_note(std::string_view final_url, std::string_view host, std::string_view page,
                           const SiteRule* rule, RegexBudget& budget);

// The JSON value that the page's script assigns to the variable (`name = {...}</script>`).
std::optional<SortedJson> read_state_variable(std::string_view page, std::string_view name);

}  // namespace tessary
