// One action at a time with a busy flag: the flag is up while the action runs, and a failure is
// shown as a toast (run_with_toast).
import { useState } from "react";
import type { ToastFn } from "../../api/use_settings";
import { run_with_toast } from "./run_with_toast";

export function use_busy_run(onToast: ToastFn) {
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await run_with_toast(work, onToast);
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}
