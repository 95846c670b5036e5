#pragma once
// The application handle: every platform facility the core reaches, behind one object. The Linux
// program hands out its GTK implementation; tests hand out the in-memory fake.
#include "platform/clipboard.h"
#include "platform/credential_store.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/global_shortcuts.h"
#include "platform/main_loop.h"
#include "platform/opener.h"
#include "platform/popup_menu.h"
#include "platform/system_paths.h"
#include "platform/tray.h"
#include "platform/windows.h"

namespace tessary::platform {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual Windows& windows() = 0;
  virtual Events& events() = 0;
  virtual MainLoop& main_loop() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual Opener& opener() = 0;
  virtual SystemPaths& paths() = 0;
  virtual Clipboard& clipboard() = 0;
  virtual CredentialStore& credentials() = 0;
  virtual Tray& tray() = 0;
  virtual GlobalShortcuts& shortcuts() = 0;
  virtual PopupMenus& menus() = 0;
};

}  // namespace tessary::platform
