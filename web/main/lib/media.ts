// Where an item's media files lie, and the URLs under which the page loads them.
import { convertFileSrc, convertFileStreamSrc } from "../../shared/event";
import type { Item } from "../api/library_types";

/**
 * The absolute path of one of the item's media files (an asset's file or videoFile), with the
 * library folder's own separator.
 */
export function media_path(item: Pick<Item, "libraryDir">, file: string): string {
  const separator = item.libraryDir.includes("\\") ? "\\" : "/";
  return item.libraryDir + separator + file.replaceAll("/", separator);
}

/** The same file as a URL of the shell's asset protocol. */
export function media_url(item: Pick<Item, "libraryDir">, file: string): string {
  return convertFileSrc(media_path(item, file));
}

/**
 * The same file as a URL a video element plays from (the shell's media server); images stay on
 * `media_url`.
 */
export function media_stream_url(item: Pick<Item, "libraryDir">, file: string): string {
  return convertFileStreamSrc(media_path(item, file));
}
