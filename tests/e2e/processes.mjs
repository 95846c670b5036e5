// The program's processes under /proc, for suites that signal or watch them.
import { readFileSync, readdirSync, realpathSync } from "node:fs";

// Pids of the processes whose parent is `parent`.
export function children(parent) {
  const out = [];
  for (const task of readdirSync(`/proc/${parent}/task`)) {
    const text = readFileSync(`/proc/${parent}/task/${task}/children`, "utf8").trim();
    if (text) out.push(...text.split(/\s+/).map(Number));
  }
  return out;
}

// The program that the launcher `launcherPid` started.
export function programPid(launcherPid) {
  const binary = realpathSync(process.env.TESSARY_BINARY);
  return children(launcherPid).find((pid) => {
    try {
      return realpathSync(`/proc/${pid}/exe`) === binary;
    } catch {
      return false;
    }
  });
}
