#include "archiving/rules_document.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <variant>

#include "archiving/site_rule_fields.h"

namespace tessary {
namespace {

// Where a value stands, for the reader's description of a mismatch ("sites[2].hosts[0]"): a chain
// of steps from a named root, written out only when a mismatch is described.
struct Where {
  const Where* parent = nullptr;
  std::string_view member;  // the root's name, or a member's name below the parent
  std::size_t index = 0;    // the element's index below the parent when `member` is empty

  Where(const char* root) : member(root) {}  // a root, named by its text
  Where(const Where& up, std::string_view name) : parent(&up), member(name) {}
  Where(const Where& up, std::size_t at) : parent(&up), index(at) {}

  std::string text() const {
    std::string out = parent ? parent->text() : std::string();
    if (parent && member.empty()) return out + fmt::format("[{}]", index);
    if (parent) out += '.';
    return out.append(member);
  }
};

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
      fmt::format("invalid type: {}, expected {} at {}", kind_text(found), expected, where.text()));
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
    return fail(fmt::format("invalid value: integer `{}`, expected i64 at {}", u, where.text()));
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return mismatch(where, v, "i64");
}

// ---- reading a value into a member: the member's type chooses the reader ----

Result<void> read_into(const SortedJson& v, const Where& where, std::string& out) {
  auto t = read_text(v, where);
  if (!t) return fail(t.error());
  out = std::move(*t);
  return {};
}

Result<void> read_into(const SortedJson& v, const Where& where, std::optional<std::string>& out) {
  auto t = read_optional_text(v, where);
  if (!t) return fail(t.error());
  out = std::move(*t);
  return {};
}

Result<void> read_into(const SortedJson& v, const Where& where, std::optional<std::int64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto n = read_integer(v, where);
  if (!n) return fail(n.error());
  out = *n;
  return {};
}

Result<void> read_into(const SortedJson& v, const Where& where, Rewrite& out);
Result<void> read_into(const SortedJson& v, const Where& where, VideoCandidate& out);

template <class T>
Result<void> read_into(const SortedJson& v, const Where& where, std::vector<T>& out) {
  if (!v.is_array()) return mismatch(where, v, "a sequence");
  std::vector<T> list;
  list.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto r = read_into(v[i], Where(where, i), list.emplace_back());
    if (!r) return r;
  }
  out = std::move(list);
  return {};
}

// A record written as an object (members by name) or as an array of its values in field order,
// with at least `min_array` of them.
template <class Record, std::size_t N>
Result<void> read_record(const SortedJson& v, const Where& where,
                         const std::array<RuleField<Record>, N>& fields, std::size_t min_array,
                         Record& out) {
  auto read_field = [&](const RuleField<Record>& field, const SortedJson& f, const Where& w) {
    return std::visit([&](auto member) { return read_into(f, w, out.*member); }, field.member);
  };
  if (v.is_object()) {
    for (const auto& field : fields) {
      auto it = v.find(field.key);
      if (it == v.end()) {
        if (field.required) return fail(fmt::format("missing field `{}` at {}", field.key, where.text()));
        continue;
      }
      auto r = read_field(field, *it, Where(where, field.key));
      if (!r) return r;
    }
    return {};
  }
  if (v.is_array()) {
    if (v.size() < min_array || v.size() > N) {
      return fail(fmt::format("invalid length {}, expected {} elements at {}", v.size(),
                              min_array == N ? fmt::format("{}", N) : fmt::format("at most {}", N),
                              where.text()));
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto r = read_field(fields[i], v[i], Where(where, i));
      if (!r) return r;
    }
    return {};
  }
  return mismatch(where, v, "a map or a sequence");
}

// The array forms of a rewrite and of a video candidate hold every value.
Result<void> read_into(const SortedJson& v, const Where& where, Rewrite& out) {
  return read_record(v, where, kRewriteFields, kRewriteFields.size(), out);
}

Result<void> read_into(const SortedJson& v, const Where& where, VideoCandidate& out) {
  return read_record(v, where, kVideoCandidateFields, kVideoCandidateFields.size(), out);
}

// Every field of a site may be left out, from the object form and from the end of the array form.
Result<SiteRule> read_site(const SortedJson& v, const Where& where) {
  SiteRule rule;
  auto r = read_record(v, where, kSiteRuleFields, 0, rule);
  if (!r) return fail(r.error());
  return rule;
}

// The raw sites are moved out of the document.
Result<Rules> read_document(SortedJson& doc) {
  Rules rules;
  if (auto it = doc.find("version"); it != doc.end()) {
    auto n = read_integer(*it, "version");
    if (!n) return fail(n.error());
    rules.version = *n;
  }
  if (auto it = doc.find("interstitialHosts"); it != doc.end()) {
    auto r = read_into(*it, "interstitialHosts", rules.interstitial_hosts);
    if (!r) return fail(r.error());
  }
  SortedJson& sites = doc.at("sites");
  if (!sites.is_array()) return mismatch("sites", sites, "a sequence");
  rules.sites.reserve(sites.size());
  rules.raw_sites.reserve(sites.size());
  const Where sites_at("sites");
  for (std::size_t i = 0; i < sites.size(); ++i) {
    auto site = read_site(sites[i], Where(sites_at, i));
    if (!site) return fail(site.error());
    rules.sites.push_back(std::move(*site));
    rules.raw_sites.push_back(std::move(sites[i]));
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
