#include "archiving/rules_document.h"

#include <fmt/format.h>

#include <array>
#include <limits>

namespace tessary {
namespace {

// Where a mismatch stands, for the reader's description ("sites[2].hosts[0]").
using Where = std::string;

std::string kind_text(const SortedJson& v) {
  switch (v.type()) {
    case SortedJson::value_t::null:
      return "null";
    case SortedJson::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case SortedJson::value_t::string:
      return fmt::format("string {}", v.dump());
    case SortedJson::value_t::number_integer:
    case SortedJson::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.dump());
    case SortedJson::value_t::number_float:
      return fmt::format("floating point `{}`", v.dump());
    case SortedJson::value_t::array:
      return "sequence";
    case SortedJson::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::unexpected<std::string> mismatch(const Where& where, const SortedJson& found,
                                      std::string_view expected) {
  return fail(
      fmt::format("invalid type: {}, expected {} at {}", kind_text(found), expected, where));
}

Result<std::string> read_text(const SortedJson& v, const Where& where) {
  if (!v.is_string()) return mismatch(where, v, "a string");
  return v.get<std::string>();
}

Result<std::optional<std::string>> read_optional_text(const SortedJson& v, const Where& where) {
  if (v.is_null()) return std::optional<std::string>{};
  auto t = read_text(v, where);
  if (!t) return fail(t.error());
  return std::optional<std::string>(std::move(*t));
}

// An integer written without point or exponent, within the signed 64-bit range.
Result<std::int64_t> read_integer(const SortedJson& v, const Where& where) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
    return fail(fmt::format("invalid value: integer `{}`, expected i64 at {}", u, where));
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return mismatch(where, v, "i64");
}

template <class T, class F>
Result<std::vector<T>> read_list(const SortedJson& v, const Where& where, F&& read_element) {
  if (!v.is_array()) return mismatch(where, v, "a sequence");
  std::vector<T> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto e = read_element(v[i], fmt::format("{}[{}]", where, i));
    if (!e) return fail(e.error());
    out.push_back(std::move(*e));
  }
  return out;
}

Result<std::vector<std::string>> read_texts(const SortedJson& v, const Where& where) {
  return read_list<std::string>(v, where, read_text);
}

// A record written as an object (members by name) or as an array of its values in key order.
// `read_field(index, value, where)` reads the value of field `index`.
template <std::size_t N, class F>
Result<void> read_record(const SortedJson& v, const Where& where,
                         const std::array<std::string_view, N>& keys,
                         const std::array<bool, N>& required, std::size_t min_array,
                         F&& read_field) {
  if (v.is_object()) {
    for (std::size_t i = 0; i < N; ++i) {
      auto it = v.find(std::string(keys[i]));
      if (it == v.end()) {
        if (required[i]) return fail(fmt::format("missing field `{}` at {}", keys[i], where));
        continue;
      }
      auto r = read_field(i, *it, fmt::format("{}.{}", where, keys[i]));
      if (!r) return r;
    }
    return {};
  }
  if (v.is_array()) {
    if (v.size() < min_array || v.size() > N) {
      return fail(fmt::format("invalid length {}, expected {} elements at {}", v.size(),
                              min_array == N ? fmt::format("{}", N) : fmt::format("at most {}", N),
                              where));
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto r = read_field(i, v[i], fmt::format("{}[{}]", where, i));
      if (!r) return r;
    }
    return {};
  }
  return mismatch(where, v, "a map or a sequence");
}

Result<Rewrite> read_rewrite(const SortedJson& v, const Where& where) {
  Rewrite out;
  auto r = read_record<2>(v, where, {"pattern", "template"}, {true, true}, 2,
                          [&](std::size_t i, const SortedJson& f, const Where& w) -> Result<void> {
                            auto t = read_text(f, w);
                            if (!t) return fail(t.error());
                            (i == 0 ? out.pattern : out.template_) = std::move(*t);
                            return {};
                          });
  if (!r) return fail(r.error());
  return out;
}

Result<VideoCandidate> read_video_candidate(const SortedJson& v, const Where& where) {
  VideoCandidate out;
  auto r = read_record<2>(v, where, {"path", "template"}, {true, false}, 2,
                          [&](std::size_t i, const SortedJson& f, const Where& w) -> Result<void> {
                            if (i == 0) {
                              auto t = read_text(f, w);
                              if (!t) return fail(t.error());
                              out.path = std::move(*t);
                            } else {
                              auto t = read_optional_text(f, w);
                              if (!t) return fail(t.error());
                              out.template_ = std::move(*t);
                            }
                            return {};
                          });
  if (!r) return fail(r.error());
  return out;
}

Result<SiteRule> read_site(const SortedJson& v, const Where& where) {
  static constexpr std::array<std::string_view, 21> kKeys = {"id",
                                                             "name",
                                                             "version",
                                                             "hosts",
                                                             "stateVariable",
                                                             "notePaths",
                                                             "titlePath",
                                                             "textPath",
                                                             "titleSelectors",
                                                             "textSelectors",
                                                             "textRemovePatterns",
                                                             "imageListPath",
                                                             "imageURLPaths",
                                                             "imageRewrites",
                                                             "htmlImagePatterns",
                                                             "htmlLivePhotoPatterns",
                                                             "videoCandidates",
                                                             "authorNamePaths",
                                                             "authorNameSelectors",
                                                             "authorNameTitlePattern",
                                                             "authorNameHTMLPatterns"};
  SiteRule rule;
  auto set_text = [](std::string& target, const SortedJson& f, const Where& w) -> Result<void> {
    auto t = read_text(f, w);
    if (!t) return fail(t.error());
    target = std::move(*t);
    return {};
  };
  auto set_optional = [](std::optional<std::string>& target, const SortedJson& f,
                         const Where& w) -> Result<void> {
    auto t = read_optional_text(f, w);
    if (!t) return fail(t.error());
    target = std::move(*t);
    return {};
  };
  auto set_texts = [](std::vector<std::string>& target, const SortedJson& f,
                      const Where& w) -> Result<void> {
    auto t = read_texts(f, w);
    if (!t) return fail(t.error());
    target = std::move(*t);
    return {};
  };
  auto read_field = [&](std::size_t i, const SortedJson& f, const Where& w) -> Result<void> {
    switch (i) {
      case 0:
        return set_text(rule.id, f, w);
      case 1:
        return set_optional(rule.name, f, w);
      case 2: {
        if (f.is_null()) {
          rule.version.reset();
          return {};
        }
        auto n = read_integer(f, w);
        if (!n) return fail(n.error());
        rule.version = *n;
        return {};
      }
      case 3:
        return set_texts(rule.hosts, f, w);
      case 4:
        return set_optional(rule.stateVariable, f, w);
      case 5:
        return set_texts(rule.notePaths, f, w);
      case 6:
        return set_optional(rule.titlePath, f, w);
      case 7:
        return set_optional(rule.textPath, f, w);
      case 8:
        return set_texts(rule.titleSelectors, f, w);
      case 9:
        return set_texts(rule.textSelectors, f, w);
      case 10:
        return set_texts(rule.textRemovePatterns, f, w);
      case 11:
        return set_optional(rule.imageListPath, f, w);
      case 12:
        return set_texts(rule.imageURLPaths, f, w);
      case 13: {
        auto l = read_list<Rewrite>(f, w, read_rewrite);
        if (!l) return fail(l.error());
        rule.imageRewrites = std::move(*l);
        return {};
      }
      case 14:
        return set_texts(rule.htmlImagePatterns, f, w);
      case 15:
        return set_texts(rule.htmlLivePhotoPatterns, f, w);
      case 16: {
        auto l = read_list<VideoCandidate>(f, w, read_video_candidate);
        if (!l) return fail(l.error());
        rule.videoCandidates = std::move(*l);
        return {};
      }
      case 17:
        return set_texts(rule.authorNamePaths, f, w);
      case 18:
        return set_texts(rule.authorNameSelectors, f, w);
      case 19:
        return set_optional(rule.authorNameTitlePattern, f, w);
      case 20:
        return set_texts(rule.authorNameHTMLPatterns, f, w);
      default:
        return {};
    }
  };
  std::array<bool, 21> required{};
  auto r = read_record<21>(v, where, kKeys, required, 0, read_field);
  if (!r) return fail(r.error());
  return rule;
}

Result<Rules> read_document(const SortedJson& doc) {
  Rules rules;
  if (auto it = doc.find("version"); it != doc.end()) {
    auto n = read_integer(*it, "version");
    if (!n) return fail(n.error());
    rules.version = *n;
  }
  if (auto it = doc.find("interstitialHosts"); it != doc.end()) {
    auto hosts = read_texts(*it, "interstitialHosts");
    if (!hosts) return fail(hosts.error());
    rules.interstitial_hosts = std::move(*hosts);
  }
  const SortedJson& sites = doc.at("sites");
  if (!sites.is_array()) return mismatch("sites", sites, "a sequence");
  for (std::size_t i = 0; i < sites.size(); ++i) {
    auto site = read_site(sites[i], fmt::format("sites[{}]", i));
    if (!site) return fail(site.error());
    rules.sites.push_back(std::move(*site));
    rules.raw_sites.push_back(sites[i]);
  }
  return rules;
}

}  // namespace

Result<SortedJson> parse_sorted_json(std::string_view text) {
  try {
    return SortedJson::parse(text);
  } catch (const SortedJson::exception& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag; keep "parse error at line L,
    // column C: ...".
    if (auto close = what.find("] ");
        what.starts_with("[json.exception.") && close != std::string::npos) {
      what.erase(0, close + 2);
    }
    return fail(what);
  }
}

Result<SiteRule> read_site_rule(const SortedJson& value) {
  return read_site(value, "site");
}

Result<Rules> parse_rules_json(std::string_view text) {
  auto parsed = parse_sorted_json(text);
  if (!parsed) return fail(with_cause("不是有效的 JSON", parsed.error()));
  SortedJson& value = *parsed;
  SortedJson document;
  if (value.is_object() && value.contains("sites")) {
    document = std::move(value);
  } else if (value.is_object() && value.contains("id")) {
    document = SortedJson::object();
    auto version = value.find("version");
    document["version"] = version != value.end() ? *version : SortedJson(1);
    document["sites"] = SortedJson::array({std::move(value)});
  } else {
    return fail("JSON 中没有 sites 规则列表");
  }
  auto rules = read_document(document);
  if (!rules) return fail(with_cause("规则格式不正确", rules.error()));
  return rules;
}

}  // namespace tessary
