// The list's worker: reads and parses each `list_items` reply off the page's main thread and
// posts only what changed (see list_reader.ts). Takes {seq, reply} messages.
import { ListReader, type ListReply, type ReaderMessage } from "./list_reader";

const scope = self as unknown as {
  postMessage(message: ReaderMessage): void;
  onmessage: ((event: MessageEvent<{ seq: number; reply: ListReply }>) => void) | null;
};

const reader = new ListReader((message) => scope.postMessage(message));

scope.onmessage = (event) => {
  void reader.read(event.data.seq, event.data.reply);
};
