import { beforeEach, describe, expect, it } from "vitest";
import { media_path, media_url } from "../../main/lib/media";
import { installFakeShell } from "../fake-shell";

describe("media_path", () => {
  it.each([
    [
      "C:\\Users\\me\\AppData\\Roaming\\t\\Library",
      "media/abc/01.jpg",
      "C:\\Users\\me\\AppData\\Roaming\\t\\Library\\media\\abc\\01.jpg",
    ],
    [
      "/home/me/.local/share/t/Library",
      "media/abc/01.jpg",
      "/home/me/.local/share/t/Library/media/abc/01.jpg",
    ],
    ["/home/me/Library", "media/abc/live.mov", "/home/me/Library/media/abc/live.mov"],
  ])("%s + %s", (libraryDir, file, path) => {
    expect(media_path({ libraryDir }, file)).toBe(path);
  });
});

describe("media_url", () => {
  beforeEach(() => {
    installFakeShell();
  });

  it("is the media path under the asset protocol", () => {
    const url = media_url({ libraryDir: "/home/me/Library" }, "media/a b/01.jpg");
    expect(url.startsWith("tessary-asset://localhost/")).toBe(true);
    expect(decodeURIComponent(url.slice("tessary-asset://localhost/".length))).toBe(
      "/home/me/Library/media/a b/01.jpg",
    );
  });
});
