import { describe, expect, it } from "vitest";
import { first_url } from "../../main/lib/links";

describe("first_url", () => {
  it.each([
    ["看看 https://x.com/a/status/1，很好", "https://x.com/a/status/1"],
    [
      "分享链接https://www.xiaohongshu.com/explore/abc?x=1 复制打开",
      "https://www.xiaohongshu.com/explore/abc?x=1",
    ],
    ["(see https://example.com/a)", "https://example.com/a)"],
    ["【标题】http://t.cn/abc】", "http://t.cn/abc"],
    ["「https://weibo.com/1」", "https://weibo.com/1"],
    ["结尾https://a.cn/x。下一句", "https://a.cn/x"],
    ['<a href="https://a.com/p">', "https://a.com/p"],
    ["two https://a.com/1 https://b.com/2", "https://a.com/1"],
    ["line\nhttps://a.com/1\nnext", "https://a.com/1"],
    ["ideographic https://a.com/1\u3000space", "https://a.com/1"],
    ["no-break https://a.com/1\u00a0space", "https://a.com/1"],
    ["ftp://files.example.com/a", null],
    ["HTTPS://X.COM/a", null],
    ["https://", null],
    ["", null],
  ])("%j → %j", (text, url) => {
    expect(first_url(text)).toBe(url);
  });
});
