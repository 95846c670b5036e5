#pragma once
// The system clipboard as Unicode text. Implementations read on the main thread; a call from
// another thread asks the main thread and waits for the answer.
#include <optional>
#include <string>

#include "common/result.h"

namespace tessary::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The text on the clipboard, none when it holds no text, or a failure text.
  virtual Result<std::optional<std::string>> read_text() = 0;
};

}  // namespace tessary::platform
