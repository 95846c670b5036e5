#include "url/domain_to_ascii.h"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/ascii.h"

namespace tessary {
namespace {

// Errors that ToASCII reports only for CheckHyphens and VerifyDnsLength, both off here.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One processor for the whole program: ICU allows concurrent use once it is open.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    if (U_FAILURE(status)) opened = nullptr;
    return std::unique_ptr<UIDNA, IdnaCloser>(opened);
  }();
  return idna.get();
}

// True when no label needs UTS #46: all ASCII, and no label starts with "xn--" in any case.
bool plain_ascii(std::string_view domain) {
  bool label_start = true;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (static_cast<unsigned char>(domain[i]) >= 0x80) return false;
    if (label_start && domain.size() - i >= 4 && ascii_lower(domain[i]) == 'x' &&
        ascii_lower(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-')
      return false;
    label_start = domain[i] == '.';
  }
  return true;
}

Result<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (!idna) return fail("IDNA is not available");
  // Punycode grows a label by a few bytes at most over its UTF-8 length.
  std::string out(domain.size() * 2 + 64, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    std::int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                               out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return fail(with_cause("invalid domain", u_errorName(status)));
    if (info.errors & ~kIgnoredErrors) return fail("invalid domain");
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string out;
  if (plain_ascii(domain)) {
    out.assign(domain);
    for (char& c : out) c = ascii_lower(c);
  } else {
    auto ascii = uts46_to_ascii(domain);
    if (!ascii) return ascii;
    out = std::move(*ascii);
  }
  if (out.empty()) return fail("empty host");
  return out;
}

}  // namespace tessary
