// What every settings section body receives from the settings page.
import type { LibraryInfo } from "../api/library_types";
import type { Settings } from "../api/settings_types";
import type { ToastFn, UpdateSettings } from "../api/use_settings";

export interface SectionProps {
  /** The current settings. */
  settings: Settings;
  /** Applies a patch of changed keys at once and saves the whole settings. */
  update: UpdateSettings;
  /** The library figures; null until the first reply, refreshed after each library change. */
  info: LibraryInfo | null;
  /** Shows an already translated text as a toast. */
  onToast: ToastFn;
}
