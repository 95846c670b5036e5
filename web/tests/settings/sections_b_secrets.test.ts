import { afterEach, describe, expect, it } from "vitest";
import { AdvancedSettings } from "../../main/settings/sections/AdvancedSettings";
import { AiSettings } from "../../main/settings/sections/AiSettings";
import {
  button,
  click,
  mount_section,
  row,
  type_into,
  type MountOptions,
  type SectionBody,
} from "./sections_b_mount";

let unmount: (() => void) | undefined;

afterEach(() => {
  unmount?.();
  unmount = undefined;
});

async function mount(body: SectionBody, options: MountOptions = {}) {
  const view = await mount_section(body, options);
  unmount = view.unmount;
  return view;
}

const none_stored = {
  "ai-key": false,
  "tikhub-key": false,
  "webdav-password": false,
  "x-cookies": false,
  "instagram-cookies": false,
  "xiaohongshu-cookies": false,
};

describe("SecretField in the AI section", () => {
  it("is never prefilled; a save sends the value as typed, empties the field and reads the status", async () => {
    const view = await mount(AiSettings, { answers: { secret_status: { value: none_stored } } });
    const key_row = () => row(view.container, "API 密钥");
    const field = () => key_row().querySelector("input")!;
    expect(field().type).toBe("password");
    expect(field().getAttribute("autocomplete")).toBe("new-password");
    expect(field().value).toBe("");
    expect(field().placeholder).toBe("sk-…");
    expect(key_row().querySelector(".row-desc")?.textContent).toBe("未配置");
    expect(key_row().textContent).not.toContain("清除");

    await type_into(field(), "   ");
    expect(button(key_row(), "保存").disabled).toBe(true);
    await type_into(field(), "  sk-test  ");
    view.shell.answers.set("secret_status", { value: { ...none_stored, "ai-key": true } });
    await click(button(key_row(), "保存"));

    expect(view.calls("set_secret").map((c) => c.args)).toEqual([{ name: "ai-key", value: "  sk-test  " }]);
    expect(view.toasts).toEqual(["已保存到本机凭据存储"]);
    expect(field().value).toBe("");
    expect(field().placeholder).toBe("已保存，输入新值可替换");
    expect(key_row().querySelector(".row-desc")?.textContent).toBe("已配置");
    await click(button(key_row(), "清除"));
    expect(view.calls("set_secret")[1].args).toEqual({ name: "ai-key", value: null });
  });

  it("keeps the typed value when the store refuses it", async () => {
    const view = await mount(AiSettings, {
      answers: { set_secret: { error: "无法保存到系统钥匙串：too long" } },
    });
    const field = row(view.container, "API 密钥").querySelector("input")!;
    await type_into(field, "x".repeat(2000));
    await click(button(row(view.container, "API 密钥"), "保存"));
    expect(view.toasts).toEqual(["无法保存到系统钥匙串：too long"]);
    expect(field.value).toHaveLength(2000);
    expect(view.calls("secret_status")).toHaveLength(1);
  });

  it("tests the translation with the sample text into Chinese", async () => {
    const view = await mount(AiSettings, { answers: { translate: { value: "你好，Tessary！" } } });
    await click(button(view.container, "测试"));
    expect(view.calls("translate")[0].args).toEqual({ text: "Hello, Tessary!", target: "zh" });
    expect(view.toasts).toEqual(["翻译成功：你好，Tessary！"]);
  });

  it("saves the endpoint trimmed", async () => {
    const view = await mount(AiSettings);
    const input = row(view.container, "API 地址").querySelector("input")!;
    await type_into(input, " https://api.example.com/v1 ");
    input.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
    expect(view.patches).toEqual([{ aiEndpoint: "https://api.example.com/v1" }]);
  });
});

describe("CookieEditor", () => {
  function editor(container: HTMLElement, index: number) {
    return container.querySelectorAll<HTMLElement>(".cookie-editor")[index];
  }

  it("keeps the pasted text after a file import and empties it after a save", async () => {
    const view = await mount(AdvancedSettings, {
      answers: {
        "plugin:dialog|open": { value: "/tmp/cookies.txt" },
        import_cookies: { value: 3 },
      },
    });
    const box = () => editor(view.container, 2).querySelector("textarea")!;
    expect(box().value).toBe("");
    await type_into(box(), "a=1; b=2");
    await click(button(editor(view.container, 2), "导入文件"));
    expect(view.calls("import_cookies")[0].args).toEqual({ site: "xiaohongshu", text: null, path: "/tmp/cookies.txt" });
    expect(box().value).toBe("a=1; b=2");
    await click(button(editor(view.container, 2), "保存 Cookies"));
    expect(view.calls("import_cookies")[1].args).toEqual({ site: "xiaohongshu", text: "a=1; b=2", path: null });
    expect(box().value).toBe("");
    expect(view.toasts).toEqual(["已保存 3 个 Cookies", "已保存 3 个 Cookies"]);
    expect(view.calls("secret_status")).toHaveLength(3);
  });

  it("keeps the text when the import fails, and offers clearing only for stored cookies", async () => {
    const view = await mount(AdvancedSettings, {
      answers: {
        secret_status: { value: { ...none_stored, "instagram-cookies": true } },
        import_cookies: { error: "没有找到可用的 Cookies，请确认内容来自对应网站且未过期" },
      },
    });
    const hints = [...view.container.querySelectorAll(".row")]
      .filter((r) => r.nextElementSibling?.classList.contains("cookie-editor"))
      .map((r) => [r.querySelector(".row-title")?.textContent, r.querySelector(".row-desc")?.textContent]);
    expect(hints.map(([title]) => title)).toEqual(["X / Twitter", "Instagram", "小红书"]);
    expect(hints[1][1]).toBe("已保存");
    expect(editor(view.container, 0).textContent).not.toContain("清除已保存 Cookies");
    expect(editor(view.container, 1).textContent).toContain("清除已保存 Cookies");

    const box = editor(view.container, 0).querySelector("textarea")!;
    await type_into(box, "expired");
    await click(button(editor(view.container, 0), "保存 Cookies"));
    expect(box.value).toBe("expired");
    expect(view.toasts).toEqual(["没有找到可用的 Cookies，请确认内容来自对应网站且未过期"]);

    await click(button(editor(view.container, 1), "清除已保存 Cookies"));
    expect(view.calls("set_secret")[0].args).toEqual({ name: "instagram-cookies", value: null });
  });
});
