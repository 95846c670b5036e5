import { afterEach, describe, expect, it } from "vitest";
import type { RuleInfo } from "../../main/api/service_types";
import { set_ui_language } from "../../main/i18n/language";
import { AboutSection } from "../../main/settings/sections/AboutSection";
import { CollectionsSettings } from "../../main/settings/sections/CollectionsSettings";
import { RulesSettings } from "../../main/settings/sections/RulesSettings";
import { texts } from "../views/render";
import {
  button,
  click,
  library_info,
  mount_section,
  type_into,
  type MountOptions,
  type SectionBody,
} from "./sections_b_mount";

let unmount: (() => void) | undefined;

afterEach(() => {
  unmount?.();
  unmount = undefined;
  set_ui_language("zh-Hans");
});

async function mount(body: SectionBody, options: MountOptions = {}) {
  const view = await mount_section(body, options);
  unmount = view.unmount;
  return view;
}

const built_in: RuleInfo[] = [
  { id: "x", name: "X / Twitter", version: 12, imported: false, hosts: ["x.com", "twitter.com"] },
  { id: "instagram", name: "Instagram", version: 12, imported: false, hosts: ["instagram.com"] },
  { id: "xiaohongshu", name: "小红书", version: 12, imported: false, hosts: ["xiaohongshu.com"] },
  { id: "wechat", name: "微信", version: 12, imported: false, hosts: ["mp.weixin.qq.com"] },
  { id: "weibo", name: "微博", version: 12, imported: false, hosts: ["weibo.com"] },
];

describe("RulesSettings", () => {
  it("lists the rules in force with their version and origin", async () => {
    const imported = { id: "example", name: "示例平台", version: 1, imported: true, hosts: ["a.test", "b.test"] };
    const view = await mount(RulesSettings, { answers: { list_rules: { value: [imported, ...built_in] } } });
    expect(texts(view.container, ".rule .row-desc")).toEqual([
      "版本 1 · 已导入",
      ...built_in.map(() => "版本 12 · 内置"),
    ]);
    // Only an imported rule can be deleted; every rule can be exported.
    await click(view.container.querySelector<HTMLButtonElement>(".rule button.choice")!);
    expect(texts(view.container, ".rule-detail .row-desc")).toEqual(["平台 ID：example", "匹配域名：a.test、b.test"]);
    expect(texts(view.container, ".rule-actions button")).toEqual(["导出规则", "删除导入规则"]);
    await click(view.container.querySelectorAll<HTMLButtonElement>(".rule button.choice")[1]);
    expect(texts(view.container, ".rule-actions button")).toEqual(["导出规则"]);
  });

  it("translates built-in names in English", async () => {
    set_ui_language("en");
    const view = await mount(RulesSettings, { answers: { list_rules: { value: built_in } } });
    expect(texts(view.container, ".rule .row-title")).toEqual([
      "X / Twitter",
      "Instagram",
      "Xiaohongshu",
      "WeChat",
      "Weibo",
    ]);
  });

  it("proposes the rule's and the example's file names and exports to the chosen path", async () => {
    const view = await mount(RulesSettings, {
      answers: { list_rules: { value: built_in }, "plugin:dialog|save": { value: "/tmp/r.json" } },
    });
    await click(button(view.container, "导出"));
    expect(view.calls("plugin:dialog|save")[0].args).toEqual({ defaultPath: "Tessary-parser-example.json" });
    expect(view.calls("export_rule_example")[0].args).toEqual({ dest: "/tmp/r.json" });
    await click(view.container.querySelectorAll<HTMLButtonElement>(".rule button.choice")[4]);
    await click(button(view.container, "导出规则"));
    expect(view.calls("plugin:dialog|save")[1].args).toEqual({ defaultPath: "Tessary-rule-weibo.json" });
    expect(view.calls("export_rule")[0].args).toEqual({ id: "weibo", dest: "/tmp/r.json" });
    expect(view.toasts).toEqual(["已导出", "已导出"]);
  });

  it("removes an imported rule only when confirmed, then reads the list again", async () => {
    const imported = { ...built_in[0], imported: true };
    const view = await mount(RulesSettings, {
      answers: { list_rules: { value: [imported] }, "plugin:dialog|message": { value: true } },
    });
    await click(view.container.querySelector<HTMLButtonElement>(".rule button.choice")!);
    view.shell.answers.set("list_rules", { value: built_in });
    await click(button(view.container, "删除导入规则"));
    expect(view.calls("remove_rule")[0].args).toEqual({ id: "x" });
    expect(texts(view.container, ".rule .row-desc")[0]).toBe("版本 12 · 内置");
  });

  it("offers the retry only with recent failures", async () => {
    const none = await mount(RulesSettings, {
      info: library_info({ recentFailures: 0 }),
      answers: { list_rules: { value: [] } },
    });
    expect(button(none.container, "重新解析").disabled).toBe(true);
    none.unmount();
    const some = await mount(RulesSettings, {
      info: library_info({ recentFailures: 2 }),
      answers: { list_rules: { value: [] }, retry_failures: { value: 2 } },
    });
    await click(button(some.container, "重新解析"));
    expect(some.toasts).toEqual(["已重新解析 2 条，可在收藏页查看结果。"]);
  });
});

describe("CollectionsSettings", () => {
  it("lists folders and tags with counts and empties the field whatever the outcome", async () => {
    const view = await mount(CollectionsSettings, {
      info: library_info({ folders: [{ name: "收件箱", count: 3 }, { name: "读书", count: 1 }], tags: [{ name: "ai", count: 2 }] }),
      answers: { create_tag: { error: "名称不能为空" } },
    });
    expect(texts(view.container, ".row-title")).toEqual(["收件箱", "读书", "#ai"]);
    expect(texts(view.container, ".count-badge")).toEqual(["3", "1", "2"]);
    const [folder_field, tag_field] = view.container.querySelectorAll("input");
    await type_into(folder_field, "  新文件夹 ");
    await click(view.container.querySelectorAll<HTMLButtonElement>("button")[0]);
    expect(view.calls("create_folder")[0].args).toEqual({ name: "新文件夹" });
    expect(folder_field.value).toBe("");
    await type_into(tag_field, "x");
    await click(view.container.querySelectorAll<HTMLButtonElement>("button")[1]);
    expect(view.toasts).toEqual(["名称不能为空"]);
    expect(tag_field.value).toBe("");
  });
});

describe("AboutSection", () => {
  it("shows the version, or a dash before the figures", async () => {
    const view = await mount(AboutSection, { info: library_info({ version: "0.1.0" }) });
    expect(view.find(".value")?.textContent).toBe("0.1.0");
    view.unmount();
    const empty = await mount(AboutSection, { info: null });
    expect(empty.find(".value")?.textContent).toBe("—");
  });
});
