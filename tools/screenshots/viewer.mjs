// Screenshots of the item viewer in the real program, to look at by eye: a gallery, a Live Photo
// (its still), a text item, a failed item, the comments panel (from the loopback TikHub fake of the
// end-to-end suites) and the open "更多" menu, in light and dark, Chinese and English, at two window
// sizes. Not a test.
//
// From the repository root, after a full build (the web pages included):
//   TESSARY_BINARY=$PWD/build/src/tessary bash tests/e2e/run-in-netns.sh \
//     node tools/screenshots/viewer.mjs [output folder, default /tmp/viewer-shots]
// Files are named <scene>-<theme>-<language>-<width>x<height>.png. SCENES=gallery,menu (a list of
// the scene names below) takes only those.
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { storedItem } from "../../tests/e2e/library-fixture.mjs";
import { xhsNote } from "../../tests/e2e/site-fixture.mjs";
import { Session, makeHome, waitFor } from "../../tests/e2e/webdriver.mjs";
import { pageHelpers } from "./page.mjs";

const only = process.env.SCENES?.split(",");
const out = resolve(process.argv[2] ?? "/tmp/viewer-shots");
const themes = ["light", "dark"];
const languages = [
  ["zh", "zh-Hans", "zh-CN"],
  ["en", "en", "en"],
];
const sizes = [
  [1000, 660],
  [820, 560],
];

const ids = { gallery: randomUUID(), live: randomUUID(), memo: randomUUID(), failed: randomUUID(), note: randomUUID() };

function ffmpeg(...args) {
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args]);
}

function writeMedia(folder) {
  mkdirSync(folder, { recursive: true });
  for (const [i, source] of ["testsrc2=size=640x480", "smptebars=size=480x640", "color=c=teal:size=640x640"].entries()) {
    ffmpeg("-f", "lavfi", "-i", source, "-frames:v", "1", join(folder, `${i}.png`));
  }
  ffmpeg("-f", "lavfi", "-i", "testsrc2=size=480x640", "-frames:v", "1", join(folder, "live.png"));
  ffmpeg(
    ...["-f", "lavfi", "-i", "testsrc2=duration=1.5:size=240x320:rate=25"],
    ...["-an", "-c:v", "libx264", "-pix_fmt", "yuv420p", join(folder, "live.mov")],
  );
}

function writeLibrary(library) {
  writeMedia(join(library, "media", "shots"));
  const file = (name) => `media/shots/${name}`;
  const minutesAgo = (n) => new Date(Date.now() - n * 60000).toISOString();
  const items = [
    storedItem(ids.gallery, {
      url: "https://x.com/someone/status/1790000000000000001",
      title: "海边三日：从日出到退潮，一条很长很长的标题用来看换行",
      text: "第一天清晨五点起床看日出，风很大。\n\n第二天去了渔港，买了刚上岸的海鲜。#旅行 #海边",
      author: "海边的阿青",
      createdAt: minutesAgo(3),
      tags: ["旅行", "海边", "周末计划"],
      collection: "旅行灵感",
      favorite: true,
      likeCount: "1.2万",
      commentCount: "348",
      assets: [0, 1, 2].map((i) => ({ kind: "image", file: file(`${i}.png`) })),
    }),
    storedItem(ids.live, {
      url: "https://x.com/someone/status/1790000000000000002",
      title: "实况照片",
      createdAt: minutesAgo(5),
      assets: [{ kind: "live", file: file("live.png"), videoFile: file("live.mov") }],
    }),
    storedItem(ids.memo, {
      title: "随手记",
      text: "周六要做的事：\n1. 给植物换盆\n2. 把书架上那排旧杂志整理掉\n3. 去菜市场买新鲜的番茄和鸡蛋",
      sourceName: "文字",
      createdAt: minutesAgo(60),
    }),
    storedItem(ids.failed, {
      url: "https://www.instagram.com/p/Cabcdefghij/",
      title: "https://www.instagram.com/p/Cabcdefghij/",
      sourceName: "Instagram",
      status: "failed",
      error: "读取网页失败：HTTP 404",
      createdAt: minutesAgo(90),
    }),
    storedItem(ids.note, {
      url: xhsNote.link,
      title: "秋天的徒步路线",
      text: "从山脚到垭口大约四小时，银杏还没黄。",
      sourceName: "小红书",
      createdAt: minutesAgo(120),
      likeCount: "980",
      commentCount: "412",
    }),
  ];
  writeFileSync(join(library, "items.json"), JSON.stringify(items, null, 2));
}

const home = makeHome({
  settings: {
    petEnabled: false,
    trayEnabled: false,
    hotkeyEnabled: false,
    clipboardMode: "off",
    language: "zh-Hans",
    appearance: "light",
    commentsEnabled: true,
  },
});
writeLibrary(home.library);
mkdirSync(out, { recursive: true });

const session = await Session.start({ home });
await waitFor(async () => (await session.run(`return document.documentElement.dataset.ready === "1";`)).value, {
  timeout: 120000,
  what: "the main page",
});
const page = pageHelpers(session);
const { value, click, clickButton, pointerTo, pointerOver, settled, screenshot } = page;

async function setSettings(patch) {
  const current = await session.invoke("get_settings");
  if (!current.ok) throw new Error(current.error);
  const saved = await session.invoke("save_settings", { settings: { ...current.value, ...patch } });
  if (!saved.ok) throw new Error(saved.error);
}

async function closeViewer() {
  if (!(await value(`return !!document.querySelector(".viewer");`))) return;
  await click(".viewer-close");
  await waitFor(async () => !(await value(`return !!document.querySelector(".viewer");`)), {
    what: "the viewer to close",
  });
}

async function openViewer(id) {
  await closeViewer();
  await pointerTo(2, 2);
  await click('.nav-item[data-page="library"]');
  const card = `.card[data-id="${id}"]`;
  await waitFor(() => value(`return !!document.querySelector(args[0]);`, card), { what: "the card" });
  await value(`document.querySelector(args[0]).scrollIntoView({ block: "center" });`, card);
  await click(card);
  await waitFor(() => value(`return !!document.querySelector(\`.viewer[data-id="\${args[0]}"]\`);`, id), {
    what: "the viewer",
  });
  await settled(".viewer");
  // The viewer pops in over 0.2 s.
  await new Promise((r) => setTimeout(r, 400));
}

const scenes = {
  async gallery() {
    await openViewer(ids.gallery);
    await pointerOver(".viewer-media");
    await new Promise((r) => setTimeout(r, 300));
  },
  async live() {
    await openViewer(ids.live);
  },
  async text() {
    await openViewer(ids.memo);
  },
  async failed() {
    await openViewer(ids.failed);
  },
  async comments() {
    await openViewer(ids.note);
    await click(".comments-toggle");
    await waitFor(() => value(`return document.querySelectorAll(".comments .comment").length > 0;`), {
      what: "the comments",
    });
    await settled(".comments");
    await value(`document.querySelector(".comments-toggle").scrollIntoView({ block: "start" }); return true;`);
    await new Promise((r) => setTimeout(r, 200));
  },
  async menu() {
    await openViewer(ids.gallery);
    await clickButton("viewer-actions", await session.translated("更多"));
    await waitFor(() => value(`return !!document.querySelector(".viewer .menu");`), { what: "the menu" });
    await new Promise((r) => setTimeout(r, 300));
  },
};

try {
  await session.cmd("POST", "/timeouts", { script: 60000 });
  const key = await session.invoke("set_secret", { name: "tikhub-key", value: "tk-screenshots" });
  if (!key.ok) throw new Error(key.error);
  for (const theme of themes) {
    for (const [short, language, lang] of languages) {
      await setSettings({ appearance: theme, language });
      await waitFor(
        () =>
          value(
            `return document.documentElement.lang === args[0] && document.documentElement.dataset.theme === args[1];`,
            lang,
            theme,
          ),
        { what: `${theme} ${language}` },
      );
      for (const [width, height] of sizes) {
        await page.setWindow(width, height);
        for (const [name, show] of Object.entries(scenes)) {
          if (only && !only.includes(name)) continue;
          await show();
          const file = join(out, `${name}-${theme}-${short}-${width}x${height}.png`);
          await screenshot(file);
          console.log(file);
        }
        await closeViewer();
      }
    }
  }
} finally {
  await session.stop();
}
