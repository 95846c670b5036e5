// Screenshots of the settings page in the real program: every section, light and dark, Chinese and
// English, at 1000×660 and 820×560, as PNG files named <language>-<theme>-<width>x<height>-<nn>.png.
// Needs xdotool and ImageMagick. Usage (under an X display, e.g. inside tests/e2e/run-in-netns.sh):
//   TESSARY_BINARY=build/src/tessary node tools/screenshots/settings.mjs <output folder>
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { randomUUID } from "node:crypto";
import { Session, makeHome, waitFor } from "../../tests/e2e/webdriver.mjs";
import { storedItem } from "../../tests/e2e/library-fixture.mjs";
import { settingsPage } from "../../tests/e2e/settings-fixture.mjs";

const out = process.argv[2];
if (!out) {
  console.error("usage: node tools/screenshots/settings.mjs <output folder>");
  process.exit(2);
}
mkdirSync(out, { recursive: true });

const sizes = [
  [1000, 660],
  [820, 560],
];

// A small library, so that counts, folders and tags have something to show.
function writeLibrary(library) {
  const item = (fields) => storedItem(randomUUID(), { title: "笔记", text: "正文", sourceName: "文字", ...fields });
  const items = [
    item({ collection: "旅行", tags: ["海"] }),
    item({ collection: "旅行", tags: ["海", "山"] }),
    item({ collection: "收件箱", status: "failed", error: "网络错误" }),
  ];
  writeFileSync(join(library, "items.json"), JSON.stringify(items, null, 2));
  writeFileSync(join(library, "collections.json"), JSON.stringify({ folders: ["收件箱", "旅行"], tags: ["海", "山"] }));
}

// The main window as the X server shows it (ImageMagick's import): WebDriver's screenshot command
// can wait forever for a repaint of a page that does not change.
function capture(file) {
  const window = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tessary$"], { encoding: "utf8" })
    .trim()
    .split("\n")[0];
  execFileSync("import", ["-window", window, file]);
}

async function shoot(language, appearance) {
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "ask", language, appearance },
  });
  writeLibrary(home.library);
  const session = await Session.start({ home });
  try {
    await waitFor(async () => (await session.run(`return document.documentElement.dataset.ready === "1";`)).value, {
      timeout: 120000,
      what: "the main page",
    });
    const page = settingsPage(session);
    await page.open();
    const count = await page.sectionCount();
    for (const [width, height] of sizes) {
      await page.setWindow(width, height);
      for (let n = 0; n < count; n++) {
        await page.section(n);
        // Replies the section asks for at mount, and its images.
        await new Promise((r) => setTimeout(r, 400));
        await waitFor(() => page.value(`return [...document.querySelectorAll(".settings img")].every((i) => i.complete);`), {
          what: "the section's images",
        });
        await page.painted();
        const name = `${language}-${appearance}-${width}x${height}-${String(n + 1).padStart(2, "0")}.png`;
        capture(join(out, name));
      }
    }
    console.log(`${language} ${appearance}: ${count} sections at ${sizes.length} sizes`);
  } finally {
    await session.stop();
  }
}

for (const language of ["zh-Hans", "en"]) {
  for (const appearance of ["light", "dark"]) await shoot(language, appearance);
}
