import { describe, expect, it } from "vitest";
import { omnibox_candidate } from "../../main/omnibox/candidate";

const link = "https://a.test/1";
const ask = { clipboardMode: "ask" } as const;
const fresh = { text: "see " + link, url: link, known: false };

describe("omnibox_candidate", () => {
  it.each([
    ["a new link in mode ask", ask, fresh, [], link],
    ["before the item list has loaded", ask, fresh, [], link],
    ["settings not loaded", null, fresh, [], null],
    ["mode automatic", { clipboardMode: "automatic" } as const, fresh, [], null],
    ["mode off", { clipboardMode: "off" } as const, fresh, [], null],
    ["no suggestion", ask, null, [], null],
    ["a text without a link", ask, { text: "hi", url: null, known: false }, [], null],
    ["known to the back end", ask, { ...fresh, known: true }, [], null],
    ["an item has the link", ask, fresh, [{ url: "" }, { url: link }], null],
    ["an item has a longer link", ask, fresh, [{ url: link + "0" }], link],
  ])("%s", (_, settings, suggestion, items, expected) => {
    expect(omnibox_candidate(settings, suggestion, items)).toBe(expected);
  });
});
