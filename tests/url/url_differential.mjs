// Generates URL texts from a seed and prints, one JSON object per line, each input with the
// serialisation that Node's WHATWG URL gives it ({"input": ..., "href": ... or null, "idna2008": ...}).
// "idna2008" marks a host that IDNA2008 (libidn2) refuses while UTS 46 accepts it: an
// internationalised label holding ASCII symbols, symbols of other scripts, or hyphens at its ends or
// in its third and fourth places.
// "dotSegment" marks a reply whose path still holds a "." or ".." segment, which a conforming
// parser always resolves (Node 20's parser leaves "/.a/.." in place).
// Usage: node url_differential.mjs <seed> <count>
import { domainToUnicode } from "node:url";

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
  "例子.测试", "Bücher.de", "faß.DE", "xn--fsq.com", "XN--FSQ.com", "例子。测试", "ＥＸＡＭＰＬＥ.com",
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
  url += pick(hosts);
  url += maybe(0.3, ports);
  if (random() < 0.7) url += pick(paths) + maybe(0.5, paths).replace(/^\\/, "/");
  url += maybe(0.3, queries);
  url += maybe(0.25, fragments);
  // A few inserted characters anywhere, and now and then blanks around the whole text.
  const inserts = random() < 0.35 ? 1 + Math.floor(random() * 2) : 0;
  for (let i = 0; i < inserts; i++) {
    // Not inside the scheme: the link finder only ever parses http and https texts.
    const at = scheme.length + 1 + Math.floor(random() * (url.length - scheme.length));
    url = url.slice(0, at) + pick(noise) + url.slice(at);
  }
  if (random() < 0.1) url = " \t" + url + "\n ";
  return url;
}

function refusedByIdna2008(hostname) {
  return hostname.split(".").some((label) => {
    if (!label.startsWith("xn--")) return false;
    const unicode = domainToUnicode(label);
    return /[^\p{L}\p{M}\p{N}-]|^-|-$|^..--/u.test(unicode);
  });
}

const lines = [];
for (let i = 0; i < count; i++) {
  const input = generate();
  let href = null;
  let idna2008 = false;
  let dotSegment = false;
  try {
    const url = new URL(input);
    href = url.href;
    idna2008 = refusedByIdna2008(url.hostname);
    dotSegment = url.pathname.split("/").some((s) => /^(\.|%2e){1,2}$/i.test(s));
  } catch {
    href = null;
  }
  lines.push(JSON.stringify({ input, href, idna2008, dotSegment }));
}
process.stdout.write(lines.join("\n") + "\n");
