import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppShell } from "./shell/AppShell";
import { start_page_frame } from "./shell/start_up";
import { trimFontLists } from "../shared/font_lists";
import "./styles/index.css";

trimFontLists(["--font-body", "--font-kbd", "--font-mono"]);
start_page_frame();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppShell />
  </StrictMode>,
);
