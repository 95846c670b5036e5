// A stand-in for the native message handler in tests: records every call and answers it with
// what the test set for the command (a value, or a rejection).
import { vi } from "vitest";

export interface PostedCall {
  key: string;
  cmd: string;
  args: Record<string, unknown>;
}

export type Answer = { value: unknown } | { error: unknown };

export function installFakeShell(label = "main", invokeKey = "key-123") {
  const calls: PostedCall[] = [];
  const answers = new Map<string, Answer | ((args: Record<string, unknown>) => Answer)>();
  const postMessage = vi.fn(async (message: PostedCall) => {
    calls.push(message);
    const set = answers.get(message.cmd);
    const answer = typeof set === "function" ? set(message.args) : (set ?? { value: null });
    if ("error" in answer) throw answer.error;
    return JSON.stringify(answer.value ?? null);
  });
  window.__TESSARY__ = { invokeKey, label };
  window.webkit = { messageHandlers: { tessary: { postMessage } } };
  return { calls, answers, postMessage };
}
