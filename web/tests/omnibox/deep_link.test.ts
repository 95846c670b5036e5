import { describe, expect, it } from "vitest";
import { handle_deep_link, read_deep_link } from "../../main/omnibox/deep_link";

const capture_of = (...values: string[]) =>
  "tessary://capture?" + values.map((v) => "url=" + encodeURIComponent(v)).join("&");

describe("read_deep_link", () => {
  it.each([
    [
      "repeats dropped in order",
      capture_of("https://a.test/1", "https://a.test/1", "https://b.test/"),
      ["https://a.test/1", "https://b.test/"],
    ],
    ["share host", "tessary://share?url=https%3A%2F%2Fa.test", ["https://a.test/"]],
    [
      "ftp and user info skipped",
      capture_of("ftp://a.test/f", "https://u:p@a.test/", "https://u@a.test/", "http://c.test/x"),
      ["http://c.test/x"],
    ],
    [
      "an unparsable value stops",
      capture_of("https://a.test/", "not a url", "https://b.test/"),
      ["https://a.test/"],
    ],
    [
      "serialised by the parser",
      capture_of("HTTPS://A.test/path?q=1"),
      ["https://a.test/path?q=1"],
    ],
    ["no values", "tessary://capture", []],
  ])("%s", (_, text, urls) => {
    expect(read_deep_link(text)).toEqual({ kind: "capture", urls });
  });

  it("captures nothing past the limits, but still claims the link", () => {
    const many = capture_of(...Array.from({ length: 51 }, (_, i) => `https://a.test/${i}`));
    expect(read_deep_link(many)).toEqual({ kind: "capture", urls: [] });
    const fifty = capture_of(...Array.from({ length: 50 }, (_, i) => `https://a.test/${i}`));
    expect((read_deep_link(fifty) as { urls: string[] }).urls).toHaveLength(50);

    const base = capture_of("https://a.test/") + "&pad=";
    const at_limit = base + "x".repeat(49_152 - base.length);
    expect(read_deep_link(at_limit)).toEqual({ kind: "capture", urls: ["https://a.test/"] });
    expect(read_deep_link(at_limit + "x")).toEqual({ kind: "capture", urls: [] });
  });

  it.each([
    ["tessary://clipboard?text=a+b%2Bc&text=second", { kind: "text", text: "a b+c" }],
    ["tessary://clipboard?text=", { kind: "text", text: "" }],
    ["tessary://clipboard", { kind: "text", text: "" }],
    [
      "TESSARY://capture?url=https%3A%2F%2Fa.test",
      { kind: "capture", urls: ["https://a.test/"] },
    ],
    ["tessary://Capture?url=https%3A%2F%2Fa.test", null],
    ["tessary://open?url=https%3A%2F%2Fa.test", null],
    ["https://capture?url=https%3A%2F%2Fa.test", null],
    ["not a link", null],
  ])("%s", (text, plan) => {
    expect(read_deep_link(text)).toEqual(plan);
  });
});

describe("handle_deep_link", () => {
  function run(...texts: string[]) {
    const handled = new Set<string>();
    const done: string[] = [];
    for (const text of texts) {
      handle_deep_link(text, handled, {
        capture: (url) => done.push("capture " + url),
        save_text: (value) => done.push("save " + value),
      });
    }
    return { handled, done };
  }

  it("handles a link once, also when it arrives again", () => {
    const link = capture_of("https://a.test/", "https://b.test/");
    const { done } = run(link, link);
    expect(done).toEqual(["capture https://a.test/", "capture https://b.test/"]);
  });

  it("remembers an empty clipboard link without saving, and forgets links not ours", () => {
    const { done, handled } = run("tessary://clipboard?text=", "tessary://Capture?url=x", "nope");
    expect(done).toEqual([]);
    expect([...handled]).toEqual(["tessary://clipboard?text="]);
    expect(run("tessary://clipboard?text=hi+there").done).toEqual(["save hi there"]);
  });
});
