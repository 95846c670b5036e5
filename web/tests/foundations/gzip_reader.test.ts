import { gzipSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { GzipReader } from "../../shared/gzip_reader";

// A packed file in an array of its own (a Buffer's slices would share one).
const gzip = (text: Uint8Array, options: { level?: number } = {}) => new Uint8Array(gzipSync(text, options));

const encode = (text: string) => new TextEncoder().encode(text);
// Whether two byte arrays hold the same bytes (quicker than a deep comparison of large arrays).
const same = (a: Uint8Array, b: Uint8Array) => Buffer.from(a.buffer, a.byteOffset, a.length).equals(b);

// Feeds `packed` in pieces of `size` bytes (copies, as a body hands them over).
function unpack(packed: Uint8Array, length: number, size = 8192): Uint8Array {
  const reader = new GzipReader(new Uint8Array(length));
  for (let at = 0; at < packed.length; at += size) reader.push(packed.slice(at, at + size));
  return reader.end();
}

// The same file with a name, a comment, an extra field and a header check in its header.
function with_header_fields(packed: Uint8Array): Uint8Array {
  const extra = [4, 0, 0x41, 0x42, 1, 2];
  const name = [...encode("评论.json"), 0];
  const comment = [...encode("a comment"), 0];
  const header_crc = [0x12, 0x34];
  const head = [...packed.subarray(0, 10)];
  head[3] = 4 | 8 | 16 | 2;
  return Uint8Array.from([...head, ...extra, ...name, ...comment, ...header_crc, ...packed.subarray(10)]);
}

const varied = JSON.stringify(
  Array.from({ length: 3000 }, (_, i) => ({ id: `c${i}`, text: `第 ${i + 1} 条评论 🍂 "引号" \\ ${(i * 7919) % 1013}` })),
);
// Bytes that do not compress: the packer stores them as they are.
const noise = Uint8Array.from({ length: 200000 }, (_, i) => (Math.imul(i + 1, 2654435761) >>> 13) & 0xff);

describe("a gzip file unpacked into a buffer of its text's length", () => {
  it.each([
    ["a text packed at level 1 (dynamic codes)", encode(varied), { level: 1 }],
    ["a text packed at level 9", encode(varied), { level: 9 }],
    ["a short text (fixed codes)", encode('{"comments":[]}'), { level: 9 }],
    ["bytes that do not compress (stored blocks)", noise, { level: 6 }],
    ["a text stored at level 0", encode(varied), { level: 0 }],
    ["long runs (back references that overlap)", encode("a".repeat(100000) + "ab".repeat(50000)), { level: 1 }],
  ])("reads %s, whatever the size of the pieces", (_, text, options) => {
    const packed = gzip(text, options);
    for (const size of [1, 7, 1000, 65536]) expect(same(unpack(packed, text.length, size), text)).toBe(true);
    expect(same(unpack(with_header_fields(packed), text.length), text)).toBe(true);
  });

  it("hands the text back in the buffer it was given, shorter where the text is", () => {
    const text = encode(varied);
    const out = new Uint8Array(text.length + 10);
    const reader = new GzipReader(out);
    reader.push(gzip(text));
    const got = reader.end();
    expect(same(got, text)).toBe(true);
    expect(got.buffer).toBe(out.buffer);
  });

  it("refuses, with a text, a file cut short, damaged, longer than its buffer or followed by more", () => {
    const text = encode(varied);
    const packed = gzip(text, { level: 1 });
    const refused = (bytes: Uint8Array, length = text.length) => {
      try {
        unpack(bytes, length);
      } catch (error) {
        return error;
      }
      return "read";
    };
    for (const cut of [0, 5, 10, 11, 100, packed.length / 2, packed.length - 8, packed.length - 1])
      expect(refused(packed.subarray(0, cut))).toBe("the reply could not be read (cut short)");
    const flipped = (at: number) => {
      const copy = packed.slice();
      copy[at] ^= 0x40;
      return copy;
    };
    for (const at of [0, 1, 2, packed.length - 8, packed.length - 4])
      expect(refused(flipped(at))).toBe("the reply could not be read (not a valid gzip file)");
    expect(refused(Uint8Array.from([...packed, 0]))).toBe("the reply could not be read (not a valid gzip file)");
    expect(refused(encode(varied))).toBe("the reply could not be read (not a valid gzip file)");
    expect(refused(packed, text.length - 1)).toBe("the reply could not be read (longer than announced)");
  });

  it("lets each piece go once it is read, before the file ends", () => {
    const text = encode(varied);
    const packed = gzip(text, { level: 1 });
    const released: number[] = [];
    const reader = new GzipReader(new Uint8Array(text.length));
    const pieces: Uint8Array[] = [];
    for (let at = 0; at < packed.length; at += 4096) {
      const piece = packed.slice(at, at + 4096);
      const index = pieces.push(piece) - 1;
      Object.defineProperty(piece.buffer, "transfer", {
        value: (length: number) => {
          released.push(index);
          return new ArrayBuffer(length);
        },
      });
      reader.push(piece);
    }
    // All but the last few pieces are read as they come, and let go.
    expect(released.length).toBeGreaterThan(pieces.length - 3);
    expect(same(reader.end(), text)).toBe(true);
    expect(released).toEqual(pieces.map((_, i) => i));
  });
});
