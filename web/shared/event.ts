// The page side of the shell: named commands, events from the back end, file URLs of the asset
// protocol, and thin wrappers of the shell's dialog, opener and deep-link operations.
//
// A call is posted to the native message handler "tessary" as {key, cmd, args}; the handler answers
// with the command's value or rejects with one error text. The native side injects
// `window.__TESSARY__ = {invokeKey, label, loopbackBase, settings, fontFamilies}` into its own
// pages before any script runs, and delivers events by evaluating
// `window.__TESSARY_DELIVER__({event, payload})`.

import { type CommandReply, replyValue } from "./command_reply";

export interface TessaryPageInfo {
  invokeKey: string;
  label: string;
  /** The base address of the shell's loopback server ("http://127.0.0.1:<port>/<secret>"), which
   * serves video and large replies; "" without one. */
  loopbackBase?: string;
  /** The settings as `get_settings` answered them when the window was made; absent when unknown. */
  settings?: unknown;
  /** The font families installed on this machine; absent when the shell did not list them. */
  fontFamilies?: string[];
}

export interface TessaryEvent<T = unknown> {
  event: string;
  payload: T;
}

export type EventHandler<T = unknown> = (event: TessaryEvent<T>) => void;
export type UnlistenFn = () => Promise<void>;

interface NativeCall {
  key: string;
  cmd: string;
  args: Record<string, unknown>;
}

interface NativeHandler {
  // Resolves with the reply as JSON text: a JavaScript value handed across by the engine would
  // lose the key order of objects, which the replies keep. A large reply comes as the address of
  // its text instead (on the shell's loopback server), read once by a fetch that does not hold up
  // the window.
  postMessage(message: NativeCall): Promise<CommandReply>;
}

declare global {
  interface Window {
    __TESSARY__?: TessaryPageInfo;
    __TESSARY_DELIVER__?: (message: TessaryEvent) => void;
    webkit?: { messageHandlers?: { tessary?: NativeHandler } };
  }
}

/** The label of the window this page runs in ("main", "pet"). */
export function currentLabel(): string {
  return window.__TESSARY__?.label ?? "";
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** Calls a named command; resolves with its reply, rejects with its error text. */
export async function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const reply = await invokeReply(cmd, args);
  if (typeof reply === "string") return JSON.parse(reply) as T;
  try {
    return (await replyValue(reply)) as T;
  } catch (error) {
    throw errorText(error);
  }
}

/** Calls a named command; resolves with its reply unread (its text, or the address of a large
 * reply's text, to be read once with `replyValue`, by the page or by one of its workers), rejects
 * with its error text. */
export async function invokeReply(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<CommandReply> {
  const handler = window.webkit?.messageHandlers?.tessary;
  if (!handler) throw "the Tessary shell is not available";
  const key = window.__TESSARY__?.invokeKey ?? "";
  try {
    return await handler.postMessage({ key, cmd, args });
  } catch (error) {
    throw errorText(error);
  }
}

// Handlers by event name, each under a local number of its own.
const handlers = new Map<string, Map<number, EventHandler>>();
let nextLocalId = 1;

function deliver(message: TessaryEvent): void {
  const forEvent = handlers.get(message?.event);
  if (!forEvent) return;
  for (const handler of [...forEvent.values()]) {
    try {
      handler({ event: message.event, payload: message.payload });
    } catch (error) {
      console.error(error);
    }
  }
}

window.__TESSARY_DELIVER__ = deliver;

function removeLocal(event: string, localId: number): void {
  const forEvent = handlers.get(event);
  if (!forEvent) return;
  forEvent.delete(localId);
  if (forEvent.size === 0) handlers.delete(event);
}

/** Subscribes to a back-end event; resolves to the function that ends the subscription. */
export async function listen<T = unknown>(
  event: string,
  handler: EventHandler<T>,
): Promise<UnlistenFn> {
  const localId = nextLocalId++;
  let forEvent = handlers.get(event);
  if (!forEvent) {
    forEvent = new Map();
    handlers.set(event, forEvent);
  }
  forEvent.set(localId, handler as EventHandler);
  let id: number;
  try {
    id = await invoke<number>("plugin:event|listen", { event });
  } catch (error) {
    removeLocal(event, localId);
    throw error;
  }
  let ended = false;
  return async () => {
    if (ended) return;
    ended = true;
    removeLocal(event, localId);
    await invoke("plugin:event|unlisten", { event, id });
  };
}

/** The URL under which the page loads a file through the shell's asset protocol. */
export function convertFileSrc(path: string): string {
  return "tessary-asset://localhost/" + encodeURIComponent(path);
}

/**
 * The URL under which a video element plays a file: the web view's player reads only http:, so
 * the shell serves the same files from its loopback server. Without one, the asset URL.
 */
export function convertFileStreamSrc(path: string): string {
  const base = window.__TESSARY__?.loopbackBase;
  return base ? base + "/" + encodeURIComponent(path) : convertFileSrc(path);
}

// Native dialogs.

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  directory?: boolean;
  multiple?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  buttons?: "Ok" | "OkCancel" | "YesNo";
  okLabel?: string;
  cancelLabel?: string;
}

/** The chosen path (or paths with `multiple`), null when the user cancelled. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("plugin:dialog|open", { ...options });
}

/** The chosen path, null when the user cancelled. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke("plugin:dialog|save", { ...options });
}

/** True when the user confirmed (OK / Yes). */
export function message(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return invoke("plugin:dialog|message", { message: text, ...options });
}

// Opener.

export function openUrl(url: string): Promise<void> {
  return invoke("plugin:opener|open_url", { url });
}

export function revealItemInDir(path: string): Promise<void> {
  return invoke("plugin:opener|reveal_item_in_dir", { path });
}

// Deep links.

/** The tessary: URLs the program was started with, or null. */
export function getCurrentDeepLinks(): Promise<string[] | null> {
  return invoke("plugin:deep-link|get_current");
}
