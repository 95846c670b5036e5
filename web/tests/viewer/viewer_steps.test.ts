import { describe, expect, it } from "vitest";
import type { Asset } from "../../main/api/library_types";
import { set_ui_language } from "../../main/i18n/language";
import { media_summary } from "../../main/viewer/media_summary";
import {
  clamp_zoom,
  is_gallery,
  pick_media,
  step_media,
  within_media,
  type MediaView,
} from "../../main/viewer/media_steps";
import { swipe_outcome } from "../../main/viewer/swipe";
import { tag_to_add } from "../../main/viewer/tag_entry";
import { key_action } from "../../main/viewer/viewer_keys";
import { asset } from "../views/fixtures";

const at = (index: number, live = false, zoom = 1): MediaView => ({ index, live, zoom });

describe("media steps", () => {
  // from, step, count → to
  it.each([
    ["forwards", at(0), 1, 3, at(1)],
    ["wraps past the last", at(2), 1, 3, at(0)],
    ["wraps before the first", at(0), -1, 3, at(2)],
    ["stops the live video and resets the zoom", at(1, true, 3), 1, 2, at(0)],
    ["backwards from a live video", at(1, true, 2), -1, 3, at(0)],
    ["one asset stays", at(0, true, 2), 1, 1, at(0, true, 2)],
    ["no assets stay", at(0), -1, 0, at(0)],
  ])("%s", (_, from, step, count, to) => {
    expect(step_media(from, step, count)).toEqual(to);
  });

  it("a dot changes only the index", () => {
    expect(pick_media(at(0, true, 2), 2)).toEqual(at(2, true, 2));
  });

  it.each([
    ["three images", ["image", "image", "image"], true],
    ["one image", ["image"], false],
    ["an image and a video", ["image", "video"], false],
    ["an image and a Live Photo", ["image", "live"], false],
    ["nothing", [], false],
  ] as const)("%s form a gallery: %s", (_, kinds, gallery) => {
    expect(is_gallery(kinds.map((kind, i) => asset(kind, `${i}.jpg`)))).toBe(gallery);
  });

  it("keeps the index inside an item that now has fewer media", () => {
    expect(within_media(at(2, true), 1)).toEqual(at(0, true));
    expect(within_media(at(2), 0)).toEqual(at(0));
    expect(within_media(at(1), 3)).toEqual(at(1));
  });

  it("keeps the zoom between 1 and 4", () => {
    expect([0.3, 1.5, 9].map(clamp_zoom)).toEqual([1, 1.5, 4]);
  });
});

describe("swipes", () => {
  it.each([
    [-60, 10, false, "next"],
    [60, -10, false, "previous"],
    [-45, 0, false, null],
    [50, 70, false, null],
    [10, 90, true, "leave-photo-mode"],
    [10, 90, false, null],
    [-60, 10, true, "next"],
  ] as const)("dx %d dy %d in photo mode %s gives %s", (dx, dy, photo, outcome) => {
    expect(swipe_outcome(dx, dy, photo)).toBe(outcome);
  });
});

describe("tag entry", () => {
  it.each([
    ["  #旅行 ", [], "旅行"],
    ["##旅行", [], "#旅行"],
    ["旅行", ["旅行"], null],
    ["#旅行", ["旅行"], null],
    ["Travel", ["travel"], "Travel"],
    ["   ", [], null],
    ["#", [], null],
  ])("%j with tags %j adds %j", (typed, tags, tag) => {
    expect(tag_to_add(typed, tags)).toBe(tag);
  });
});

describe("viewer keys", () => {
  const element = (tag: string) => document.createElement(tag);
  it.each([
    ["Escape", "BUTTON", "escape"],
    ["Escape", "INPUT", null],
    ["ArrowLeft", "SELECT", null],
    ["ArrowRight", "TEXTAREA", null],
    ["ArrowLeft", "DIV", "previous-media"],
    ["ArrowRight", "DIV", "next-media"],
    ["ArrowUp", "DIV", "previous-item"],
    ["ArrowDown", "BODY", "next-item"],
    ["Enter", "DIV", null],
  ])("%s in %s", (key, tag, action) => {
    expect(key_action(key, element(tag))).toBe(action);
  });
});

describe("media summary", () => {
  const assets: Asset[] = [
    asset("video", "v.mp4"),
    asset("image", "1.jpg"),
    asset("image", "2.jpg"),
  ];
  it("counts by kind in the order images, Live Photos, videos", () => {
    set_ui_language("zh-Hans");
    expect(media_summary(assets)).toBe("2 张图片 · 1 个视频");
    expect(media_summary([])).toBe("");
    set_ui_language("en");
    expect(media_summary([asset("live", "l.jpg")])).toBe("1 Live Photos");
    set_ui_language("zh-Hans");
  });
});
