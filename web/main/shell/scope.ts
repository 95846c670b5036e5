// Which part of the library the Notes page shows: all items, or the items of one folder.
export type LibraryScope = { kind: "all" } | { kind: "folder"; name: string };

export const whole_library: LibraryScope = { kind: "all" };
