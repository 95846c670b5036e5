// The viewer's code is left out of what the page loads first: neither the shell nor the library
// views import it, and it comes in on the first open, or once the page has asked for it ahead.
import { createElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { settle } from "../foundations/render_hook";
import { asset, library_view_props, make_item } from "./fixtures";
import { render } from "./render";

// Counts the loads of the viewer's module.
const viewer_loads = vi.hoisted(() => ({ count: 0 }));
vi.mock("../../main/viewer/ItemViewer", async (original) => {
  viewer_loads.count += 1;
  return original();
});

const photo = make_item("photo", { title: "海边", assets: [asset("image", "1.jpg")] });
const memo = make_item("memo", { title: "备忘" });

describe("the viewer's code", () => {
  let view: ReturnType<typeof render> | undefined;
  afterEach(() => view?.unmount());

  it("comes in on the first open, with the cards kept in place meanwhile", async () => {
    await import("../../main/shell/AppShell");
    const { LibraryView } = await import("../../main/views/LibraryView");
    expect(viewer_loads.count).toBe(0);

    const props = (selected: string | null) => library_view_props([photo, memo], { selected });
    view = render(createElement(LibraryView, props(null)));
    await settle();
    expect(viewer_loads.count).toBe(0);

    view.rerender(createElement(LibraryView, props("photo")));
    const cards = () => view!.container.querySelectorAll(".card").length;
    const shown = () => view!.container.querySelector(".viewer")?.getAttribute("data-id");
    expect(cards()).toBe(2);
    // The first load of a module in the test run takes a while on a busy machine.
    await vi.waitFor(
      async () => {
        await settle();
        expect(shown()).toBe("photo");
      },
      { timeout: 20000, interval: 20 },
    );
    expect(viewer_loads.count).toBe(1);
    expect(cards()).toBe(2);

    // Once in, the next item's viewer is drawn at once.
    view.rerender(createElement(LibraryView, props("memo")));
    expect(shown()).toBe("memo");
  });

  it("is loaded ahead by the page's prefetch, once", async () => {
    const { load_viewer, prefetch_viewer } = await import("../../main/viewer/LazyItemViewer");
    prefetch_viewer();
    prefetch_viewer();
    await load_viewer();
    expect(viewer_loads.count).toBe(1);
  });
});
