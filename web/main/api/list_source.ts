// The page's side of the item list: asks for `list_items`, hands the reply to the list's worker
// (or to a reader in the page where workers are not available), and applies the patches it gets
// back to the list it holds. Unchanged items keep their objects, and a read that changed nothing
// hands on nothing.
import { invokeReply } from "../../shared/event";
import { KeyedList, apply_patch } from "./list_patch";
import { ListReader, type ListReply, type ReaderMessage } from "./list_reader";
import type { Item } from "./library_types";

export interface ListSource {
  /** Reads the list again; each new list reaches `show`. */
  read(): void;
  close(): void;
}

interface Channel {
  send(seq: number, reply: ListReply): void;
  close(): void;
}

function page_channel(take: (message: ReaderMessage) => void): Channel {
  const reader = new ListReader(take);
  return { send: (seq, reply) => void reader.read(seq, reply), close: () => {} };
}

// The worker's script is a file of the page build, under the pages' own origin. A worker that
// cannot start gives way to the reader in the page.
function worker_channel(take: (message: ReaderMessage) => void, failed: () => void): Channel {
  const worker = new Worker(new URL("./list_worker.ts", import.meta.url), { type: "module" });
  worker.onmessage = (event: MessageEvent<ReaderMessage>) => take(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    failed();
  };
  return {
    send: (seq, reply) => worker.postMessage({ seq, reply }),
    close: () => worker.terminate(),
  };
}

export function open_list_source(show: (items: Item[]) => void): ListSource {
  let held = new KeyedList();
  let started = 0;
  let closed = false;
  // The changed entries of the patch being received.
  let keys: string[] = [];
  let items: Item[] = [];
  let receiving = 0;
  // While the first list comes in, the page shows its beginning, longer at each step.
  let shown_so_far = 0;

  const take = (message: ReaderMessage) => {
    if (closed) return;
    if (message.seq !== receiving) {
      receiving = message.seq;
      keys = [];
      items = [];
    }
    if (message.kind === "failed") {
      console.error(message.error);
      return;
    }
    if (message.kind === "items") {
      for (let at = 0; at < message.items.length; at++) {
        keys.push(message.keys[at]);
        items.push(message.items[at]);
      }
      if (held.items.length === 0 && items.length >= 2 * shown_so_far) {
        shown_so_far = items.length;
        show(items.slice());
      }
      return;
    }
    const patch = { keys, items, removed: message.removed, order: message.order };
    keys = [];
    items = [];
    receiving = 0;
    if (patch.keys.length === 0 && patch.removed.length === 0 && patch.order === null) return;
    held = apply_patch(held, patch);
    shown_so_far = 0;
    show(held.items as Item[]);
  };

  let channel: Channel;
  const use_page = () => {
    channel.close();
    channel = page_channel(take);
    source.read();
  };
  channel = typeof Worker === "undefined" ? page_channel(take) : worker_channel(take, use_page);

  const source: ListSource = {
    read() {
      const seq = ++started;
      invokeReply("list_items").then(
        (reply) => {
          if (!closed) channel.send(seq, reply);
        },
        (error) => console.error(error),
      );
    },
    close() {
      closed = true;
      channel.close();
    },
  };
  return source;
}
