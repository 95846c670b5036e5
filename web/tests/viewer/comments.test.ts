import { act, createElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { set_ui_language } from "../../main/i18n/language";
import { CommentsPanel } from "../../main/viewer/comments/CommentsPanel";
import { installFakeShell, type Answer } from "../fake-shell";
import { button, click_more, comment, note, page } from "./comment_fixtures";
import { settle } from "../foundations/render_hook";
import { render, texts } from "../views/render";

/** Answers each call of the command with the next answer of the list, the last one repeated. */
function in_turn(answers: Answer[]) {
  let next = 0;
  return () => answers[Math.min(next++, answers.length - 1)];
}

describe("CommentsPanel", () => {
  let view: ReturnType<typeof render> | undefined;
  afterEach(() => {
    view?.unmount();
    view = undefined;
    set_ui_language("zh-Hans");
  });

  const open = async (onToast = vi.fn()) => {
    view = render(createElement(CommentsPanel, { url: note, onToast }));
    await settle();
    return view.container;
  };

  it("pages on from exactly the previous reply's cursor, index and area until no more", async () => {
    const shell = installFakeShell();
    shell.answers.set(
      "note_comments",
      in_turn([
        {
          value: page([comment("1")], {
            nextCursor: "c2",
            nextIndex: 7,
            pageArea: "FOLDED",
            hasMore: true,
          }),
        },
        {
          value: page([comment("1"), comment("2")], {
            nextCursor: "c3",
            nextIndex: 9,
            hasMore: false,
          }),
        },
      ]),
    );
    const panel = await open();
    act(() => button(panel, "加载更多评论")!.click());
    await settle();
    expect(shell.calls.map((call) => call.args)).toEqual([
      { url: note, cursor: "", index: 0, pageArea: "UNFOLDED" },
      { url: note, cursor: "c2", index: 7, pageArea: "FOLDED" },
    ]);
    // Appended as received, nothing de-duplicated.
    expect(texts(panel, ".comment-text")).toEqual(["评论1", "评论1", "评论2"]);
    expect(panel.querySelector(".comments-more")).toBeNull();
  });

  it("renders a page of 20,000 comments a step at a time", async () => {
    const shell = installFakeShell();
    const many = Array.from({ length: 20_000 }, (_, i) => comment(String(i)));
    shell.answers.set("note_comments", { value: page(many, { hasMore: true }) });
    const panel = await open();
    const rows = () => panel.querySelectorAll(".comments > .comment").length;
    expect(rows()).toBe(50);
    expect(texts(panel, ".comment-text").at(-1)).toBe("评论49");
    expect(button(panel, "加载更多评论")).toBeUndefined();
    await click_more(panel, "显示更多评论");
    expect(rows()).toBe(100);
    expect(texts(panel, ".comment-text").at(-1)).toBe("评论99");
  });

  it("adds a step's rows a frame's worth at a time", async () => {
    installFakeShell().answers.set("note_comments", {
      value: page(Array.from({ length: 200 }, (_, i) => comment(String(i)))),
    });
    const panel = await open();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (frame: FrameRequestCallback) => frames.push(frame));
    try {
      const rows = () => panel.querySelectorAll(".comments > .comment").length;
      const counts = [];
      act(() => button(panel, "显示更多评论")!.click());
      await settle();
      while (frames.length > 0) {
        counts.push(rows());
        await act(async () => frames.shift()!(0));
        await settle();
      }
      counts.push(rows());
      expect(counts).toEqual([60, 70, 80, 90, 100]);
      // The rows beyond are offered as the next step.
      expect(texts(panel, "button.comments-more")).toEqual(["显示更多评论"]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("shows one step for a double click of the rows' more button", async () => {
    installFakeShell().answers.set("note_comments", {
      value: page(Array.from({ length: 200 }, (_, i) => comment(String(i)))),
    });
    const panel = await open();
    const more = button(panel, "显示更多评论")!;
    act(() => {
      more.click();
      more.click();
    });
    await settle();
    expect(panel.querySelectorAll(".comments > .comment")).toHaveLength(100);
  });

  it("reads a large page from the address the shell hands over", async () => {
    const shell = installFakeShell();
    const address = "http://127.0.0.1:41234/0123abcd/.reply/abc";
    shell.postMessage.mockImplementation(async (message) => {
      shell.calls.push(message);
      return { stream: address } as never;
    });
    const many = Array.from({ length: 3000 }, (_, i) => comment(String(i)));
    vi.stubGlobal("fetch", async () => new Response(JSON.stringify(page(many))));
    try {
      const panel = await open();
      expect(panel.querySelectorAll(".comments > .comment")).toHaveLength(50);
      expect(texts(panel, ".comment-text").at(-1)).toBe("评论49");
      expect(texts(panel, "button.comments-more")).toEqual(["显示更多评论"]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("asks for the next page only once every loaded row is shown, and shows its first rows", async () => {
    const shell = installFakeShell();
    shell.answers.set(
      "note_comments",
      in_turn([
        { value: page(Array.from({ length: 120 }, (_, i) => comment(String(i))), { hasMore: true }) },
        { value: page(Array.from({ length: 60 }, (_, i) => comment(`n${i}`))) },
      ]),
    );
    const panel = await open();
    const rows = () => panel.querySelectorAll(".comments > .comment").length;
    await click_more(panel, "显示更多评论");
    await click_more(panel, "显示更多评论");
    expect(rows()).toBe(120);
    expect(button(panel, "显示更多评论")).toBeUndefined();
    expect(shell.calls.filter((call) => call.cmd === "note_comments")).toHaveLength(1);
    act(() => button(panel, "加载更多评论")!.click());
    await settle();
    expect(rows()).toBe(170);
    expect(texts(panel, ".comment-text").at(-1)).toBe("评论n49");
    await click_more(panel, "显示更多评论");
    expect(rows()).toBe(180);
  });

  it("renders a long list of replies a step at a time, in English too", async () => {
    set_ui_language("en");
    const shell = installFakeShell();
    shell.answers.set("note_comments", { value: page([comment("1", { replyCount: 120 })]) });
    shell.answers.set("comment_replies", {
      value: page(Array.from({ length: 120 }, (_, i) => comment(`r${i}`))),
    });
    const panel = await open();
    act(() => button(panel, "Show 120 replies")!.click());
    await settle();
    const replies = () => panel.querySelectorAll(".comment.reply").length;
    expect(replies()).toBe(50);
    await click_more(panel, "Show more replies");
    await click_more(panel, "Show more replies");
    expect(replies()).toBe(120);
    expect(button(panel, "Show more replies")).toBeUndefined();
  });

  it("sends one page request for a double click", async () => {
    const shell = installFakeShell();
    shell.answers.set("note_comments", { value: page([comment("1")], { hasMore: true }) });
    const panel = await open();
    const more = button(panel, "加载更多评论")!;
    act(() => {
      more.click();
      more.click();
    });
    await settle();
    expect(shell.calls.filter((call) => call.cmd === "note_comments")).toHaveLength(2);
  });

  it("shows a failure in the panel, keeps the comments and offers no more until reopened", async () => {
    const shell = installFakeShell();
    shell.answers.set(
      "note_comments",
      in_turn([
        { value: page([comment("1")], { nextCursor: "c2", hasMore: true }) },
        { error: "TikHub 请求失败，请检查密钥" },
      ]),
    );
    const onToast = vi.fn();
    let panel = await open(onToast);
    act(() => button(panel, "加载更多评论")!.click());
    await settle();
    expect(texts(panel, ".notice.danger")).toEqual(["TikHub 请求失败，请检查密钥"]);
    expect(texts(panel, ".comment-text")).toEqual(["评论1"]);
    expect(panel.querySelector(".comments-more")).toBeNull();
    expect(onToast).not.toHaveBeenCalled();

    // Reopening starts again from the first page.
    view!.unmount();
    shell.answers.set("note_comments", { value: page([comment("9")]) });
    panel = await open();
    expect(shell.calls.at(-1)!.args).toEqual({
      url: note,
      cursor: "",
      index: 0,
      pageArea: "UNFOLDED",
    });
    expect(texts(panel, ".comment-text")).toEqual(["评论9"]);
    expect(panel.querySelector(".notice")).toBeNull();
  });

  it("shows a failed first page in English without the empty line", async () => {
    set_ui_language("en");
    installFakeShell().answers.set("note_comments", { error: "请先在设置中开启小红书评论" });
    const panel = await open();
    expect(texts(panel, ".notice.danger")).toEqual([
      "Turn on Xiaohongshu comments in Settings first",
    ]);
    expect(texts(panel, ".comments-more")).toEqual([]);
  });

  it.each([
    { hasMore: true, lines: ["加载更多评论", "暂无评论"] },
    { hasMore: false, lines: ["暂无评论"] },
  ])("an empty first page with more $hasMore shows $lines", async ({ hasMore, lines }) => {
    installFakeShell().answers.set("note_comments", { value: page([], { hasMore }) });
    const panel = await open();
    expect(texts(panel, ".comments-more")).toEqual(lines);
  });

  it("shows the loading line while a page is asked for", async () => {
    const shell = installFakeShell();
    let answer!: (value: string) => void;
    shell.postMessage.mockImplementationOnce(
      async (message) => (
        shell.calls.push(message),
        new Promise<string>((done) => (answer = done))
      ),
    );
    view = render(createElement(CommentsPanel, { url: note, onToast: vi.fn() }));
    await settle();
    expect(texts(view.container, ".comments-more")).toEqual([" 正在加载…"]);
    expect(view.container.querySelector(".comments-more svg.spin")).not.toBeNull();
    await act(async () => answer(JSON.stringify(page([comment("1")]))));
    await settle();
    expect(texts(view.container, ".comment-text")).toEqual(["评论1"]);
  });

  it("shows only the meta parts a comment has, texts as text", async () => {
    const createdAt = 1_700_000_000;
    installFakeShell().answers.set("note_comments", {
      value: page([
        comment("1", {
          likes: "0",
          createdAt,
          location: "上海",
          author: "<b>名</b>",
          text: "第一行\n<img src=x onerror=alert(1)>",
          avatar: "https://sns-avatar.example.com/a.jpg",
        }),
        comment("2", { likes: "", createdAt: 0, avatar: "http://sns-avatar.example.com/a.jpg" }),
        comment("3", { avatar: "javascript:alert(1)" }),
      ]),
    });
    const panel = await open();
    const rows = [...panel.querySelectorAll(".comment")];
    expect(texts(rows[0], ".comment-meta span")).toEqual([
      new Date(createdAt * 1000).toLocaleDateString("zh-CN"),
      "上海",
      "0",
    ]);
    expect(rows[0].querySelector(".comment-meta svg")).not.toBeNull();
    expect(texts(rows[0], ".comment-author")).toEqual(["<b>名</b>"]);
    expect(rows[0].querySelector(".comment-text")!.textContent).toBe(
      "第一行\n<img src=x onerror=alert(1)>",
    );
    expect(rows[0].querySelectorAll("b, .comment-text img")).toHaveLength(0);
    const avatar = rows[0].querySelector("img.comment-avatar")!;
    expect([avatar.getAttribute("src"), avatar.getAttribute("alt")]).toEqual([
      "https://sns-avatar.example.com/a.jpg",
      "",
    ]);
    for (const row of rows.slice(1)) {
      expect(row.querySelector(".comment-meta")!.children).toHaveLength(0);
      expect(row.querySelector("img")).toBeNull();
      expect(row.querySelector("span.comment-avatar")).not.toBeNull();
    }
  });
});

describe("CommentRow replies", () => {
  let view: ReturnType<typeof render> | undefined;
  afterEach(() => {
    view?.unmount();
    view = undefined;
  });

  const open = async (onToast = vi.fn()) => {
    view = render(createElement(CommentsPanel, { url: note, onToast }));
    await settle();
    return view.container;
  };
  const reply_buttons = (container: ParentNode) =>
    [...container.querySelectorAll<HTMLButtonElement>("button.comments-more")].filter((node) =>
      node.textContent!.startsWith("展开"),
    );

  it("offers replies only on top-level comments with a count above 0", async () => {
    installFakeShell().answers.set("note_comments", {
      value: page([comment("1", { replyCount: 3 }), comment("2", { replyCount: 0 }), comment("3")]),
    });
    const panel = await open();
    expect(texts(panel, "button.comments-more")).toEqual(["展开 3 条回复"]);
    expect(panel.querySelectorAll(".comment")[0].contains(reply_buttons(panel)[0])).toBe(true);
  });

  it("loads the first page of replies once, and a reply offers none of its own", async () => {
    const shell = installFakeShell();
    shell.answers.set("note_comments", { value: page([comment("1", { replyCount: 2 })]) });
    shell.answers.set("comment_replies", {
      value: page([comment("r1", { replyCount: 5 }), comment("r2")], {
        nextCursor: "x",
        hasMore: true,
      }),
    });
    const panel = await open();
    const expand = reply_buttons(panel)[0];
    act(() => {
      expand.click();
      expand.click();
    });
    await settle();
    const asked = shell.calls.filter((call) => call.cmd === "comment_replies");
    expect(asked.map((call) => call.args)).toEqual([
      { url: note, commentId: "1", cursor: "", index: 0 },
    ]);
    expect(texts(panel, ".comment.reply .comment-text")).toEqual(["评论r1", "评论r2"]);
    expect(panel.querySelectorAll("button.comments-more")).toHaveLength(0);
  });

  it("removes the button for an empty reply list and brings it back after a failure", async () => {
    const shell = installFakeShell();
    shell.answers.set("note_comments", {
      value: page([comment("1", { replyCount: 1 }), comment("2", { replyCount: 4 })]),
    });
    shell.answers.set("comment_replies", (args) =>
      args.commentId === "1" ? { value: page([]) } : { error: "TikHub HTTP 500：down" },
    );
    const onToast = vi.fn();
    const panel = await open(onToast);
    for (const expand of reply_buttons(panel)) act(() => expand.click());
    await settle();
    const rows = panel.querySelectorAll(":scope > .comments > .comment");
    expect(rows[0].querySelector("button, .comment.reply")).toBeNull();
    expect(texts(rows[1], "button.comments-more")).toEqual(["展开 4 条回复"]);
    expect(onToast).toHaveBeenCalledWith("TikHub HTTP 500：down");
  });

  it("disables the button and reads the loading text while replies load", async () => {
    const shell = installFakeShell();
    shell.answers.set("note_comments", { value: page([comment("1", { replyCount: 2 })]) });
    const panel = await open();
    shell.postMessage.mockImplementationOnce(async (message) => {
      shell.calls.push(message);
      return new Promise<string>(() => {});
    });
    act(() => reply_buttons(panel)[0].click());
    await settle();
    const loading = panel.querySelector<HTMLButtonElement>("button.comments-more")!;
    expect([loading.textContent, loading.disabled]).toEqual(["正在加载…", true]);
  });
});
