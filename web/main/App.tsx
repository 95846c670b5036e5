import { useEffect, useState } from "react";
import { invoke } from "../shared/event";
import { getCurrentWindow } from "../shared/window";

interface Settings {
  language: string;
}

type Load = { state: "loading" } | { state: "ready"; settings: Settings } | { state: "failed"; error: string };

export function App() {
  const [load, setLoad] = useState<Load>({ state: "loading" });

  useEffect(() => {
    invoke<Settings>("get_settings").then(
      (settings) => setLoad({ state: "ready", settings }),
      (error: string) => setLoad({ state: "failed", error }),
    );
  }, []);

  return (
    <main data-window={getCurrentWindow().label}>
      <h1>Tessary</h1>
      {load.state === "ready" && <p id="language">{load.settings.language}</p>}
      {load.state === "failed" && <p id="error">{load.error}</p>}
    </main>
  );
}
