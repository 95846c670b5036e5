#include "archiving/note_extraction.h"

#include <algorithm>
#include <array>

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

bool has_live_photo_image(const std::vector<LivePhoto>& photos, std::string_view image) {
  return std::any_of(photos.begin(), photos.end(),
                     [&](const LivePhoto& p) { return p.image == image; });
}

}  // namespace

std::optional<SortedJson> read_state_variable(std::string_view page, std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (std::size_t hit = page.find(name); hit != std::string_view::npos;
       hit = page.find(name, hit + 1)) {
    const std::size_t at = skip_space(page, hit + name.size());
    if (at >= page.size() || page[at] != '=') continue;
    if (at + 1 < page.size() && page[at + 1] == '=') continue;
    const std::size_t start = at + 1;
    const std::size_t end = page.find("</script>", start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = trim_unicode(page.substr(start, end - start));
    while (!value.empty() && value.back() == ';') value.remove_suffix(1);
    const std::string json = replace_every(value, "undefined", "null");
    SortedJson state = SortedJson::parse(json, nullptr, /*allow_exceptions=*/false);
    if (state.is_discarded()) return std::nullopt;
    return state;
  }
  return std::nullopt;
}

void extract_state_note(const SortedJson& state, const SiteRule& rule, ExtractedNote& note,
                        RegexBudget& budget) {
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
        const bool marked_still = element.is_object() && element.contains("livePhoto") &&
                                  element["livePhoto"] == SortedJson(false);
        if (!motion || marked_still) {
          push_unique(note.images, std::move(image));
        } else {
          note.live_photos.push_back({std::move(image), unescape_js(*motion)});
        }
      }
    }
  }

  for (const VideoCandidate& candidate : rule.videoCandidates) {
    const auto value = json_path_text(object, candidate.path);
    if (!value) continue;
    note.video = candidate.template_ ? replace_every(*candidate.template_, "$0", *value) : *value;
    break;
  }
}

void extract_page_fields(const HtmlDocument& document, std::string_view page, const SiteRule& rule,
                         ExtractedNote& note, RegexBudget& budget) {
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
      if (!still || !motion) return true;
      std::string image = apply_rewrites(rule.imageRewrites, unescape_js(*still), budget);
      if (!has_live_photo_image(note.live_photos, image)) {
        note.live_photos.push_back({std::move(image), unescape_js(*motion)});
      }
      return true;
    });
  }
  for (const std::string& pattern : rule.htmlImagePatterns) {
    const auto regex = Regex::compile_for(pattern, page);
    if (!regex) continue;
    regex->for_each(page, budget, [&](const RegexMatch& m) {
      if (const auto url = m.group(1)) {
        push_unique(note.images, apply_rewrites(rule.imageRewrites, unescape_js(*url), budget));
      }
      return true;
    });
  }
}

void finish_note_text(const HtmlDocument& document, const SiteRule* rule, ExtractedNote& note,
                      RegexBudget& budget) {
  note.title = html_to_text(note.title);
  note.text = html_to_text(note.text);
  if (rule) {
    // The short title first, so that a pattern that spends the page's budget on the text leaves
    // it clean.
    note.title = remove_patterns(note.title, rule->textRemovePatterns, budget);
    note.text = remove_patterns(note.text, rule->textRemovePatterns, budget);
  }
  if (note.images.empty() && note.live_photos.empty()) {
    if (const auto image = meta_content(document, "og:image")) note.images = {unescape_js(*image)};
  }
  std::erase_if(note.images, [&](const std::string& url) {
    return has_live_photo_image(note.live_photos, url);
  });
  note.title = collapse_unicode_space(note.title);
  note.text = std::string(trim_unicode(note.text));
  if (note.title.empty()) note.title = std::string(first_chars(note.text, 40));
}

ExtractedNote extract_note(std::string_view final_url, std::string_view host, std::string_view page,
                           const SiteRule* rule) {
  RegexBudget budget(kPagePatternTime);
  return extract_note(final_url, host, page, rule, budget);
}

ExtractedNote extract_note(std::string_view final_url, std::string_view host, std::string_view page,
                           const SiteRule* rule, RegexBudget& budget) {
  ExtractedNote note;
  note.final_url = std::string(final_url);
  note.host = std::string(host);
  const HtmlDocument document(page);
  if (rule && rule->stateVariable) {
    if (const auto state = read_state_variable(page, *rule->stateVariable)) {
      extract_state_note(*state, *rule, note, budget);
    }
  }
  if (rule) extract_page_fields(document, page, *rule, note, budget);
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
