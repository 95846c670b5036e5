// What the page knows of the system it runs on, worked out once when the script loads.

const user_agent = typeof navigator === "undefined" ? "" : navigator.userAgent;

export const is_mac = user_agent.includes("Mac");
export const is_android = /Android/i.test(user_agent);
export const is_ios = /iPhone|iPad|iPod/i.test(user_agent);
export const is_narrow_mobile =
  (is_android || is_ios) &&
  typeof window !== "undefined" &&
  typeof window.matchMedia === "function" &&
  window.matchMedia("(max-width: 720px)").matches;

/** The label of the command key in keyboard shortcuts. */
export const modifier_label = is_mac ? "⌘" : "Ctrl";

/** The reference of the pet that ships with the program. */
export const builtin_pet_reference = "builtin:tessary-honey-bee";
