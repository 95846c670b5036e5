/*
 * Builds and writes export files: a site rule's raw JSON or a fixed example document goes through
 * write_export_file, which stages the bytes in a fresh temporary file beside the destination and
 * renames it into place. export_rule finds the rule by id in the parallel sites and raw_sites
 * lists and rebuilds the raw site as an object before dumping it.
 */
#include "archiving/rule_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "archiving/site_rule_fields.h"

namespace tessary {
namespace {

constexpr std::string_view kExample =
    "{\n"
    "  \"version\": 1,\n"
    "  \"sites\": [{\n"
    "    \"id\": \"example\",\n"
    "    \"name\": \"示例平台\",\n"
    "    \"hosts\": [\"example.com\"],\n"
    "    \"titleSelectors\": [\"meta[property='og:title']\", \"h1\"],\n"
    "    \"textSelectors\": [\"article\", \"meta[name='description']\"],\n"
    "    \"authorNameSelectors\": [\"meta[name='author']\"],\n"
    "    \"htmlImagePatterns\": "
    "[\"<meta[^>]+property=['\\\"]og:image['\\\"][^>]+content=['\\\"]([^'\\\"]+)\"]\n"
    "  }]\n"
    "}\n";

std::string system_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

// A site given in the array form, as the object of the same members (absent ones left out).
SortedJson as_object(const SortedJson& site) {
  if (site.is_object()) return site;
  SortedJson object = SortedJson::object();
  if (!site.is_array()) return object;
  // Array position i maps to field i; extra positions are ignored and null ones omitted, so a
  // three-element array with a null in the middle yields two members.
  for (std::size_t i = 0; i < site.size() && i < kSiteRuleFields.size(); ++i) {
    if (!site[i].is_null()) object[std::string(kSiteRuleFields[i].key)] = site[i];
  }
  return object;
}

}  // namespace

std::string_view example_rules_document() {
  return kExample;
}

Result<void> write_export_file(const std::filesystem::path& dest, std::string_view bytes) {
  // A new file of a name no other has, created with the usual mode of new files.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  std::string name;
  int fd = -1;
  // Up to 100 names are tried; only EEXIST moves on to another name, and any other open error is
  // returned at once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    name = dest.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random());
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(system_text(errno));
  }
  if (fd < 0) return fail(system_text(EEXIST));
  int error = 0;
  for (std::size_t done = 0; done < bytes.size() && !error;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // The bytes are synced before the rename so they reach the disk before the file takes dest's
  // name; the first error recorded wins.
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(name.c_str(), dest.c_str()) != 0) error = errno;
  // Any failure removes the temporary file; since rename is the last step, dest is untouched.
  if (error) {
    ::unlink(name.c_str());
    return fail(system_text(error));
  }
  return {};
}

Result<void> export_rule(const Rules& rules, std::string_view id,
                         const std::filesystem::path& dest) {
  for (std::size_t i = 0; i < rules.sites.size(); ++i) {
    const SiteRule& site = rules.sites[i];
    if (site.id != id) continue;
    SortedJson object = as_object(rules.raw_sites[i]);
    // Overwrites any version the raw site carried.
    object["version"] = site.version.value_or(rules.version);
    std::string text;
    try {
      // A throw from dump becomes the returned error.
      text = object.dump(2);
    } catch (const SortedJson::exception& e) {
      return fail(e.what());
    }
    return write_export_file(dest, text);
  }
  return fail("找不到这条规则");
}

Result<void> export_rule_example(const std::filesystem::path& dest) {
  return write_export_file(dest, kExample);
}

}  // namespace tessary
