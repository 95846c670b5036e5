// The toast line: one text at a time, cleared 2,400 ms after the last different text.
import { useCallback, useEffect, useRef, useState } from "react";

export const toast_duration_ms = 2400;

export function use_toast(): [string | null, (text: string) => void] {
  const [toast, setToast] = useState<string | null>(null);
  const shown = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const show_toast = useCallback((text: string) => {
    if (text === shown.current) return;
    shown.current = text;
    setToast(text);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      shown.current = null;
      setToast(null);
    }, toast_duration_ms);
  }, []);

  useEffect(() => () => clearTimeout(timer.current), []);
  return [toast, show_toast];
}
