// Reads the whole list's `list_items` replies (at start-up and after a change of the whole library)
// and hands on each new list as a patch against the one before it, in messages small enough to
// take without holding up the page: the changed items in runs (a structured copy, which the page
// takes in about half the time it parses the same items' JSON), then the removals and the order.
// The changes the page reads by id are applied here too, so that the next whole read is compared
// with the list the page holds. It runs in the list's worker, or in the page where there is none.
import { patch_by_ids } from "./list_change";
import { KeyedList, diff_lists } from "./list_patch";
import type { Item } from "./library_types";
import { type CommandReply, type StreamedReply, replyValue } from "../../shared/command_reply";

/** A reply as the shell hands it over: its JSON text, or the address to read that text from. */
export type ListReply = CommandReply;

export type ReaderMessage =
  | { seq: number; kind: "items"; keys: string[]; items: Item[] }
  | { seq: number; kind: "done"; removed: string[]; order: string[] | null }
  | { seq: number; kind: "failed"; error: string };

/** A change the page read by id: the ids it named, and their items as they are now. */
export interface ReadById {
  named: string[];
  items: Item[];
}

/** Items per "items" message: the first run is about a screenful, the others larger. */
export const first_run = 200;
export const later_run = 500;

function error_text(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class ListReader {
  private held = new KeyedList();
  // The newest read handed on; an older one that ends after it is dropped.
  private shown = 0;

  constructor(
    private readonly post: (message: ReaderMessage) => void,
    private readonly read_streamed: (reply: StreamedReply) => Promise<unknown> = replyValue,
  ) {}

  /** Reads reply number `seq`; a failed read posts "failed" and keeps the list held so far. */
  async read(seq: number, reply: ListReply): Promise<void> {
    let value: unknown;
    try {
      value = typeof reply === "string" ? JSON.parse(reply) : await this.read_streamed(reply);
      if (!Array.isArray(value)) throw "the item list is not a list";
    } catch (error) {
      this.post({ seq, kind: "failed", error: error_text(error) });
      return;
    }
    if (seq < this.shown) return;
    const next = new KeyedList(value as Item[]);
    const patch = diff_lists(this.held, next);
    this.held = next;
    this.shown = seq;
    for (let from = 0, run = first_run; from < patch.items.length; from += run, run = later_run) {
      const keys = patch.keys.slice(from, from + run);
      this.post({ seq, kind: "items", keys, items: patch.items.slice(from, from + run) });
    }
    this.post({ seq, kind: "done", removed: patch.removed, order: patch.order });
  }

  /** Applies a change the page read by id, as the page applies it to its own list. */
  patch(change: ReadById): void {
    const items = patch_by_ids(this.held.items, new Set(change.named), change.items);
    if (items !== this.held.items) this.held = new KeyedList(items);
  }
}
