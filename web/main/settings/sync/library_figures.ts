// What the storage section works out from the library figures.
import type { LibraryInfo } from "../../api/library_types";

/** The library's items.json beside its folder, with the folder's own separator. */
export function items_json_path(library_path: string): string {
  const separator = library_path.includes("\\") ? "\\" : "/";
  return `${library_path}${separator}items.json`;
}

/** Clearing is offered once the figures are known and there are items or media files. */
export function can_clear_library(info: LibraryInfo | null): boolean {
  return info !== null && (info.itemCount > 0 || info.fileCount > 0);
}
