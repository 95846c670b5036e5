// Site rules and translation through the page-side module in the real program: the rule list,
// importing a rule file, exporting a rule, and a translation from a chat-completions server on
// 127.0.0.1.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFileSync, writeFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome } from "./webdriver.mjs";

let home;
let session;
let ai;
const aiRequests = [];

before(async () => {
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  ai = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      aiRequests.push({ url: req.url, authorization: req.headers.authorization, body });
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify({ choices: [{ message: { role: "assistant", content: "\n Hello \n" } }] }));
    });
  });
  await new Promise((resolve) => ai.listen(0, "127.0.0.1", resolve));
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
  if (ai) ai.close();
});

test("list_rules answers the built-in rules", async () => {
  const r = await session.invoke("list_rules");
  assert.ok(r.ok, r.error);
  assert.deepEqual(
    r.value.map((rule) => [rule.id, rule.name, rule.version, rule.imported]),
    [
      ["x", "X / Twitter", 12, false],
      ["instagram", "Instagram", 12, false],
      ["xiaohongshu", "小红书", 12, false],
      ["wechat", "微信", 12, false],
      ["weibo", "微博", 12, false],
    ],
  );
});

test("import_rules stores a rule file and export_rule writes the rule back", async () => {
  const file = join(home.home, "my-rule.json");
  writeFileSync(file, JSON.stringify({ id: "mine", hosts: ["mine.example"], titleSelectors: ["h1"] }));
  const imported = await session.invoke("import_rules", { path: file });
  assert.ok(imported.ok, imported.error);
  assert.equal(imported.value, 1);
  const list = await session.invoke("list_rules");
  assert.deepEqual(list.value[0], { id: "mine", name: "mine", version: 12, imported: true, hosts: ["mine.example"] });
  assert.ok(existsSync(join(home.library, "..", "parser-rules.json")));

  const bad = join(home.home, "bad-rule.json");
  writeFileSync(bad, JSON.stringify({ id: "bad", hosts: ["b"], titleSelectors: ["a["] }));
  const refused = await session.invoke("import_rules", { path: bad });
  assert.equal(refused.ok, false);
  assert.equal(refused.error, "bad 的选择器无效：a[");

  const dest = join(home.home, "exported.json");
  const exported = await session.invoke("export_rule", { id: "mine", dest });
  assert.ok(exported.ok, exported.error);
  assert.equal(
    readFileSync(dest, "utf8"),
    '{\n  "hosts": [\n    "mine.example"\n  ],\n  "id": "mine",\n  "titleSelectors": [\n    "h1"\n  ],\n  "version": 12\n}',
  );
  const missing = await session.invoke("export_rule", { id: "nope", dest });
  assert.equal(missing.error, "找不到这条规则");
});

test("translate sends the text to the configured endpoint and answers the trimmed content", async () => {
  const current = await session.invoke("get_settings");
  assert.ok(current.ok, current.error);
  const saved = await session.invoke("save_settings", {
    settings: { ...current.value, aiEndpoint: `http://127.0.0.1:${ai.address().port}/v1/`, aiModel: " test-model " },
  });
  assert.ok(saved.ok, saved.error);
  const key = await session.invoke("set_secret", { name: "ai-key", value: "sk-e2e" });
  assert.ok(key.ok, key.error);

  const r = await session.invoke("translate", { text: "你好", target: "en" });
  assert.ok(r.ok, r.error);
  assert.equal(r.value, "Hello");
  assert.equal(aiRequests.length, 1);
  assert.equal(aiRequests[0].url, "/v1/chat/completions");
  assert.equal(aiRequests[0].authorization, "Bearer sk-e2e");
  assert.equal(
    aiRequests[0].body,
    '{"messages":[{"content":"Translate the user\'s text into English. Preserve meaning and formatting. Output only the translation.","role":"system"},{"content":"你好","role":"user"}],"model":"test-model","temperature":0.2}',
  );
});
