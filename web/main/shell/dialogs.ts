// The main page's only road to native dialogs, the browser and the file manager. Each function
// asks the desktop shell for one operation; a refusal rejects with the shell's error text.
import {
  message,
  open,
  openUrl,
  revealItemInDir,
  save,
  type DialogFilter,
  type MessageDialogOptions,
} from "../../shared/event";

export type { DialogFilter };

export interface OpenOptions {
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
  title?: string;
  defaultPath?: string;
}

export interface SaveOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

export type DialogKind = "info" | "warning" | "error";

/** A standard set, or the labels of custom buttons. */
export type MessageButtons =
  | "Ok"
  | "OkCancel"
  | "YesNo"
  | { ok: string }
  | { ok: string; cancel: string }
  | { yes: string; no: string; cancel: string };

export interface MessageOptions {
  title?: string;
  kind?: DialogKind;
  buttons?: MessageButtons;
}

export interface ConfirmOptions {
  title?: string;
  kind?: DialogKind;
  okLabel?: string;
  cancelLabel?: string;
}

/** The chosen path, a list of paths with `multiple`, or null when the user cancelled. */
export function open_dialog(options: OpenOptions = {}): Promise<string | string[] | null> {
  return open(options);
}

/** The chosen path, or null when the user cancelled. */
export function save_dialog(options: SaveOptions = {}): Promise<string | null> {
  return save(options);
}

interface ButtonLabels {
  shell: MessageDialogOptions;
  confirmed: string;
  declined: string;
}

function button_labels(buttons: MessageButtons): ButtonLabels {
  if (buttons === "Ok") return { shell: { buttons: "Ok" }, confirmed: "Ok", declined: "Ok" };
  if (buttons === "OkCancel")
    return { shell: { buttons: "OkCancel" }, confirmed: "Ok", declined: "Cancel" };
  if (buttons === "YesNo") return { shell: { buttons: "YesNo" }, confirmed: "Yes", declined: "No" };
  if ("yes" in buttons) {
    // The native box offers two answers; closing it counts as the "no" answer.
    return {
      shell: { buttons: "YesNo", okLabel: buttons.yes, cancelLabel: buttons.no },
      confirmed: buttons.yes,
      declined: buttons.no,
    };
  }
  if ("cancel" in buttons) {
    return {
      shell: { buttons: "OkCancel", okLabel: buttons.ok, cancelLabel: buttons.cancel },
      confirmed: buttons.ok,
      declined: buttons.cancel,
    };
  }
  return { shell: { buttons: "Ok", okLabel: buttons.ok }, confirmed: buttons.ok, declined: buttons.ok };
}

/** The native message box; resolves to the label of the button chosen. */
export async function message_dialog(text: string, options: MessageOptions = {}): Promise<string> {
  const labels = button_labels(options.buttons ?? "Ok");
  const confirmed = await message(text, {
    ...labels.shell,
    ...(options.title !== undefined && { title: options.title }),
    ...(options.kind !== undefined && { kind: options.kind }),
  });
  return confirmed ? labels.confirmed : labels.declined;
}

/** True exactly when the user chose the OK button. */
export async function confirm_dialog(
  text: string,
  options: string | ConfirmOptions = {},
): Promise<boolean> {
  const o: ConfirmOptions = typeof options === "string" ? { title: options } : options;
  const custom = o.okLabel !== undefined || o.cancelLabel !== undefined;
  const buttons: MessageButtons = custom
    ? { ok: o.okLabel ?? "Yes", cancel: o.cancelLabel ?? "No" }
    : "YesNo";
  const ok_label = custom ? (o.okLabel ?? "Yes") : "Yes";
  const chosen = await message_dialog(text, { title: o.title, kind: o.kind, buttons });
  return chosen === ok_label;
}

/** The system opens the URL with its default handler. */
export function open_link(url: string): Promise<void> {
  return openUrl(url);
}

/** The file manager shows each path selected. */
export async function reveal_file(path: string | string[]): Promise<void> {
  for (const one of typeof path === "string" ? [path] : path) await revealItemInDir(one);
}
