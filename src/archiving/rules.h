#pragma once
// The merged site rules (built-in set and the user's parser-rules.json).
// Placeholder until the site-rule model lands.
namespace tessary {

struct Rules {};

}  // namespace tessary
