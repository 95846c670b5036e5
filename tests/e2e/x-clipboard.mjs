// The X clipboard as another program holds it: xclip serves the text in the foreground until the
// next text replaces it or the owner stops.
import { execFileSync, spawn } from "node:child_process";
import { waitFor } from "./webdriver.mjs";

export function xClipboard(env = process.env) {
  let xclip = null;
  return {
    // Puts `text` on the clipboard and waits until it can be read back.
    async set(text) {
      xclip?.kill();
      xclip = spawn("xclip", ["-quiet", "-selection", "clipboard"], { stdio: ["pipe", "ignore", "ignore"], env });
      xclip.stdin.end(text);
      const held = () =>
        execFileSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], env });
      await waitFor(() => held() === text, { what: "xclip to own the clipboard" });
    },
    stop() {
      xclip?.kill();
      xclip = null;
    },
  };
}
