#pragma once
// libzip's own texts for its failures.
#include <string>

#include <zip.h>

namespace tessary {

// The text of a libzip error code (ZIP_ER_*).
std::string zip_code_text(int code);
// The text of the last failure on an open archive.
std::string zip_archive_text(zip_t* archive);

}  // namespace tessary
