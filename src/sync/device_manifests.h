#pragma once
// The first incoming step of a pass: the manifests of every device in the sync tree, read and
// checked, their records collected in listing order.
#include "sync/sync_pass.h"

namespace tessary {

// PROPFIND (Depth 1) of the devices folder, then a GET of every listed manifest in byte order of
// its name. Fills `remote_records`. Fails with the client's or listing's text,
// "同步清单无效：{cause}", "同步格式版本不兼容，请更新 Tessary" or the record check's text.
StepResult read_device_manifests(SyncPass& pass, AppState& state);

}  // namespace tessary
