// The list's worker: reads and parses each whole `list_items` reply off the page's main thread and
// posts only what changed, and applies the changes the page read by id (see list_reader.ts). Takes
// {seq, reply} and {patch} messages, in the order the page sends them.
import { ListReader, type ListReply, type ReadById, type ReaderMessage } from "./list_reader";

export type WorkerMessage = { seq: number; reply: ListReply } | { patch: ReadById };

const scope = self as unknown as {
  postMessage(message: ReaderMessage): void;
  onmessage: ((event: MessageEvent<WorkerMessage>) => void) | null;
};

const reader = new ListReader((message) => scope.postMessage(message));

scope.onmessage = (event) => {
  const message = event.data;
  if ("patch" in message) reader.patch(message.patch);
  else void reader.read(message.seq, message.reply);
};
