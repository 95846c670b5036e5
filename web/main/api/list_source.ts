// The page's side of the item list. At mount, and when a change says the whole library may have
// changed, it asks for `list_items`, hands the reply to the list's worker (or to a reader in the
// page where workers are not available) and applies the patch it gets back. Any other change it
// reads by id (`get_items`) and applies to the list it holds, telling the reader the same. Changes
// are taken one at a time, in order: those that come meanwhile are read together after it, so
// that nothing is missed and nothing is shown older than it is. Unchanged items keep their
// objects, and a read that changed nothing hands on nothing.
import { invoke, invokeReply } from "../../shared/event";
import { type LibraryChange, merge_changes, patch_by_ids, whole_change } from "./list_change";
import { KeyedList, apply_patch } from "./list_patch";
import { ListReader, type ListReply, type ReadById, type ReaderMessage } from "./list_reader";
import type { Item } from "./library_types";
import type { WorkerMessage } from "./list_worker";

export interface ListSource {
  /** Reads the whole list; each new list reaches `show`. */
  read(): void;
  /** Takes one "library-changed". */
  changed(change: LibraryChange): void;
  close(): void;
}

interface Channel {
  send(seq: number, reply: ListReply): void;
  patch(change: ReadById): void;
  close(): void;
}

function page_channel(take: (message: ReaderMessage) => void): Channel {
  const reader = new ListReader(take);
  return {
    send: (seq, reply) => void reader.read(seq, reply),
    patch: (change) => reader.patch(change),
    close: () => {},
  };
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
  const post = (message: WorkerMessage) => worker.postMessage(message);
  return {
    send: (seq, reply) => post({ seq, reply }),
    patch: (change) => post({ patch: change }),
    close: () => worker.terminate(),
  };
}

export function open_list_source(show: (items: Item[]) => void): ListSource {
  // The list as shown, and the same with its keys once a whole read needed them.
  let items: readonly Item[] = [];
  let keyed: KeyedList | null = new KeyedList();
  let closed = false;
  // The changes not yet read, merged; whether one is being read.
  let waiting: LibraryChange | null = null;
  let busy = false;
  // The whole read under way: its number, and what ends it.
  let started = 0;
  let whole: { seq: number; end: (ok: boolean) => void } | null = null;
  // A whole read that failed leaves changes unseen: the next change reads the whole list again.
  let needs_whole = false;
  // The changed entries of the patch being received.
  let keys: string[] = [];
  let received: Item[] = [];
  let receiving = 0;
  // While the first list comes in, the page shows its beginning, longer at each step.
  let shown_so_far = 0;

  const take = (message: ReaderMessage) => {
    if (closed) return;
    if (message.seq !== receiving) {
      receiving = message.seq;
      keys = [];
      received = [];
    }
    if (message.kind === "failed") {
      console.error(message.error);
      end_whole(message.seq, false);
      return;
    }
    if (message.kind === "items") {
      for (let at = 0; at < message.items.length; at++) {
        keys.push(message.keys[at]);
        received.push(message.items[at]);
      }
      if (items.length === 0 && received.length >= 2 * shown_so_far) {
        shown_so_far = received.length;
        show(received.slice());
      }
      return;
    }
    const patch = { keys, items: received, removed: message.removed, order: message.order };
    keys = [];
    received = [];
    receiving = 0;
    shown_so_far = 0;
    if (patch.keys.length > 0 || patch.removed.length > 0 || patch.order !== null) {
      keyed = apply_patch(keyed ?? new KeyedList(items), patch);
      items = keyed.items;
      show(items as Item[]);
    }
    end_whole(message.seq, true);
  };

  const end_whole = (seq: number, ok: boolean) => {
    if (whole?.seq !== seq) return;
    const { end } = whole;
    whole = null;
    end(ok);
  };

  let channel: Channel;
  const use_page = () => {
    channel.close();
    channel = page_channel(take);
    // The worker's list is gone with it: the page's reader starts from the whole list.
    keyed = null;
    waiting = whole_change;
    const ended = whole;
    whole = null;
    if (ended) ended.end(true);
    else next();
  };
  channel = typeof Worker === "undefined" ? page_channel(take) : worker_channel(take, use_page);

  const read_whole = (done: () => void) => {
    const seq = ++started;
    whole = {
      seq,
      end: (ok) => {
        if (!ok) needs_whole = true;
        done();
      },
    };
    invokeReply("list_items").then(
      (reply) => {
        if (!closed && whole?.seq === seq) channel.send(seq, reply);
      },
      (error) => {
        console.error(error);
        end_whole(seq, false);
      },
    );
  };

  const read_by_id = (change: LibraryChange, done: () => void) => {
    const named = [...new Set([...change.ids, ...change.removed])];
    const apply = (returned: Item[]) => {
      if (closed) return;
      const next = patch_by_ids(items, new Set(named), returned);
      if (next === items) return;
      items = next;
      keyed = null;
      channel.patch({ named, items: returned });
      show(items as Item[]);
    };
    if (change.ids.length === 0) {
      apply([]);
      done();
      return;
    }
    invoke<Item[]>("get_items", { ids: change.ids }).then(
      (returned) => {
        apply(returned);
        done();
      },
      // The list may now miss the change: it is read whole.
      (error) => {
        console.error(error);
        waiting = merge_changes(whole_change, waiting ?? whole_change);
        done();
      },
    );
  };

  const next = () => {
    if (closed || busy || waiting === null) return;
    let change: LibraryChange = waiting;
    waiting = null;
    if (needs_whole) change = whole_change;
    needs_whole = false;
    busy = true;
    const done = () => {
      busy = false;
      next();
    };
    if (change.all) read_whole(done);
    else read_by_id(change, done);
  };

  const source: ListSource = {
    read() {
      source.changed(whole_change);
    },
    changed(change) {
      waiting = waiting === null ? change : merge_changes(waiting, change);
      next();
    },
    close() {
      closed = true;
      channel.close();
    },
  };
  return source;
}
