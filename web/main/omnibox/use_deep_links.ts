// Handles the tessary: links reported while the page lives, then those the program started with.
import { useEffect, useRef } from "react";
import { current_deep_links, on_deep_links } from "../api/deep_links";
import { end_subscription } from "../api/events";

export function use_deep_links(handle: (text: string) => void): void {
  const latest = useRef(handle);
  useEffect(() => {
    latest.current = handle;
  });
  useEffect(() => {
    let mounted = true;
    const subscription = on_deep_links((urls) => {
      for (const url of urls) latest.current(url);
    });
    subscription.then(
      () => {
        if (!mounted) return;
        current_deep_links().then(
          (urls) => {
            if (mounted) for (const url of urls ?? []) latest.current(url);
          },
          (error) => console.error(error),
        );
      },
      (error) => console.error(error),
    );
    return () => {
      mounted = false;
      end_subscription(subscription);
    };
  }, []);
}
