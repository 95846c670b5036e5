// The viewer's keys are heard from the moment the viewer is in the page, also when it is drawn
// outside an input event (its code came in after the click).
import { createElement, useState } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import { use_viewer_keys, type KeyAction } from "../../main/viewer/viewer_keys";

it("hears Escape pressed as soon as a late-drawn viewer is in the page", async () => {
  const heard: KeyAction[] = [];
  function Viewer() {
    use_viewer_keys((action) => heard.push(action));
    return createElement("div", { className: "viewer" });
  }
  let show = () => {};
  function Page() {
    const [shown, setShown] = useState(false);
    show = () => setShown(true);
    return shown ? createElement(Viewer) : null;
  }
  const host = document.body.appendChild(document.createElement("div"));
  const root = createRoot(host);
  root.render(createElement(Page));
  await new Promise((resolve) => setTimeout(resolve, 20));
  // The key goes in the moment the viewer's element appears, as a user's (or WebDriver's) would.
  const pressed = new Promise<void>((resolve) => {
    const observer = new MutationObserver(() => {
      if (!host.querySelector(".viewer")) return;
      observer.disconnect();
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
      resolve();
    });
    observer.observe(host, { childList: true, subtree: true });
  });
  setTimeout(() => show(), 0);
  await pressed;
  expect(heard).toEqual(["escape"]);
  root.unmount();
  host.remove();
});
