// The item viewer as the views place it. Its code is a chunk of its own, left out of the page's
// first load: it comes in on the first open, or before it once the page is ready (prefetch_viewer),
// so that opening an item does not wait for it.
import { useEffect, useState, type ComponentProps } from "react";
import type { ItemViewer as LoadedViewer } from "./ItemViewer";

type ViewerCode = typeof import("./ItemViewer");

let loaded: ViewerCode | null = null;
let loading: Promise<ViewerCode> | null = null;

/** Loads the viewer's code once; a failed load is tried again on the next call. */
export function load_viewer(): Promise<ViewerCode> {
  loading ??= import("./ItemViewer").then(
    (code) => (loaded = code),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** Loads the viewer's code ahead of its first open; a failure is left to that open. */
export function prefetch_viewer(): void {
  load_viewer().catch(() => {});
}

/** The viewer, drawn at once when its code is in, else as soon as it has come in. */
export function ItemViewer(props: ComponentProps<typeof LoadedViewer>) {
  const [code, setCode] = useState(loaded);
  useEffect(() => {
    if (code) return;
    let live = true;
    load_viewer().then(
      (arrived) => live && setCode(arrived),
      (error: unknown) => console.error(error),
    );
    return () => {
      live = false;
    };
  }, [code]);
  return code && <code.ItemViewer {...props} />;
}
