// A command's reply as the shell hands it to the page: its JSON text, or for a large reply the
// address its text is read from (on the shell's loopback server). Free of the window, so that a
// worker can read a reply as well as the page.

/** A large reply: the address its JSON text is read from. */
export interface StreamedReply {
  stream: string;
}

export type CommandReply = string | StreamedReply;

/** The type of a body that holds the reply's text in a gzip file (the loopback server's way). */
export const compressed_reply_type = "application/gzip";

/** The reply's value. A large reply is read once, by a fetch that does not hold up the thread
 * that waits for it; the engine decodes and parses the body in one step, with no string of the
 * whole text between. The loopback server sends the text compressed (the web view hands a body
 * over in small pieces, each at a cost, so fewer bytes are quicker to take): it is
 * decompressed here as it arrives. */
export async function replyValue(reply: CommandReply): Promise<unknown> {
  if (typeof reply === "string") return JSON.parse(reply);
  const response = await fetch(reply.stream, { cache: "no-store" });
  if (!response.ok) throw `the reply could not be read (${response.status})`;
  const type = response.headers.get("content-type") ?? "";
  if (type.split(";")[0].trim().toLowerCase() !== compressed_reply_type || !response.body)
    return response.json();
  return new Response(response.body.pipeThrough(new DecompressionStream("gzip"))).json();
}
