#pragma once
// Native message, open and save dialogs, run on the main thread; they return when the user answers.
#include <optional>
#include <string>
#include <vector>

namespace tessary::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct OpenDialogOptions {
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
  bool directory = false;
  bool multiple = false;
};

struct SaveDialogOptions {
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
};

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };

struct MessageOptions {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::string ok_label;
  std::string cancel_label;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen paths; empty when the user cancelled.
  virtual std::vector<std::string> open(const std::string& parent_label,
                                        const OpenDialogOptions& o) = 0;
  virtual std::optional<std::string> save(const std::string& parent_label,
                                          const SaveDialogOptions& o) = 0;
  // True when the user confirmed (OK / Yes).
  virtual bool message(const std::string& parent_label, const MessageOptions& o) = 0;
};

}  // namespace tessary::platform
