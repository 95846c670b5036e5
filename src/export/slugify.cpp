#include "export/slugify.h"

namespace tessary {

std::string slugify(std::string_view) { return "item"; }

}  // namespace tessary
