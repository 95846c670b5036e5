// The native folder chooser, for settings that name a folder.
import { open_dialog } from "../../shell/dialogs";

/** The chosen folder, or null when the dialog was cancelled. A refused dialog rejects. */
export async function pick_folder(): Promise<string | null> {
  const chosen = await open_dialog({ directory: true, multiple: false });
  return typeof chosen === "string" ? chosen : null;
}
