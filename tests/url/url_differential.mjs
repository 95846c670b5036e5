// Generates URL texts from a seed and prints, one JSON object per line, each input with the
// serialisation that Node's WHATWG URL gives it ({"input": ..., "href": ... or null, "dotSegment": ...}).
// "dotSegment" marks a reply whose path still holds a "." or ".." segment, which a conforming
// parser always resolves (Node 20's parser leaves "/.a/.." in place).
// Hosts are ASCII names, IPv4 and IPv6 forms, and international names put together from labels:
// emoji, CJK, symbols glued to letters, hyphens at the ends and in third and fourth place, labels
// longer than 63 bytes, A-labels, the IDNA dots, ignored and disallowed code points, right-to-left
// labels, joiners. Node 20 checks the bidi rules only in right-to-left labels, so a name that holds
// one gets left-to-right labels of letters and digits only; and it checks only the first joiner of
// a label, so no label gets two. Neither kind of name gets inserted characters.
// Usage: node url_differential.mjs <seed> <count>
const seed = Number(process.argv[2] ?? 1);
const count = Number(process.argv[3] ?? 400);

function mulberry32(a) {
  return () => {
    a |= 0;
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = mulberry32(seed);
const pick = (list) => list[Math.floor(random() * list.length)];
const maybe = (p, list) => (random() < p ? pick(list) : "");

const schemes = ["http", "https", "HTTP", "HtTpS", "http", "https"];
const separators = ["://", "://", "://", "://", ":/", ":", ":\\\\", ":///", ":/\\"];
const userinfo = ["user@", "us er:p@ss@", "a:b:c@", ":@", "u%41:@", "ü:é@", "a@b@", "x:y@"];
const hosts = [
  "example.com", "EXAMPLE.COM", "WwW.Xiaohongshu.com", "www.www.example.org", "mp.weixin.qq.com",
  "例子.测试", "Bücher.de", "faß.DE", "😀.com", "xn--fsq.com", "XN--FSQ.com", "例子。测试", "ＥＸＡＭＰＬＥ.com",
  "m.weibo.cn", "a_b-c.com", "-foo-.com", "localhost", "example.com.", "a..b", "xn--abc.com",
  "0x7f.1", "127.1", "0300.0250.0.1", "4294967295", "4294967296", "1.2.3.256", "0x100000000",
  "08.1.1.1", "1.2.3.4.", "1..2", "0X7F.0.0.1", "0x", "1.0x", "017700000001", "1.2.3.4.5",
  "999999999999999999999", "a.b.1", "a.0x10", "256.1", "1.65536", "1.2.65535",
  "[::1]", "[2001:DB8::0:1]", "[::ffff:192.168.0.1]", "[1:2:3:4:5:6:7:8]", "[::]", "[1::2::3]",
  "[0:0:1:0:0:1:0:0]", "[1:0:0:2:0:0:0:3]", "[::1.2.3.4]", "[::1.2.3]", "[1:2:3:4:5:6:7::]",
  "[:1]", "[fe80::1%eth0]", "[::01.2.3.4]",
  "a%2Eb", "%E4%BE%8B.com", "%zz.com", "a b.com", "a<b", "ex%00ample", "ex%7Fample", "%41%42.com",
  "", "a%C3%28.com", "a|b", "a^b", "a{b}.com", "a'b.com", "a~b.com", "a!b$c.com",
];
// Pieces of international labels, and the labels and names they make.
const cjk = ["例子", "测试", "中文", "小红书", "微博", "日本語", "한국어"];
const emoji = ["😀", "👍🏽", "❤️", "🇨🇳", "🎉", "🐱"];
const symbols = ["★", "©", "™", "⑴", "①", "½", "≠", "→", "㈠", "℡"];
const letters = ["a", "ab", "x1", "www", "Bücher", "faß", "ΑΒΓ", "ς", "İ", "ǅ", "ﬀ", "Ｆｕｌｌ", "हिन्दी",
  "ÄÖÜ"];
const glued = ["{", "}", "!", "$", "~", "'", "_", "*", "+", "=", "(", ")", ",", ";", "&"];
const oddities = ["\u00ad", "\u200b", "\ufe0f", "\u0301", "\u2488", "\ufffd",
  "\u00a0", "\u3164", "\u2024", "%E4%BE%8B", "%F0%9F%98%80", "%C3"];
const joined = ["क्\u200dष", "क्\u200cष", "a\u200db", "ab\u200c", "\u200d", "हिन्दी\u200c"];
const aLabels = ["xn--fsq", "XN--E28H", "xn--bcher-kva", "xn--zca", "xn--abc", "xn--1ug", "xn--a",
  "xn--ab-m1t", "xn--", "xn--0"];
const dots = [".", ".", ".", "。", "．", "｡"];
const tlds = ["com", "cn", "中国", "xn--fiqs8s", "COM", ""];

function internationalLabel() {
  if (random() < 0.1) return pick(aLabels);
  if (random() < 0.05) return pick(joined) + maybe(0.3, ["-", "中", "😀"]);
  let label = "";
  const parts = 1 + Math.floor(random() * 3);
  for (let i = 0; i < parts; i++) {
    const kind = random();
    if (kind < 0.3) label += pick(cjk);
    else if (kind < 0.5) label += pick(emoji);
    else if (kind < 0.65) label += pick(symbols);
    else label += pick(letters);
    if (random() < 0.25) label += pick(glued);
    if (random() < 0.08) label += pick(oddities);
  }
  const hyphens = random();
  if (hyphens < 0.1) label = "-" + label;
  else if (hyphens < 0.2) label += "-";
  else if (hyphens < 0.27) label = "ab--" + label;
  else if (hyphens < 0.32) label = label.replace(/^./u, "$&--");
  if (random() < 0.07) label = label.repeat(1 + Math.ceil(70 / label.length));
  return label;
}

function internationalHost() {
  let host = internationalLabel();
  if (random() < 0.3) host = pick(letters.slice(0, 4)) + pick(dots) + host;
  if (random() < 0.2) host += pick(dots) + internationalLabel();
  return host + pick(dots) + pick(tlds);
}

const rightToLeft = ["שלום", "א1", "אב1", "مرحبا", "ا١", "ا۱", "\u05d0\u05b0", "ب\u200cي", "אa", "א1١",
  "\u0301א", "שa1", "مرحبا😀"];
const leftToRight = ["a", "ab", "a1", "www", "bücher", "中文", "例子"];

function bidiHost() {
  const labels = [pick(rightToLeft)];
  for (let n = Math.floor(random() * 3); n > 0; n--) {
    const label = random() < 0.7 ? pick(leftToRight) : pick(rightToLeft);
    if (random() < 0.5) labels.unshift(label);
    else labels.push(label);
  }
  return labels.join(pick(dots));
}

const ports = [":80", ":443", ":0080", ":8080", ":", ":65535", ":65536", ":99999999999", ":8a",
  ":00000000000000000443", ":21"];
const paths = ["/", "/a/b/../c", "/a/./b/", "/%2e%2E/x", "/.%2E", "/a b", "/中文", "\\a\\b",
  "/^`{}|", "/%zz", "/a//b", "/..", "/a/..", "/'\"<>", "/a/%2e/b", "/a/.%2E/b", "/~!$&()*+,;=:@",
  "/\u0000\u001f\u007f", "/ü", "/c:/x", "/..//..", "/a\ta", "/%", "/%2F"];
const queries = ["?", "?a=b c", "?'\"<>`", "?中=文", "?q=%20", "?a=1&b=2", "?{}|^", "?\u0001x"];
const fragments = ["#", "#a b", "#`<>\"", "#中", "#a#b", "#{}|^", "#\u0001"];
const noise = [" ", "\t", "\n", "\r", "\u0000", "@", ":", "/", "\\", "?", "#", "%", "[", "]", ".",
  "ü", "中", "\u00a0", "\u3000", "'", "\"", "<", "`", "^", "|", "\u200d", "\u00ad", "。", "Ａ"];

function generate() {
  const scheme = pick(schemes);
  let url = scheme + (random() < 0.8 ? "://" : pick(separators));
  url += maybe(0.15, userinfo);
  const hostKind = random();
  const bidi = hostKind >= 0.85;
  const host = hostKind < 0.5 ? pick(hosts) : bidi ? bidiHost() : internationalHost();
  const fragile = bidi || /[\u200c\u200d]/u.test(host);
  url += host;
  url += maybe(0.3, ports);
  if (random() < 0.7) url += pick(paths) + maybe(0.5, paths).replace(/^\\/, "/");
  url += maybe(0.3, queries);
  url += maybe(0.25, fragments);
  // A few inserted characters anywhere, and now and then blanks around the whole text.
  const inserts = !fragile && random() < 0.35 ? 1 + Math.floor(random() * 2) : 0;
  for (let i = 0; i < inserts; i++) {
    // Not inside the scheme (the link finder only ever parses http and https texts), nor inside
    // a code point.
    const points = Array.from(url);
    const at = scheme.length + 1 + Math.floor(random() * (points.length - scheme.length));
    points.splice(at, 0, pick(noise));
    url = points.join("");
  }
  if (random() < 0.1) url = " \t" + url + "\n ";
  return url;
}

const lines = [];
for (let i = 0; i < count; i++) {
  const input = generate();
  let href = null;
  let dotSegment = false;
  try {
    const url = new URL(input);
    href = url.href;
    dotSegment = url.pathname.split("/").some((s) => /^(\.|%2e){1,2}$/i.test(s));
  } catch {
    href = null;
  }
  lines.push(JSON.stringify({ input, href, dotSegment }));
}
process.stdout.write(lines.join("\n") + "\n");
