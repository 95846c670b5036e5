#pragma once
// The package description: name, semantic version, authors, description and package name.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // after "-", empty when none
  std::string build;        // after "+", empty when none

  // "major.minor.patch", then "-pre-release" and "+build" when present.
  std::string version_text() const;
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]": numbers without leading zeros, dot-separated
// identifiers of ASCII letters, digits and "-" (numeric pre-release identifiers without leading
// zeros). Anything else fails with a text naming the version.
Result<SemanticVersion> parse_version(std::string_view text);

struct PackageDescription {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The program's own, its version parsed from kVersionText.
PackageDescription package_description();

}  // namespace tessary
