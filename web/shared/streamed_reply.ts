// Reads a large command reply from the address the shell handed over for it (once): the engine
// decodes and parses the body in one step, with no string of the whole text between. Kept apart
// from the page's shell module so that a worker can use it too.

/** A large reply: the address its JSON text is read from. */
export interface StreamedReply {
  stream: string;
}

export async function read_streamed_reply(reply: StreamedReply): Promise<unknown> {
  const response = await fetch(reply.stream, { cache: "no-store" });
  if (!response.ok) throw `the reply could not be read (${response.status})`;
  return response.json();
}
