// Unpacks a gzip file (one member, deflate) into a buffer of the unpacked text's length, as its
// pieces arrive. The text is written straight into that buffer, which is also the window that
// back references copy from, and each packed piece is let go once read: what is held is the text
// and the pieces not yet read, nothing of the engine's own (its DecompressionStream keeps several
// times the text's size at its peak, out of the page's reach).

const fail = (why: string) => `the reply could not be read (${why})`;
const cut_short = fail("cut short");
const damaged = fail("not a valid gzip file");

// Lengths 257..285 and distances 0..29: the base and the extra bits of each code.
const length_base = [
  3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131,
  163, 195, 227, 258,
];
const length_extra = [
  0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
];
const distance_base = [
  1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049,
  3073, 4097, 6145, 8193, 12289, 16385, 24577,
];
const distance_extra = [
  0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
];
// The order in which a dynamic block gives the lengths of its code-length code.
const length_code_order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

// The packed bytes a block header or one symbol may need at most, with room to spare: below this,
// and with more pieces to come, unpacking waits for them.
const step_input = 1024;

/** A prefix code as a table indexed by the next `bits` input bits (first bit lowest): each entry is
 * the symbol shifted left by 4 and the code's length, 0 where no code starts. */
interface Code {
  table: Int32Array;
  bits: number;
}

// The code of the given lengths, in `table` if given (a block's codes reuse their tables: a new pair
// for each block would be dropped only at the engine's next collection, and blocks come by the
// hundred).
function make_code(lengths: ArrayLike<number>, table?: Int32Array): Code {
  const counts = new Array<number>(16).fill(0);
  for (let i = 0; i < lengths.length; i++) counts[lengths[i]]++;
  counts[0] = 0;
  let bits = 0;
  for (let len = 1; len < 16; len++) if (counts[len]) bits = len;
  const next = new Array<number>(16).fill(0);
  for (let len = 1, code = 0; len < 16; len++) {
    code = (code + counts[len - 1]) << 1;
    next[len] = code;
  }
  const size = 1 << bits;
  if (table) table.fill(0, 0, size);
  else table = new Int32Array(size);
  for (let symbol = 0; symbol < lengths.length; symbol++) {
    const len = lengths[symbol];
    if (!len) continue;
    const code = next[len]++;
    if (code >= 1 << len) throw damaged; // more codes than the lengths allow
    let reversed = 0;
    for (let i = 0; i < len; i++) reversed |= ((code >> i) & 1) << (len - 1 - i);
    for (let at = reversed; at < size; at += 1 << len) table[at] = (symbol << 4) | len;
  }
  return { table, bits };
}

const fixed_literals = make_code(
  Array.from({ length: 288 }, (_, i) => (i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8)),
);
const fixed_distances = make_code(new Array<number>(30).fill(5));

const crc_table = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  return table;
})();

function crc32(bytes: Uint8Array, length: number): number {
  let crc = -1;
  for (let i = 0; i < length; i++) crc = crc_table[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ -1) >>> 0;
}

/** Gives a piece's memory back at once, rather than at the engine's next collection. */
export function releasePiece(piece: Uint8Array): void {
  const buffer = piece.buffer as ArrayBuffer & { transfer?(length: number): ArrayBuffer };
  if (piece.byteOffset === 0 && piece.byteLength === buffer.byteLength) buffer.transfer?.(0);
}

type Stage = "header" | "block" | "stored" | "coded" | "trailer" | "done";

export class GzipReader {
  private readonly pieces: Uint8Array[] = [];
  private piece: Uint8Array = new Uint8Array(0);
  private at = 0;
  /** Packed bytes held and not yet read. */
  private buffered = 0;
  private ended = false;
  private bit_buffer = 0;
  private bit_count = 0;
  private stage: Stage = "header";
  private last_block = false;
  private stored_left = 0;
  private literals: Code = fixed_literals;
  private distances: Code = fixed_distances;
  private written = 0;
  private readonly tables = [new Int32Array(1 << 15), new Int32Array(1 << 15), new Int32Array(1 << 7)];

  /** `out` is as long as the text inside: a longer text is refused. */
  constructor(private readonly out: Uint8Array) {}

  /** Takes the next packed piece (kept until read, then let go) and unpacks what it can. */
  push(piece: Uint8Array): void {
    if (!piece.length) return;
    this.pieces.push(piece);
    this.buffered += piece.length;
    this.run();
  }

  /** After the last piece: the text's bytes (a view of `out`). Fails on a file cut short, damaged,
   * or followed by more bytes. */
  end(): Uint8Array {
    this.ended = true;
    this.run();
    if (this.stage !== "done") throw cut_short;
    if (this.buffered > 0) throw damaged;
    return this.out.subarray(0, this.written);
  }

  private run(): void {
    while (this.stage !== "done" && (this.ended || this.buffered >= step_input)) {
      switch (this.stage) {
        case "header":
          this.read_header();
          break;
        case "block":
          this.read_block_header();
          break;
        case "stored":
          this.copy_stored();
          break;
        case "coded":
          this.decode_symbols();
          break;
        case "trailer":
          this.read_trailer();
          break;
      }
    }
  }

  private next_byte(): number {
    while (this.at >= this.piece.length) {
      if (this.piece.length) releasePiece(this.piece);
      const next = this.pieces.shift();
      if (!next) throw cut_short;
      this.piece = next;
      this.at = 0;
    }
    this.buffered--;
    return this.piece[this.at++];
  }

  private bits(n: number): number {
    while (this.bit_count < n) {
      this.bit_buffer |= this.next_byte() << this.bit_count;
      this.bit_count += 8;
    }
    const value = this.bit_buffer & ((1 << n) - 1);
    this.bit_buffer >>>= n;
    this.bit_count -= n;
    return value;
  }

  // Drops the bits up to the next byte boundary.
  private align(): void {
    this.bits(this.bit_count & 7);
  }

  private symbol(code: Code): number {
    while (this.bit_count < code.bits && this.buffered > 0) {
      this.bit_buffer |= this.next_byte() << this.bit_count;
      this.bit_count += 8;
    }
    const entry = code.table[this.bit_buffer & ((1 << code.bits) - 1)];
    const len = entry & 15;
    if (len === 0) throw damaged;
    if (len > this.bit_count) throw cut_short;
    this.bit_buffer >>>= len;
    this.bit_count -= len;
    return entry >> 4;
  }

  private read_header(): void {
    if (this.bits(8) !== 0x1f || this.bits(8) !== 0x8b || this.bits(8) !== 8) throw damaged;
    const flags = this.bits(8);
    for (let i = 0; i < 6; i++) this.bits(8); // time, extra flags, system
    if (flags & 4) {
      const length = this.bits(16);
      for (let i = 0; i < length; i++) this.bits(8);
    }
    if (flags & 8) while (this.bits(8) !== 0);
    if (flags & 16) while (this.bits(8) !== 0);
    if (flags & 2) this.bits(16);
    this.stage = "block";
  }

  private read_block_header(): void {
    this.last_block = this.bits(1) === 1;
    const type = this.bits(2);
    if (type === 0) {
      this.align();
      const length = this.bits(16);
      if ((length ^ 0xffff) !== this.bits(16)) throw damaged;
      this.stored_left = length;
      this.stage = "stored";
    } else if (type === 1) {
      this.literals = fixed_literals;
      this.distances = fixed_distances;
      this.stage = "coded";
    } else if (type === 2) {
      this.read_dynamic_codes();
      this.stage = "coded";
    } else {
      throw damaged;
    }
  }

  private read_dynamic_codes(): void {
    const literal_count = this.bits(5) + 257;
    const distance_count = this.bits(5) + 1;
    const length_count = this.bits(4) + 4;
    const length_lengths = new Array<number>(19).fill(0);
    for (let i = 0; i < length_count; i++) length_lengths[length_code_order[i]] = this.bits(3);
    const length_code = make_code(length_lengths, this.tables[2]);
    const lengths = new Array<number>(literal_count + distance_count).fill(0);
    for (let i = 0; i < lengths.length; ) {
      const symbol = this.symbol(length_code);
      if (symbol < 16) {
        lengths[i++] = symbol;
        continue;
      }
      let repeat: number;
      let value = 0;
      if (symbol === 16) {
        if (i === 0) throw damaged;
        value = lengths[i - 1];
        repeat = 3 + this.bits(2);
      } else if (symbol === 17) {
        repeat = 3 + this.bits(3);
      } else {
        repeat = 11 + this.bits(7);
      }
      if (i + repeat > lengths.length) throw damaged;
      while (repeat--) lengths[i++] = value;
    }
    if (lengths[256] === 0) throw damaged; // no end-of-block code
    this.literals = make_code(lengths.slice(0, literal_count), this.tables[0]);
    this.distances = make_code(lengths.slice(literal_count), this.tables[1]);
  }

  private copy_stored(): void {
    const out = this.out;
    while (this.stored_left > 0 && (this.ended || this.buffered >= step_input)) {
      if (this.written >= out.length) throw fail("longer than announced");
      out[this.written++] = this.bits(8);
      this.stored_left--;
    }
    if (this.stored_left === 0) this.stage = this.last_block ? "trailer" : "block";
  }

  private decode_symbols(): void {
    const out = this.out;
    while (this.ended || this.buffered >= step_input) {
      const symbol = this.symbol(this.literals);
      if (symbol < 256) {
        if (this.written >= out.length) throw fail("longer than announced");
        out[this.written++] = symbol;
        continue;
      }
      if (symbol === 256) {
        this.stage = this.last_block ? "trailer" : "block";
        return;
      }
      const length_symbol = symbol - 257;
      if (length_symbol >= 29) throw damaged;
      const length = length_base[length_symbol] + this.bits(length_extra[length_symbol]);
      const distance_symbol = this.symbol(this.distances);
      if (distance_symbol >= 30) throw damaged;
      const distance = distance_base[distance_symbol] + this.bits(distance_extra[distance_symbol]);
      if (distance > this.written) throw damaged;
      if (this.written + length > out.length) throw fail("longer than announced");
      let to = this.written;
      for (let from = to - distance, end = to + length; to < end; ) out[to++] = out[from++];
      this.written = to;
    }
  }

  private read_trailer(): void {
    this.align();
    const word = () => (this.bits(16) | (this.bits(16) << 16)) >>> 0;
    const crc = word();
    const size = word();
    if (size !== this.written >>> 0 || crc !== crc32(this.out, this.written)) throw damaged;
    this.stage = "done";
    if (this.piece.length) releasePiece(this.piece);
  }
}
