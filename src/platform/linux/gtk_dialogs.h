#pragma once
// Native dialogs on GTK: GtkFileChooserNative for open and save, GtkMessageDialog for messages.
#include <functional>

#include <gtk/gtk.h>

#include "platform/dialogs.h"

namespace tessary::platform {

class GtkDialogs final : public Dialogs {
 public:
  // `parent_of` gives the GTK window of a label, or null.
  explicit GtkDialogs(std::function<GtkWindow*(const std::string&)> parent_of)
      : parent_of_(std::move(parent_of)) {}
  std::vector<std::string> open(const std::string& parent_label,
                                const OpenDialogOptions& o) override;
  std::optional<std::string> save(const std::string& parent_label,
                                  const SaveDialogOptions& o) override;
  bool message(const std::string& parent_label, const MessageOptions& o) override;

 private:
  std::function<GtkWindow*(const std::string&)> parent_of_;
};

}  // namespace tessary::platform
