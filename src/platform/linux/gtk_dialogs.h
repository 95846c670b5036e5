#pragma once
// Native dialogs on GTK: GtkFileChooserNative for open and save, GtkMessageDialog for messages.
// A file dialog opens where its options say, else in the folder the last dialog of the same
// purpose (kind and file types) was answered in during this run, else in the home folder.
#include <functional>
#include <map>
#include <string>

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
  std::map<std::string, std::string> last_folders_;  // by purpose
};

}  // namespace tessary::platform
