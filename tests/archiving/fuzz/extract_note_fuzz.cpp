// libFuzzer target: extract_note on any page, with every built-in site rule and without a rule.
// The first input byte chooses the rule; the rest is the page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "archiving/note_extraction.h"
#include "archiving/site_rules_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tessary::Rules rules = tessary::merge_builtin_rules(std::nullopt);
  if (size == 0) return 0;
  const std::size_t choice = data[0] % (rules.sites.size() + 1);
  const tessary::SiteRule* rule = choice < rules.sites.size() ? &rules.sites[choice] : nullptr;
  const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
  const tessary::ExtractedNote note =
      tessary::extract_note("https://example.com/p", "example.com", page, rule);
  // Every live photo's image is gone from the still images.
  for (const auto& live : note.live_photos) {
    for (const auto& image : note.images) {
      if (image == live.image) __builtin_trap();
    }
  }
  return 0;
}
