// The processes of a program under /proc: the program's pid first, then every descendant (the
// web and network processes of WebKit).
import { readFileSync, readdirSync } from "node:fs";

function children(pid) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {}
  }
  return out;
}

export const processTree = (pid) => [pid, ...children(pid).flatMap(processTree)];
