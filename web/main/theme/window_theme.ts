// The desktop window's own theme, kept in step with the page. The shell's window module is loaded
// on first use only.

type WindowModule = typeof import("../../shared/window");

let window_module: Promise<WindowModule> | null = null;

/** Asks the current window to take the appearance ("system" follows the system); never fails. */
export async function set_window_theme(appearance: string): Promise<void> {
  try {
    window_module ??= import("../../shared/window").catch((error: unknown) => {
      window_module = null;
      throw error;
    });
    const { getCurrentWindow } = await window_module;
    const theme = appearance === "light" || appearance === "dark" ? appearance : null;
    await getCurrentWindow().setTheme(theme);
  } catch {
    // The page keeps its own appearance whatever the window does.
  }
}
