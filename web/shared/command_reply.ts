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
/** The header of a compressed reply that gives the length of the text inside. */
export const reply_length_header = "X-Reply-Length";

/** The reply's value. A large reply is read once, by a fetch that does not hold up the thread
 * that waits for it; the engine decodes and parses the body in one step, with no string of the
 * whole text between. The loopback server sends the text compressed (the web view hands a body
 * over in small pieces, each at a cost, so fewer bytes are quicker to take): it is
 * decompressed here as it arrives. */
export async function replyValue(reply: CommandReply): Promise<unknown> {
  if (typeof reply === "string") return JSON.parse(reply);
  return (await fetchReply(reply)).json();
}

/** The reply's JSON text as UTF-8 bytes, for a reader that keeps the text and parses parts of it. */
export async function replyBytes(reply: CommandReply): Promise<Uint8Array> {
  if (typeof reply === "string") return new TextEncoder().encode(reply);
  const response = await fetchReply(reply);
  // A body of announced length is read piece by piece into its one buffer, so that the whole
  // body is never held twice.
  const length = Number(response.headers.get("Content-Length"));
  if (!response.body || !Number.isSafeInteger(length) || length <= 0) {
    return new Uint8Array(await response.arrayBuffer());
  }
  const bytes = new Uint8Array(length);
  const reader = response.body.getReader();
  let at = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (at + value.length > length) throw "the reply could not be read (longer than announced)";
    bytes.set(value, at);
    at += value.length;
  }
  return at === length ? bytes : bytes.slice(0, at);
}

async function fetchReply(reply: StreamedReply): Promise<Response> {
  const response = await fetch(reply.stream, { cache: "no-store" });
  if (!response.ok) throw `the reply could not be read (${response.status})`;
  const type = response.headers.get("content-type") ?? "";
  if (type.split(";")[0].trim().toLowerCase() !== compressed_reply_type || !response.body)
    return response;
  // The text's length comes beside the compressed body, so that it is unpacked into one buffer.
  const length = response.headers.get(reply_length_header);
  return new Response(
    response.body.pipeThrough(new DecompressionStream("gzip")),
    length ? { headers: { "Content-Length": length } } : undefined,
  );
}
