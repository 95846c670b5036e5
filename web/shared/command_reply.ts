// A command's reply as the shell hands it to the page: its JSON text, or for a large reply the
// address its text is read from (on the shell's loopback server). Free of the window, so that a
// worker can read a reply as well as the page.

/** A large reply: the address its JSON text is read from. */
export interface StreamedReply {
  stream: string;
}

export type CommandReply = string | StreamedReply;

/** The type of a body that holds the reply's text in a gzip file (the loopback server's way). */
const compressed_reply_type = "application/gzip";
/** The header of a compressed reply that gives the length of the text inside. */
const reply_length_header = "X-Reply-Length";

/** The reply's value. A large reply is read once, by a fetch that does not hold up the thread
 * that waits for it; the engine decodes and parses the body in one step, with no string of the
 * whole text between. The loopback server sends the text compressed (the web view hands a body
 * over in small pieces, each at a cost, so fewer bytes are quicker to take): it is
 * decompressed here as it arrives. */
export async function replyValue(reply: CommandReply): Promise<unknown> {
  if (typeof reply === "string") return JSON.parse(reply);
  return (await fetchReply(reply)).json();
}

const is_compressed = (response: Response) =>
  (response.headers.get("content-type") ?? "").split(";")[0].trim().toLowerCase() ===
  compressed_reply_type;

async function fetchReply(reply: StreamedReply): Promise<Response> {
  const response = await fetch(reply.stream, { cache: "no-store" });
  if (!response.ok) throw `the reply could not be read (${response.status})`;
  return unpacked(response);
}

// The response whose body is the reply's text: a compressed one is unpacked as it is read.
const unpacked = (response: Response) =>
  is_compressed(response) ? decompressed(response) : response;

// The text of a compressed reply, unpacked by the engine as it is read.
function decompressed(response: Response): Response {
  if (!response.body) return response;
  const length = response.headers.get(reply_length_header);
  return new Response(
    response.body.pipeThrough(new DecompressionStream("gzip")),
    length ? { headers: { "Content-Length": length } } : undefined,
  );
}
