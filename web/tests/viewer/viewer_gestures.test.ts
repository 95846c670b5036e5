import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { asset, make_item } from "../views/fixtures";
import { mount_viewer } from "./mount_viewer";

const images = [asset("image", "1.jpg"), asset("image", "2.jpg"), asset("image", "3.jpg")];

let viewer: ReturnType<typeof mount_viewer> | undefined;
afterEach(() => {
  viewer?.unmount();
  viewer = undefined;
  vi.useRealTimers();
});

type Point = [number, number];

/** A touch event with the fingers still down and the ones just lifted. */
function touch(element: Element, type: string, points: Point[], lifted: Point[] = []) {
  const list = (pairs: Point[]) =>
    pairs.map(([clientX, clientY], identifier) => ({
      identifier,
      target: element,
      clientX,
      clientY,
    }));
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.assign(event, {
    touches: list(points),
    changedTouches: list(lifted),
    targetTouches: list(points),
  });
  act(() => void element.dispatchEvent(event));
  return event;
}

describe("touch", () => {
  it("swipes through the gallery, the track following the finger", () => {
    const v = (viewer = mount_viewer(make_item("a", { assets: images })));
    const area = v.container.querySelector(".viewer-media")!;
    const track = () => v.container.querySelector(".viewer-gallery-track") as HTMLElement;
    touch(area, "touchstart", [[200, 100]]);
    touch(area, "touchmove", [[150, 104]]);
    expect(track().style.transform).toContain("-50px");
    expect(track().style.transition).toBe("none");
    touch(area, "touchend", [], [[140, 104]]);
    expect(v.counter()).toBe("2/3");
    expect(track().style.transform).toContain("0px");
    expect(track().style.transition).toBe("");
    // A short or mostly vertical move does not step; a rightward one steps back, wrapping.
    touch(area, "touchstart", [[200, 100]]);
    touch(area, "touchend", [], [[170, 100]]);
    touch(area, "touchstart", [[200, 100]]);
    touch(area, "touchend", [], [[140, 200]]);
    expect(v.counter()).toBe("2/3");
    touch(area, "touchstart", [[100, 100]]);
    touch(area, "touchend", [], [[200, 100]]);
    touch(area, "touchstart", [[100, 100]]);
    touch(area, "touchend", [], [[200, 100]]);
    expect(v.counter()).toBe("3/3");
  });

  it("opens the more menu on a long press and swallows the click that follows", () => {
    vi.useFakeTimers();
    const v = (viewer = mount_viewer(make_item("a", { assets: [asset("image", "1.jpg")] })));
    const image = v.container.querySelector(".viewer-media img")!;
    touch(image, "touchstart", [[10, 10]]);
    act(() => void vi.advanceTimersByTime(499));
    expect(v.container.querySelector(".menu")).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(v.menu()).toContain("删除");
    expect(touch(image, "touchend", [], [[10, 10]]).defaultPrevented).toBe(true);
  });

  it("a move before 500 ms cancels the long press", () => {
    vi.useFakeTimers();
    const v = (viewer = mount_viewer(make_item("a", { assets: [asset("image", "1.jpg")] })));
    const image = v.container.querySelector(".viewer-media img")!;
    touch(image, "touchstart", [[10, 10]]);
    touch(image, "touchmove", [[12, 10]]);
    act(() => void vi.advanceTimersByTime(600));
    expect(v.container.querySelector(".menu")).toBeNull();
  });
});

describe("photo mode", () => {
  it("opens on a narrow window, zooms on double click and pinch, leaves on Escape", () => {
    const width = window.innerWidth;
    Object.defineProperty(window, "innerWidth", { value: 700, configurable: true });
    try {
      const v = (viewer = mount_viewer(make_item("a", { assets: images })));
      const panel = () => v.container.querySelector(".viewer")!;
      const image = () => v.container.querySelectorAll(".viewer-media img")[0] as HTMLElement;
      act(() => image().click());
      expect(panel().classList.contains("photo-mode")).toBe(true);
      act(() => void image().dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
      expect(image().style.transform).toBe("scale(2)");
      // A zoomed image does not swipe.
      const area = v.container.querySelector(".viewer-media")!;
      touch(area, "touchstart", [[200, 100]]);
      touch(area, "touchend", [], [[100, 100]]);
      expect(v.counter()).toBe("1/3");
      // Pinching: the start distance is taken at the current zoom, the zoom kept within 4.
      touch(area, "touchstart", [[0, 0], [100, 0]]);
      touch(area, "touchmove", [[0, 0], [1000, 0]]);
      expect(image().style.transform).toBe("scale(4)");
      touch(area, "touchend", [], [[0, 0]]);
      v.key("Escape");
      expect(panel().classList.contains("photo-mode")).toBe(false);
      expect(v.props.onClose).not.toHaveBeenCalled();
      expect(image().style.transform).toBe("");
      // Back in photo mode the zoom starts at 1 again; the close button leaves photo mode first.
      act(() => image().click());
      expect(image().style.transform).toBe("scale(1)");
      act(() => v.button("关闭").click());
      expect(panel().classList.contains("photo-mode")).toBe(false);
      expect(v.props.onClose).not.toHaveBeenCalled();
    } finally {
      Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
    }
  });

  it("stays out of photo mode in a wide window", () => {
    const v = (viewer = mount_viewer(make_item("a", { assets: images })));
    act(() => (v.container.querySelector(".viewer-media img") as HTMLElement).click());
    expect(v.container.querySelector(".viewer.photo-mode")).toBeNull();
  });
});
