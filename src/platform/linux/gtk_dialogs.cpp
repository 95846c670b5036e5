#include "platform/linux/gtk_dialogs.h"

#include <filesystem>

#include "platform/linux/gtk_emission_hook.h"

namespace tessary::platform {
namespace {

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      std::string pattern = ext == "*" ? "*" : "*." + ext;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// What a dialog is for, as far as its options tell: the kind of dialog and the kinds of file it
// offers (a save dialog given no filters: the extension of its file name).
std::string purpose_of(std::string_view kind, const std::vector<FileFilter>& filters,
                       const std::string& default_path = {}) {
  std::string purpose(kind);
  for (const FileFilter& f : filters) {
    for (const std::string& ext : f.extensions) purpose += " " + ext;
  }
  if (filters.empty() && !default_path.empty()) {
    purpose += " " + std::filesystem::path(default_path).extension().string();
  }
  return purpose;
}

// Opens the dialog in the folder the options name; else, for a bare file name or none, in the
// folder last used for the same purpose, else in the home folder (never the program's working
// folder, which GTK takes otherwise).
void set_start_folder(GtkFileChooser* chooser, const std::string& path, bool saving,
                      const std::string& remembered) {
  namespace fs = std::filesystem;
  const fs::path p(path);
  std::error_code ec;
  if (!path.empty() && fs::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
    return;
  }
  if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  } else if (!remembered.empty() && fs::is_directory(remembered, ec)) {
    gtk_file_chooser_set_current_folder(chooser, remembered.c_str());
  } else {
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  }
  if (saving && p.has_filename()) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
}

// GTK 3's file chooser turns its location entry's inline completion on when a typed folder fails
// to load (one that does not exist), with no list to complete from; every character typed after
// that makes the completion look for a common prefix in no list, and GTK logs a
// gtk_tree_model_get_iter_first critical for each. Inline completion with no list completes
// nothing, so it is turned off just before such an entry takes a character (the chooser turns it
// on again once a folder loads).
gboolean no_inline_completion_without_list(GSignalInvocationHint*, guint n_values,
                                           const GValue* values, gpointer) {
  if (n_values == 0 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
  auto* instance = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (!GTK_IS_ENTRY(instance)) return TRUE;
  GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(instance));
  if (completion && gtk_entry_completion_get_inline_completion(completion) &&
      !gtk_entry_completion_get_model(completion)) {
    gtk_entry_completion_set_inline_completion(completion, FALSE);
  }
  return TRUE;  // stay installed
}

// A dialog the caller gave no title is named for the program, not by GTK's program name.
const char* title_of(const std::string& title) {
  return title.empty() ? "Tessary" : title.c_str();
}

// The folder a chosen path was taken from.
std::string folder_of(const std::string& chosen) {
  return std::filesystem::path(chosen).parent_path().string();
}

}  // namespace

std::vector<std::string> GtkDialogs::open(const std::string& parent_label,
                                          const OpenDialogOptions& o) {
  add_emission_hook(GTK_TYPE_ENTRY, GTK_TYPE_EDITABLE, "insert-text",
                    no_inline_completion_without_list);
  GtkFileChooserAction action =
      o.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title_of(o.title), parent_of_(parent_label), action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, o.multiple);
  add_filters(chooser, o.filters);
  const std::string purpose = purpose_of(o.directory ? "folder" : "open", o.filters);
  set_start_folder(chooser, o.default_path, false, last_folders_[purpose]);
  std::vector<std::string> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* it = files; it; it = it->next) {
      chosen.emplace_back(static_cast<char*>(it->data));
      g_free(it->data);
    }
    g_slist_free(files);
  }
  g_object_unref(dialog);
  if (!chosen.empty()) last_folders_[purpose] = folder_of(chosen.front());
  return chosen;
}

std::optional<std::string> GtkDialogs::save(const std::string& parent_label,
                                            const SaveDialogOptions& o) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title_of(o.title), parent_of_(parent_label), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, o.filters);
  const std::string purpose = purpose_of("save", o.filters, o.default_path);
  set_start_folder(chooser, o.default_path, true, last_folders_[purpose]);
  std::optional<std::string> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = name;
      g_free(name);
    }
  }
  g_object_unref(dialog);
  if (chosen) last_folders_[purpose] = folder_of(*chosen);
  return chosen;
}

bool GtkDialogs::message(const std::string& parent_label, const MessageOptions& o) {
  GtkMessageType type = o.kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                        : o.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                         : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(parent_of_(parent_label), GTK_DIALOG_MODAL, type,
                                             GTK_BUTTONS_NONE, "%s", o.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title_of(o.title));
  auto label = [](const std::string& given, const char* fallback) {
    return given.empty() ? fallback : given.c_str();
  };
  switch (o.buttons) {
    case MessageButtons::Ok:
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(o.ok_label, "OK"), GTK_RESPONSE_OK);
      break;
    case MessageButtons::OkCancel:
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(o.cancel_label, "Cancel"),
                            GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(o.ok_label, "OK"), GTK_RESPONSE_OK);
      break;
    case MessageButtons::YesNo:
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(o.cancel_label, "No"), GTK_RESPONSE_NO);
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(o.ok_label, "Yes"), GTK_RESPONSE_YES);
      break;
  }
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
}

}  // namespace tessary::platform
