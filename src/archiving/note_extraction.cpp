/*
 * Builds an ExtractedNote from a fetched page in steps, each filling only what earlier ones left
 * empty: the JSON state a page script assigns, then the rule's selectors and raw-page patterns,
 * then meta tags and a shared text clean-up. Pictures from the state and the patterns gather in
 * one FoundPictures, which keeps each address once in first-found order until move_into hands them
 * to the note under the picture cap. Every pattern search, image rewrites and text removal
 * included, draws on one RegexBudget, so the order of the steps decides which searches still have
 * time.
 */
#include "archiving/note_extraction.h"

#include <algorithm>
#include <array>

#include "archiving/html_document.h"
#include "archiving/json_path.h"
#include "archiving/page_select.h"
#include "archiving/pattern_text.h"
#include "archiving/text_cleanup.h"
#include "archiving/url_text.h"
#include "common/regex.h"
#include "common/unicode_text.h"

namespace tessary {
namespace {

// Where a Live Photo's motion part stands inside one element of a rule's image list.
constexpr std::array<std::string_view, 3> kLiveVideoPaths = {
    "stream.h264.0.masterUrl", "stream.h265.0.masterUrl", "stream.h264.0.backupUrls.0"};

// Later paths are tried only when the earlier ones give no text.
std::optional<std::string> first_path_text(const SortedJson& value,
                                           const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (auto text = json_path_text(value, path)) return text;
  }
  return std::nullopt;
}

// Position after the white space that starts at `at`.
std::size_t skip_space(std::string_view text, std::size_t at) {
  while (const std::size_t len = space_length_at(text, at)) at += len;
  return at;
}

// The pictures of a page as its steps find them: each address once, in the order first found.
class FoundPictures {
 public:
  void add_image(std::string url) { images_.add(std::move(url)); }
  // A Live Photo whose still picture was found before adds nothing.
  void add_live_photo(std::string image, std::string video) {
    // The motion part is stored only when the still is newly added, which keeps videos_ at the
    // same index as its still in stills_.
    if (stills_.add(std::move(image))) videos_.push_back(std::move(video));
  }

  // Into the note: the Live Photos, then the images that are no Live Photo's still picture, up to
  // kMaxNotePictures in all; the count of those left out.
  void move_into(ExtractedNote& note) {
    // Example: 5 stills and 998 other images with room 1000. The loop keeps all 998 images, the
    // Live Photos take 5, room drops to 995, the images are cut to 995, and pictures_left_out is
    // 3.
    std::size_t room = kMaxNotePictures;
    std::size_t left_out = 0;
    for (std::string& url : images_.take()) {
      // An image that is also a Live Photo's still is skipped without being counted as left out,
      // since the Live Photo carries it.
      if (stills_.contains(url)) continue;
      if (note.images.size() < room) {
        note.images.push_back(std::move(url));
      } else {
        ++left_out;
      }
    }
    std::vector<std::string> stills = stills_.take();
    const std::size_t live = std::min(stills.size(), room);
    for (std::size_t i = 0; i < live; ++i) {
      // stills[i] and videos_[i] pair up because add_live_photo stores a video only for a still it
      // accepted.
      note.live_photos.push_back({std::move(stills[i]), std::move(videos_[i])});
    }
    left_out += stills.size() - live;
    room -= live;
    // The Live Photos go first: the images past the room they leave are dropped.
    if (note.images.size() > room) {
      left_out += note.images.size() - room;
      note.images.resize(room);
    }
    note.pictures_left_out = left_out;
    videos_.clear();
  }

 private:
  UniqueTexts images_;
  UniqueTexts stills_;
  std::vector<std::string> videos_;  // the motion part of each still, in their order
};

}  // namespace

// Takes the first place where `name` is followed by optional white space and a single '=', reads
// up to the next "</script>", trims it, strips trailing semicolons, turns every "undefined" into
// "null" and parses the result as JSON. That first assignment decides: when no "</script>" follows
// or the JSON does not parse, later mentions are not tried.
std::optional<SortedJson> read_state_variable(std::string_view page, std::string_view name) {
  // An empty name would be found at every position of the page.
  if (name.empty()) return std::nullopt;
  for (std::size_t hit = page.find(name); hit != std::string_view::npos;
       hit = page.find(name, hit + 1)) {
    const std::size_t at = skip_space(page, hit + name.size());
    if (at >= page.size() || page[at] != '=') continue;
    // "==" is a comparison, not an assignment.
    if (at + 1 < page.size() && page[at + 1] == '=') continue;
    const std::size_t start = at + 1;
    const std::size_t end = page.find("</script>", start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = trim_unicode(page.substr(start, end - start));
    while (!value.empty() && value.back() == ';') value.remove_suffix(1);
    const std::string json = replace_every(value, "undefined", "null");
    // With exceptions off, text that is not JSON gives a discarded value instead of throwing.
    SortedJson state = SortedJson::parse(json, nullptr, /*allow_exceptions=*/false);
    if (state.is_discarded()) return std::nullopt;
    return state;
  }
  return std::nullopt;
}

namespace {

// The steps of `extract_note`, in its order.

void extract_state_note(const SortedJson& state, const SiteRule& rule, ExtractedNote& note,
                        FoundPictures& pictures, RegexBudget& budget) {
  // With no notePaths the whole state is the note; otherwise the first path that resolves is used,
  // and when none resolves the note is left untouched.
  const SortedJson* found = nullptr;
  if (rule.notePaths.empty()) {
    found = &state;
  } else {
    for (const std::string& path : rule.notePaths) {
      found = json_path_get(state, path);
      if (found) break;
    }
  }
  if (!found) return;
  const SortedJson& object = *found;

  // A missing path leaves the text empty, so the page steps can fill it.
  note.title = rule.titlePath ? json_path_text(object, *rule.titlePath).value_or("") : "";
  note.text = rule.textPath ? json_path_text(object, *rule.textPath).value_or("") : "";
  note.author = first_path_text(object, rule.authorNamePaths);

  if (rule.imageListPath) {
    const SortedJson* list = json_path_get(object, *rule.imageListPath);
    if (list && list->is_array()) {
      for (const SortedJson& element : *list) {
        const auto url = first_path_text(element, rule.imageURLPaths);
        if (!url) continue;
        std::string image = apply_rewrites(rule.imageRewrites, unescape_js(*url), budget);
        std::optional<std::string> motion;
        for (std::string_view path : kLiveVideoPaths) {
          if ((motion = json_path_text(element, path))) break;
        }
        // An element that has a motion address but says livePhoto is false is kept as a plain
        // image.
        const bool marked_still = element.is_object() && element.contains("livePhoto") &&
                                  element["livePhoto"] == SortedJson(false);
        if (!motion || marked_still) {
          pictures.add_image(std::move(image));
        } else {
          pictures.add_live_photo(std::move(image), unescape_js(*motion));
        }
      }
    }
  }

  for (const VideoCandidate& candidate : rule.videoCandidates) {
    const auto value = json_path_text(object, candidate.path);
    if (!value) continue;
    // A template puts the found value in place of "$0"; only the first candidate with a value is
    // used.
    note.video = candidate.template_ ? replace_every(*candidate.template_, "$0", *value) : *value;
    break;
  }
}

void extract_page_fields(const HtmlDocument& document, std::string_view page, const SiteRule& rule,
                         ExtractedNote& note, FoundPictures& pictures, RegexBudget& budget) {
  // Each field is filled only when the state left it empty. The author falls back from selectors,
  // to patterns over the raw page, to a pattern over the title found so far.
  if (note.title.empty())
    note.title = select_first_text(document, rule.titleSelectors).value_or("");
  if (note.text.empty()) note.text = select_first_text(document, rule.textSelectors).value_or("");
  if (!note.author) note.author = select_first_text(document, rule.authorNameSelectors);
  if (!note.author) note.author = regex_first_capture(rule.authorNameHTMLPatterns, page, budget);
  if (!note.author && rule.authorNameTitlePattern) {
    note.author = regex_first_capture({*rule.authorNameTitlePattern}, note.title, budget);
  }

  // Media in the raw page, added to what the state gave. A pattern whose search gives up keeps
  // the matches found before that point; once the budget is spent, the later patterns find none.
  for (const std::string& pattern : rule.htmlLivePhotoPatterns) {
    const auto regex = Regex::compile_for(pattern, page);
    if (!regex) continue;
    regex->for_each(page, budget, [&](const RegexMatch& m) {
      const auto still = m.group(1);
      const auto motion = m.group(2);
      // A match that lacks either group adds nothing; returning true lets the search go on.
      if (!still || !motion) return true;
      pictures.add_live_photo(apply_rewrites(rule.imageRewrites, unescape_js(*still), budget),
                              unescape_js(*motion));
      return true;
    });
  }
  for (const std::string& pattern : rule.htmlImagePatterns) {
    const auto regex = Regex::compile_for(pattern, page);
    if (!regex) continue;
    regex->for_each(page, budget, [&](const RegexMatch& m) {
      if (const auto url = m.group(1)) {
        pictures.add_image(apply_rewrites(rule.imageRewrites, unescape_js(*url), budget));
      }
      return true;
    });
  }
}

void finish_note_text(const HtmlDocument& document, const SiteRule* rule, ExtractedNote& note,
                      RegexBudget& budget) {
  // Markup becomes text before the rule's removal patterns run on it.
  note.title = html_to_text(note.title);
  note.text = html_to_text(note.text);
  if (rule) {
    // The short title first, so that a pattern that spends the page's budget on the text leaves
    // it clean.
    note.title = remove_patterns(note.title, rule->textRemovePatterns, budget);
    note.text = remove_patterns(note.text, rule->textRemovePatterns, budget);
  }
  // The og:image fallback is used only when no step found any picture.
  if (note.images.empty() && note.live_photos.empty()) {
    if (const auto image = meta_content(document, "og:image")) note.images = {unescape_js(*image)};
  }
  note.title = collapse_unicode_space(note.title);
  note.text = std::string(trim_unicode(note.text));
  // An empty title takes the opening of the cleaned text, via first_chars with 40.
  if (note.title.empty()) note.title = std::string(first_chars(note.text, 40));
}

}  // namespace

ExtractedNote extract_note(std::string_view final_url, std::string_view host, std::string_view page,
                           const SiteRule* rule) {
  // Each call gets a fresh budget of kPagePatternTime.
  RegexBudget budget(kPagePatternTime);
  return extract_note(final_url, host, page, rule, budget);
}

ExtractedNote extract_note(std::string_view final_url, std::string_view host, std::string_view page,
                           const SiteRule* rule, RegexBudget& budget) {
  ExtractedNote note;
  note.final_url = std::string(final_url);
  note.host = std::string(host);
  const HtmlDocument document(page);
  FoundPictures pictures;
  // The state step runs only when the rule names a state variable. Without a rule, only the meta
  // tags and the clean-up apply.
  if (rule && rule->stateVariable) {
    if (const auto state = read_state_variable(page, *rule->stateVariable)) {
      extract_state_note(*state, *rule, note, pictures, budget);
    }
  }
  if (rule) extract_page_fields(document, page, *rule, note, pictures, budget);
  // move_into applies the picture cap before the meta-tag fallbacks, so the og:image fallback
  // later does not pass through FoundPictures.
  pictures.move_into(note);
  // og:title first, else the text of the <title> element.
  if (note.title.empty()) {
    note.title = meta_content(document, "og:title")
                     .or_else([&] { return select_first_text(document, {"title"}); })
                     .value_or("");
  }
  if (note.text.empty()) {
    note.text = meta_content(document, "og:description")
                    .or_else([&] { return meta_content(document, "description"); })
                    .value_or("");
  }
  finish_note_text(document, rule, note, budget);
  return note;
}

}  // namespace tessary
