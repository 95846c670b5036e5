// Runs one action of the viewer and reports it as one toast: its success text or the error.
import { error_text, translate_text } from "../i18n/translate";

export type ToastAction = (action: () => Promise<unknown>, success?: string) => Promise<boolean>;

/** Resolves true when the action succeeded. */
export function toast_action(on_toast: (text: string) => void): ToastAction {
  return async (action, success) => {
    try {
      await action();
    } catch (error) {
      on_toast(error_text(error));
      return false;
    }
    if (success !== undefined) on_toast(translate_text(success));
    return true;
  };
}
