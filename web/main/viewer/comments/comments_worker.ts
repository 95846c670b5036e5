// The comments worker of one open panel: reads the panel's comment pages and keeps their comments
// (see comment_lists.ts), answering each call with a message of the same id.
import { CommentLists, type ListAnswer, type ListCall } from "./comment_lists";

interface WorkerScope {
  onmessage: ((event: MessageEvent<ListCall>) => void) | null;
  postMessage(answer: ListAnswer): void;
}

const scope = self as unknown as WorkerScope;
const lists = new CommentLists();

scope.onmessage = ({ data: { id, request } }) => {
  lists.answer(request).then(
    (value) => scope.postMessage({ id, value }),
    (error: unknown) =>
      scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) }),
  );
};
