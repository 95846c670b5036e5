#pragma once
// An RGBA picture as a GdkPixbuf, for the window and tray icons.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "common/result.h"
#include "platform/windows.h"

namespace tessary::platform {

// A new pixbuf that shares nothing with `image` (the caller unrefs it); fails with "invalid icon
// image" when the size and the pixels do not agree.
Result<GdkPixbuf*> pixbuf_from_rgba(const RgbaImage& image);

}  // namespace tessary::platform
