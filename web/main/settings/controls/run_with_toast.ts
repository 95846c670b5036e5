// Runs one command for a settings action and reports its outcome as a toast.
import type { ToastFn } from "../../api/use_settings";
import { error_text } from "../../i18n/translate";

/** True when the command succeeded; a failure is shown as its error text and not passed on. */
export async function run_with_toast<T>(
  action: () => Promise<T>,
  onToast: ToastFn,
  successText?: (result: T) => string,
): Promise<boolean> {
  let result: T;
  try {
    result = await action();
  } catch (error) {
    onToast(error_text(error));
    return false;
  }
  if (successText) onToast(successText(result));
  return true;
}
