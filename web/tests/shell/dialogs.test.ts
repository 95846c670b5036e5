import { beforeEach, describe, expect, it } from "vitest";
import {
  confirm_dialog,
  message_dialog,
  reveal_file,
  type MessageButtons,
} from "../../main/shell/dialogs";
import { installFakeShell } from "../fake-shell";

let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  shell = installFakeShell();
});

function answer_message(confirmed: boolean) {
  shell.answers.set("plugin:dialog|message", { value: confirmed });
}

describe("message_dialog", () => {
  // buttons, the shell's answer → what the shell was asked, the label resolved
  const cases: [MessageButtons, boolean, Record<string, unknown>, string][] = [
    ["Ok", true, { buttons: "Ok" }, "Ok"],
    ["OkCancel", false, { buttons: "OkCancel" }, "Cancel"],
    ["YesNo", true, { buttons: "YesNo" }, "Yes"],
    [{ ok: "好" }, true, { buttons: "Ok", okLabel: "好" }, "好"],
    [{ ok: "保存", cancel: "放弃" }, false, { buttons: "OkCancel", okLabel: "保存", cancelLabel: "放弃" }, "放弃"],
    [{ yes: "是", no: "否", cancel: "取消" }, true, { buttons: "YesNo", okLabel: "是", cancelLabel: "否" }, "是"],
  ];
  it.each(cases)("buttons %j answered %s", async (buttons, confirmed, asked, label) => {
    answer_message(confirmed);
    expect(await message_dialog("m", { buttons, title: "t", kind: "warning" })).toBe(label);
    expect(shell.calls[0].args).toMatchObject({ message: "m", title: "t", kind: "warning", ...asked });
  });
});

describe("confirm_dialog", () => {
  it("is true only for the OK label, with custom labels and defaults", async () => {
    answer_message(true);
    expect(await confirm_dialog("删除后无法恢复。", { title: "删除？", kind: "warning", okLabel: "删除", cancelLabel: "取消" })).toBe(true);
    expect(shell.calls[0].args).toMatchObject({ buttons: "OkCancel", okLabel: "删除", cancelLabel: "取消", title: "删除？" });
    answer_message(false);
    expect(await confirm_dialog("m", { okLabel: "删除" })).toBe(false);
    expect(shell.calls[1].args).toMatchObject({ okLabel: "删除", cancelLabel: "No" });
  });

  it("takes a title text and asks the standard yes/no set", async () => {
    answer_message(true);
    expect(await confirm_dialog("m", "标题")).toBe(true);
    expect(shell.calls[0].args).toMatchObject({ buttons: "YesNo", title: "标题" });
    expect(shell.calls[0].args).not.toHaveProperty("okLabel");
  });

  it("rejects with the shell's text when the shell refuses", async () => {
    shell.answers.set("plugin:dialog|message", { error: "not allowed" });
    await expect(confirm_dialog("m")).rejects.toThrow("not allowed");
  });
});

describe("reveal_file", () => {
  it("shows a single path or each path of a list", async () => {
    await reveal_file("/a");
    await reveal_file(["/b", "/c"]);
    expect(shell.calls.map((c) => c.args.path)).toEqual(["/a", "/b", "/c"]);
  });
});
