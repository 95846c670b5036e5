/*
 * Runs the shell operations that pages call, one function each: it reads and checks its arguments
 * from Args, acts for the calling window through the platform handle and answers with JSON.
 * run_shell_operation looks the name up in a static table and returns nothing for unknown names.
 * The argument helpers fail with invalid_args texts, and done turns a platform success into a null
 * reply. start_urls is shared state that the deep-link operation empties on its first read.
 */
#include "web/shell_operations.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "app/command_args.h"

namespace tessary {
namespace {

using platform::FileFilter;
using platform::MessageButtons;
using platform::MessageKind;

// A success replies null; a failure passes its error text through unchanged.
Result<Json> done(Result<void> r) {
  return r ? Result<Json>(Json(nullptr)) : Result<Json>(fail(r.error()));
}

// An optional argument: absent and null read as the default.
Result<bool> flag(const Args& args, std::string_view key, bool fallback) {
  auto v = args.value(key);
  // An absent key or an explicit null both give the fallback; any other non-boolean, even 0 or
  // "true", is refused.
  if (!v || (*v)->is_null()) return fallback;
  if (!(*v)->is_boolean())
    return fail(invalid_args(key, args.command(), invalid_type(**v, "a boolean")));
  return (*v)->get<bool>();
}

// An absent text becomes ""; a failure from optional_text is passed on unchanged.
Result<std::string> text_or_empty(const Args& args, std::string_view key) {
  auto v = args.optional_text(key);
  if (!v) return fail(v.error());
  return v->value_or("");
}

Result<std::vector<FileFilter>> filters(const Args& args) {
  std::vector<FileFilter> out;
  auto v = args.value("filters");
  // A missing or null "filters" gives an empty list rather than a failure.
  if (!v || (*v)->is_null()) return out;
  const auto bad = [&](const Json& found, std::string_view expected) {
    return fail(invalid_args("filters", args.command(), invalid_type(found, expected)));
  };
  // Every failure names the key "filters", even when the bad value sits deeper, such as a single
  // extension.
  if (!(*v)->is_array()) return bad(**v, "a sequence");
  for (const Json& item : **v) {
    if (!item.is_object()) return bad(item, "a map");
    FileFilter filter;
    // Inside a filter, a missing or null name or extensions leaves that field at its default, so
    // {} is a valid filter.
    if (auto name = item.find("name"); name != item.end() && !name->is_null()) {
      if (!name->is_string()) return bad(*name, "a string");
      filter.name = name->get<std::string>();
    }
    if (auto exts = item.find("extensions"); exts != item.end() && !exts->is_null()) {
      if (!exts->is_array()) return bad(*exts, "a sequence");
      for (const Json& ext : *exts) {
        if (!ext.is_string()) return bad(ext, "a string");
        filter.extensions.push_back(ext.get<std::string>());
      }
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// A window coordinate: a finite number, rounded to whole pixels.
Result<int> coordinate(const Args& args, std::string_view key) {
  auto n = args.number(key);
  if (!n) return fail(n.error());
  // Rounding comes before the range check, so 2147483647.4 rounds to 2147483647 and passes, while
  // NaN and infinities fail as not finite.
  const double rounded = std::round(*n);
  if (!std::isfinite(rounded) || rounded < std::numeric_limits<int>::min() ||
      rounded > std::numeric_limits<int>::max())
    return fail(invalid_args(key, args.command(), "coordinate out of range"));
  return static_cast<int>(rounded);
}

// Event names: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name) {
  // The empty name is refused. The test runs byte by byte, so any non-ASCII byte fails.
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<std::string> event_name(const Args& args) {
  auto event = args.text("event");
  if (!event) return fail(event.error());
  if (!valid_event_name(*event))
    return fail(invalid_args("event", args.command(), "invalid event name " + *event));
  return *event;
}

using Operation = Result<Json> (*)(const ShellOperationContext&, const Args&);

Result<Json> event_listen(const ShellOperationContext& ctx, const Args& args) {
  auto event = event_name(args);
  if (!event) return fail(event.error());
  // The reply is the value listen returns for this window and event, as JSON.
  return Json(ctx.listeners.listen(ctx.window_label, *event));
}

Result<Json> event_unlisten(const ShellOperationContext& ctx, const Args& args) {
  auto event = event_name(args);
  if (!event) return fail(event.error());
  auto id = args.integer("id");
  if (!id) return fail(id.error());
  // An id that is zero, negative or above the uint32 range is skipped without error; the reply is
  // null either way.
  if (*id > 0 && *id <= std::numeric_limits<std::uint32_t>::max())
    ctx.listeners.unlisten(ctx.window_label, *event, static_cast<std::uint32_t>(*id));
  return Json(nullptr);
}

// The start links go to the first caller only: a reloaded page must not capture them again.
Result<Json> deep_link_get_current(const ShellOperationContext& ctx, const Args&) {
  if (ctx.start_urls.empty()) return Json(nullptr);
  // std::exchange hands out the links and leaves the shared list empty in one step, so a second
  // call returns null.
  return Json(std::exchange(ctx.start_urls, {}));
}

Result<Json> window_set_theme(const ShellOperationContext& ctx, const Args& args) {
  auto theme = args.optional_text("theme");
  if (!theme) return fail(theme.error());
  platform::Theme value = platform::Theme::System;
  // An absent theme maps to System. Any present text other than "light" or "dark" fails.
  if (*theme == "light") {
    value = platform::Theme::Light;
  } else if (*theme == "dark") {
    value = platform::Theme::Dark;
  } else if (theme->has_value()) {
    return fail(invalid_args("theme", args.command(), "unknown theme " + **theme));
  }
  // The platform calls take an owned string, so the label view is copied.
  return done(ctx.app.windows().set_theme(std::string(ctx.window_label), value));
}

Result<Json> window_start_dragging(const ShellOperationContext& ctx, const Args&) {
  return done(ctx.app.windows().start_dragging(std::string(ctx.window_label)));
}

Result<Json> window_toggle_maximize(const ShellOperationContext& ctx, const Args&) {
  return done(ctx.app.windows().toggle_maximize(std::string(ctx.window_label)));
}

Result<Json> window_outer_position(const ShellOperationContext& ctx, const Args&) {
  auto p = ctx.app.windows().outer_position(std::string(ctx.window_label));
  if (!p) return fail(p.error());
  Json out = Json::object();
  out["x"] = p->x;
  out["y"] = p->y;
  return out;
}

Result<Json> window_set_position(const ShellOperationContext& ctx, const Args& args) {
  auto x = coordinate(args, "x");
  if (!x) return fail(x.error());
  auto y = coordinate(args, "y");
  if (!y) return fail(y.error());
  // Both coordinates are checked before the window moves, so a bad y leaves the window where it
  // was.
  return done(ctx.app.windows().set_position(std::string(ctx.window_label), {*x, *y}));
}

// The arguments both file dialogs take: title, defaultPath and filters.
template <class Options>
Result<void> read_file_dialog(const Args& args, Options& o) {
  // All three reads finish before o is touched, so a failing filter leaves the options unchanged.
  auto title = text_or_empty(args, "title");
  if (!title) return fail(title.error());
  auto path = text_or_empty(args, "defaultPath");
  if (!path) return fail(path.error());
  auto list = filters(args);
  if (!list) return fail(list.error());
  o.title = std::move(*title);
  o.default_path = std::move(*path);
  o.filters = std::move(*list);
  return {};
}

Result<Json> dialog_open(const ShellOperationContext& ctx, const Args& args) {
  platform::OpenDialogOptions o;
  if (auto read = read_file_dialog(args, o); !read) return fail(read.error());
  auto directory = flag(args, "directory", false);
  if (!directory) return fail(directory.error());
  auto multiple = flag(args, "multiple", false);
  if (!multiple) return fail(multiple.error());
  o.directory = *directory;
  o.multiple = *multiple;
  std::vector<std::string> chosen = ctx.app.dialogs().open(std::string(ctx.window_label), o);
  // No chosen paths replies null. Otherwise multiple decides between the whole list and the first
  // path alone.
  if (chosen.empty()) return Json(nullptr);
  if (o.multiple) return Json(chosen);
  return Json(chosen.front());
}

Result<Json> dialog_save(const ShellOperationContext& ctx, const Args& args) {
  platform::SaveDialogOptions o;
  if (auto read = read_file_dialog(args, o); !read) return fail(read.error());
  auto chosen = ctx.app.dialogs().save(std::string(ctx.window_label), o);
  // No chosen path replies null.
  if (!chosen) return Json(nullptr);
  return Json(*chosen);
}

Result<Json> dialog_message(const ShellOperationContext& ctx, const Args& args) {
  platform::MessageOptions o;
  auto message = args.text("message");
  if (!message) return fail(message.error());
  o.message = *message;
  // Each optional text is written through a pointer to its field, so one loop fills the title and
  // both labels; absent ones become empty.
  for (auto [key, field] : {std::pair{"title", &o.title}, std::pair{"okLabel", &o.ok_label},
                            std::pair{"cancelLabel", &o.cancel_label}}) {
    auto value = text_or_empty(args, key);
    if (!value) return fail(value.error());
    *field = *value;
  }
  auto kind = args.optional_text("kind");
  if (!kind) return fail(kind.error());
  // Kind defaults to "info" and buttons to "Ok" when absent, and both are matched
  // case-sensitively.
  const std::string k = kind->value_or("info");
  if (k == "info") {
    o.kind = MessageKind::Info;
  } else if (k == "warning") {
    o.kind = MessageKind::Warning;
  } else if (k == "error") {
    o.kind = MessageKind::Error;
  } else {
    return fail(invalid_args("kind", args.command(), "unknown kind " + k));
  }
  auto buttons = args.optional_text("buttons");
  if (!buttons) return fail(buttons.error());
  const std::string b = buttons->value_or("Ok");
  if (b == "Ok") {
    o.buttons = MessageButtons::Ok;
  } else if (b == "OkCancel") {
    o.buttons = MessageButtons::OkCancel;
  } else if (b == "YesNo") {
    o.buttons = MessageButtons::YesNo;
  } else {
    return fail(invalid_args("buttons", args.command(), "unknown buttons " + b));
  }
  // The reply is whatever the message dialog returns, as JSON.
  return Json(ctx.app.dialogs().message(std::string(ctx.window_label), o));
}

Result<Json> opener_open_url(const ShellOperationContext& ctx, const Args& args) {
  auto url = args.text("url");
  if (!url) return fail(url.error());
  // The URL is checked against the opener scope before the opener sees it, and the refusal names
  // the URL.
  if (!ctx.opener_scope.allows(*url)) return fail(url_not_allowed_text(*url));
  return done(ctx.app.opener().open_url(*url));
}

Result<Json> opener_reveal(const ShellOperationContext& ctx, const Args& args) {
  auto path = args.text("path");
  if (!path) return fail(path.error());
  return done(ctx.app.opener().reveal(*path));
}

const std::unordered_map<std::string_view, Operation>& operations() {
  // A function-local static, built once on first use. Its keys are string literals, so the
  // string_view keys stay valid for the program's life.
  static const std::unordered_map<std::string_view, Operation> table{
      {"plugin:event|listen", event_listen},
      {"plugin:event|unlisten", event_unlisten},
      {"plugin:deep-link|get_current", deep_link_get_current},
      {"plugin:window|set_theme", window_set_theme},
      {"plugin:window|start_dragging", window_start_dragging},
      {"plugin:window|toggle_maximize", window_toggle_maximize},
      {"plugin:window|outer_position", window_outer_position},
      {"plugin:window|set_position", window_set_position},
      {"plugin:dialog|open", dialog_open},
      {"plugin:dialog|save", dialog_save},
      {"plugin:dialog|message", dialog_message},
      {"plugin:opener|open_url", opener_open_url},
      {"plugin:opener|reveal_item_in_dir", opener_reveal},
  };
  return table;
}

}  // namespace

std::optional<Result<Json>> run_shell_operation(const ShellOperationContext& ctx,
                                                std::string_view name, const Json& args) {
  auto it = operations().find(name);
  // A name missing from the table gives nullopt, which keeps an unknown name apart from an
  // operation that failed.
  if (it == operations().end()) return std::nullopt;
  // Args is built with the operation name, and the helpers pass args.command() into each
  // invalid_args text.
  return it->second(ctx, Args(args, name));
}

}  // namespace tessary
