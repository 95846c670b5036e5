// Stand-ins for the sites that archiving fetches from, on 127.0.0.1 (https on 443, http on 80) inside
// the end-to-end network namespace (run-in-netns.sh maps the sites' hosts there and makes the test
// CA trusted). Serves a Xiaohongshu note with nine pictures and a video, its short link, X and
// Instagram posts, and the social-data API's pages of the note's comments; logs every request. A
// control address on a loopback port of its own answers the log and holds the pages of chosen hosts
// unanswered until released.
//
// As a program: node site-fixture.mjs --tls DIR --control-file FILE
//   DIR holds server.crt and server.key; FILE receives the control address once everything listens.
import { createServer as createHttpsServer } from "node:https";
import { createServer as createHttpServer } from "node:http";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

// --- Media bytes -----------------------------------------------------------------------------------

// A baseline greyscale JPEG of 64 × 64 pixels in 8 × 8 blocks of flat shades (one DC coefficient per
// block, no AC), with a comment segment naming it. `seed` varies the shades and the comment.
export function jpeg(seed, label = `picture ${seed}`) {
  const size = 64;
  const blocksPerSide = size / 8;
  const segment = (marker, payload) => {
    const head = Buffer.alloc(4);
    head.writeUInt16BE(marker, 0);
    head.writeUInt16BE(payload.length + 2, 2);
    return Buffer.concat([head, payload]);
  };
  // The standard luminance DC table; an AC table whose one code is end-of-block.
  const dcBits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0];
  const dcValues = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11];
  const acBits = [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0];
  const acValues = [0x00];
  const codes = (bits, values) => {
    const table = new Map();
    let code = 0;
    let k = 0;
    for (let length = 1; length <= 16; length++) {
      for (let i = 0; i < bits[length - 1]; i++) table.set(values[k++], { code: code++, length });
      code <<= 1;
    }
    return table;
  };
  const dcCodes = codes(dcBits, dcValues);
  const eob = codes(acBits, acValues).get(0x00);

  const out = [];
  let acc = 0;
  let filled = 0;
  const put = (value, length) => {
    for (let i = length - 1; i >= 0; i--) {
      acc = (acc << 1) | ((value >> i) & 1);
      if (++filled === 8) {
        out.push(acc);
        if (acc === 0xff) out.push(0x00);
        acc = 0;
        filled = 0;
      }
    }
  };
  let previous = 0;
  for (let by = 0; by < blocksPerSide; by++) {
    for (let bx = 0; bx < blocksPerSide; bx++) {
      const shade = (seed * 53 + bx * 23 + by * 11 + ((bx ^ by) & 3) * 17) % 256;
      const dc = 8 * (shade - 128); // quantiser 1: the coefficient itself
      const diff = dc - previous;
      previous = dc;
      const magnitude = Math.abs(diff);
      const category = magnitude === 0 ? 0 : 32 - Math.clz32(magnitude);
      const { code, length } = dcCodes.get(category);
      put(code, length);
      if (category > 0) put(diff > 0 ? diff : diff + (1 << category) - 1, category);
      put(eob.code, eob.length);
    }
  }
  if (filled > 0) put(0xff, 8 - filled); // pad with one bits

  const dimensions = Buffer.alloc(4);
  dimensions.writeUInt16BE(size, 0);
  dimensions.writeUInt16BE(size, 2);
  let comment = `Tessary site fixture: ${label}`;
  // Cameras and editors leave far more than this; pad the comment so every file passes 512 bytes.
  comment = comment.padEnd(320, ".");
  return Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    segment(0xffe0, Buffer.from([0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00])),
    segment(0xfffe, Buffer.from(comment, "latin1")),
    segment(0xffdb, Buffer.from([0x00, ...new Array(64).fill(1)])),
    segment(0xffc0, Buffer.from([8, ...dimensions.subarray(0, 2), ...dimensions.subarray(2, 4), 1, 1, 0x11, 0])),
    segment(0xffc4, Buffer.from([0x00, ...dcBits, ...dcValues])),
    segment(0xffc4, Buffer.from([0x10, ...acBits, ...acValues])),
    segment(0xffda, Buffer.from([1, 1, 0x00, 0, 63, 0])),
    Buffer.from(out),
    Buffer.from([0xff, 0xd9]),
  ]);
}

// An ISO media file head (ftyp) followed by a free box and an mdat box of `seed`-derived bytes:
// what a download sees of an MP4, 4 KiB long.
export function mp4(seed) {
  const box = (type, payload) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(payload.length + 8, 0);
    head.write(type, 4, "latin1");
    return Buffer.concat([head, payload]);
  };
  const ftyp = box("ftyp", Buffer.concat([Buffer.from("isom", "latin1"), Buffer.from([0, 0, 2, 0]), Buffer.from("isomiso2avc1mp41", "latin1")]));
  const free = box("free", Buffer.from("Tessary site fixture video", "latin1"));
  let filler = Buffer.alloc(0);
  for (let i = 0; filler.length < 4096 - ftyp.length - free.length - 8; i++) {
    filler = Buffer.concat([filler, createHash("sha256").update(`${seed}:${i}`).digest()]);
  }
  filler = filler.subarray(0, 4096 - ftyp.length - free.length - 8);
  return Buffer.concat([ftyp, free, box("mdat", filler)]);
}

// --- The Xiaohongshu note --------------------------------------------------------------------------

const noteId = "6650c7f3000000001e03a8b2";
const xsecToken = "ABq0Jm9yVbHk3C1pZ7Xr8Lw2hYf5nTdQe4uGs6iKoMA=";
const pictureKeys = Array.from({ length: 9 }, (_, i) => `1040g2sg31fixture${String(i + 1).padStart(2, "0")}g5p3qbn7k0`);
const videoKey = "pre_post/1040g2t031fixturevideo01g5p3qbn7k0";
const streamPath = "/stream/110/258/01e650c7f3a8b2fixture0103_258.mp4";
const avatarKey = "1040g2jo31fixtureavatarg5p3qbn7k0";

// What the fixture serves for the note, and what the library should keep of it.
export const xhsNote = {
  id: noteId,
  xsecToken,
  // The link a user copies from the web page.
  link: `https://www.xiaohongshu.com/explore/${noteId}?xsec_token=${encodeURIComponent(xsecToken)}&xsec_source=pc_share`,
  // The short link of the app's share text (http, as the app writes it).
  shortLink: "http://xhslink.com/a/2kHq9VxLmN0",
  title: "莫干山秋日徒步｜两天一夜路线分享",
  desc: "周末去了一趟莫干山，秋天的颜色太好看了🍂\n路线和住宿都放在图里啦 #莫干山[话题]# #秋日徒步[话题]#",
  // The text as the note rule leaves it: the topic markers gone.
  text: "周末去了一趟莫干山，秋天的颜色太好看了🍂\n路线和住宿都放在图里啦 #莫干山# #秋日徒步#",
  author: "山野小鹿",
  pictureKeys,
  pictures: pictureKeys.map((key, i) => jpeg(i + 1, key)),
  videoKey,
  // The path of the video's stream address (the page's second choice for it).
  streamPath,
  video: mp4(videoKey),
  avatar: jpeg(42, avatarKey),
};

// The note's page path forms: the web page and the target of the short link.
const notePath = new RegExp(`^/(?:explore|discovery/item)/${noteId}(?:[/?]|$)`);

const UNDEFINED = "\u0000undefined\u0000";

function xhsState() {
  const picture = (key, i) => {
    const stamp = "202405241830";
    const sign = createHash("md5").update(key).digest("hex");
    const at = (style) => `http://sns-webpic-qc.xhscdn.com/${stamp}/${sign}/${key}!${style}`;
    return {
      fileId: "",
      height: 1440,
      width: 1080,
      url: "",
      traceId: "",
      infoList: [
        { imageScene: "WB_PRV", url: at("nd_prv_wlteh_webp_3") },
        { imageScene: "WB_DFT", url: at("nd_dft_wlteh_webp_3") },
      ],
      urlPre: at("nd_prv_wlteh_webp_3"),
      urlDefault: at("nd_dft_wlteh_webp_3"),
      stream: {},
      livePhoto: false,
      index: i,
    };
  };
  const note = {
    noteId,
    type: "normal",
    title: xhsNote.title,
    desc: xhsNote.desc,
    time: 1716546600000,
    lastUpdateTime: 1716546600000,
    ipLocation: "浙江",
    xsecToken,
    user: {
      userId: "5f8e3a2b000000000101c4d2",
      nickname: xhsNote.author,
      avatar: `https://sns-avatar-qc.xhscdn.com/avatar/${avatarKey}?imageView2/2/w/120/format/jpg`,
      xsecToken,
    },
    interactInfo: {
      followed: false,
      relation: "none",
      liked: false,
      likedCount: "1.2万",
      collected: false,
      collectedCount: "8236",
      commentCount: "412",
      shareCount: "1033",
    },
    imageList: pictureKeys.map(picture),
    tagList: [
      { id: "5c1b8f2a000000000f01e3a9", name: "莫干山", type: "topic" },
      { id: "5bd3a7c1000000000b02f4c8", name: "秋日徒步", type: "topic" },
    ],
    atUserList: [],
    shareInfo: { unShare: false },
    video: {
      capa: { duration: 18 },
      consumer: { originVideoKey: videoKey },
      media: {
        videoId: 137_000_000_123_456,
        stream: {
          h264: [{ masterUrl: `http://sns-video-hw.xhscdn.com${streamPath}`, backupUrls: [`http://sns-video-bd.xhscdn.com${streamPath}`] }],
          h265: [],
          av1: [],
        },
      },
    },
  };
  return {
    global: { appSettings: { notificationInterval: 30, prefetchTimeout: 3001 }, serverTime: 1716546900000, easyAccessModalVisible: UNDEFINED },
    user: { loggedIn: false, activated: false, userInfo: { user_id: "", nickname: "" }, follow: [] },
    note: {
      prevRouteData: {},
      prevRoute: "Empty",
      commentTarget: {},
      isImgFullscreen: false,
      firstNoteId: noteId,
      autoOpenNote: false,
      topCommentId: "",
      noteDetailMap: {
        [noteId]: {
          comments: { list: [], cursor: "", hasMore: true, loading: false, firstRequestFinish: false },
          currentTime: 1716546900000,
          preload: UNDEFINED,
          note,
        },
      },
      serverRequestInfo: { state: "success", errorCode: 0, errMsg: "" },
      volume: 0,
      currentNoteId: noteId,
    },
  };
}

const escapeHtml = (text) =>
  text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;").replaceAll('"', "&quot;");

function xhsPage() {
  // As the site writes it: bare undefined values, and every "/" as \u002F.
  const state = JSON.stringify(xhsState()).replaceAll(JSON.stringify(UNDEFINED), "undefined").replaceAll("/", "\\u002F");
  const firstPicture = `https://ci.xiaohongshu.com/${pictureKeys[0]}?imageView2/2/w/1080/format/jpg`;
  return `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8">
<title>${escapeHtml(xhsNote.title)} - 小红书</title>
<meta name="description" content="${escapeHtml(xhsNote.desc.replaceAll("\n", " "))}">
<meta name="og:type" content="article">
<meta name="og:title" content="${escapeHtml(xhsNote.title)} - 小红书">
<meta name="og:image" content="${firstPicture}">
<meta name="og:url" content="https://www.xiaohongshu.com/explore/${noteId}">
</head><body>
<div id="app"><div class="note-container"><div class="interact-container"><span class="like-wrapper"><span class="count">1.2万</span></span></div></div></div>
<script>window.__INITIAL_STATE__=${state}</script>
<script src="https://fe-static.xhscdn.com/formula-static/xhs-pc-web/public/resource/js/index.fixture.js" defer></script>
</body></html>
`;
}

// --- X and Instagram posts -------------------------------------------------------------------------

function xPage(user, status) {
  const text = `Fixture post ${status} from @${user}`;
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<title>${escapeHtml(user)} on X: "${escapeHtml(text)}" / X</title>
<meta property="og:site_name" content="X (formerly Twitter)">
<meta property="og:title" content="${escapeHtml(user)} on X: &quot;${escapeHtml(text)}&quot;">
<meta property="og:description" content="${escapeHtml(text)}">
<meta property="og:image" content="https://pbs.twimg.com/media/GOfx${status}Fixture?format=jpg&amp;name=small">
<meta property="og:url" content="https://x.com/${escapeHtml(user)}/status/${status}">
</head><body><noscript>JavaScript is not available.</noscript></body></html>
`;
}

function instagramPage(code) {
  const text = `Fixture photo ${code}`;
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<title>Instagram</title>
<meta property="og:title" content="fixture.user on Instagram: &quot;${escapeHtml(text)}&quot;">
<meta property="og:description" content="12 likes, 3 comments - fixture.user on May 24, 2024: &quot;${escapeHtml(text)}&quot;">
<meta property="og:image" content="https://scontent.cdninstagram.com/v/t51.29350-15/${escapeHtml(code)}_fixture_n.jpg?stp=dst-jpg_e35&amp;_nc_ht=scontent.cdninstagram.com">
<meta property="og:url" content="https://www.instagram.com/p/${escapeHtml(code)}/">
</head><body></body></html>
`;
}

// --- The social-data API (TikHub) -----------------------------------------------------------------

const commentsPath = "/api/v1/xiaohongshu/app_v2/get_note_comments";

// The two pages of the note's comments the API gives, by the cursor asked for: the first page
// names the second one's cursor.
export const xhsComments = {
  path: commentsPath,
  secondCursor: "6650d2a1000000001e03b7c4",
};

function tikhubCommentItem({ id, content, likes, time, location, replies, nickname, image }) {
  return {
    id,
    note_id: noteId,
    content,
    like_count: likes,
    liked: false,
    time,
    ip_location: location,
    sub_comment_count: replies,
    sub_comments: [],
    status: 0,
    at_users: [],
    show_tags: [],
    user: { userid: `5f8e${id.slice(-8)}`, nickname, image },
  };
}

// A note whose one page of comments holds `count` of them, as a very busy note's may; its link with
// a query "n" asks for n of them instead, and with "bare" for n bare `{}` (a hostile page).
export const xhsHugeComments = {
  link: "https://www.xiaohongshu.com/explore/6650c7f3000000001e0ffff1",
  count: 20000,
};

function hugeCommentsReply(query) {
  const asked = new URL(query.get("share_text")).searchParams;
  const count = Number(asked.get("n") ?? xhsHugeComments.count);
  const comments = Array.from({ length: count }, (_, i) =>
    asked.has("bare") ? {} :
    tikhubCommentItem({
      id: `6650e000000000001e${String(i).padStart(6, "0")}`,
      content: `第 ${i + 1} 条评论`,
      likes: String(i),
      time: 1716563140000 + i * 1000,
      location: "上海",
      replies: "0",
      nickname: `读者${i + 1}`,
      image: "",
    }),
  );
  return {
    code: 200,
    router: commentsPath,
    params: Object.fromEntries(query),
    data: { code: 0, success: true, msg: "成功", data: { comments, cursor: "", has_more: false } },
  };
}

function tikhubCommentsReply(query) {
  if (query.get("share_text")?.startsWith(xhsHugeComments.link)) return hugeCommentsReply(query);
  const first = (query.get("cursor") ?? "") === "";
  const comments = first
    ? [
        tikhubCommentItem({
          id: "6650d1f0000000001e03b6a1",
          content: "路线好详细，收藏了🍂\n请问住的是哪家民宿？",
          likes: "128",
          time: 1716563140000,
          location: "上海",
          replies: "3",
          nickname: "秋天的橘子",
          image: `http://sns-avatar-qc.xhscdn.com/avatar/${avatarKey}?imageView2/2/w/120/format/jpg`,
        }),
        tikhubCommentItem({
          id: "6650d2a1000000001e03b7c4",
          content: "上周刚去过，银杏还没黄",
          likes: "0",
          time: 1716563200000,
          location: "浙江",
          replies: "0",
          nickname: "徒步的阿青",
          image: "",
        }),
      ]
    : [
        tikhubCommentItem({
          id: "6650d3b2000000001e03c8d5",
          content: "\"第二天\"的路线有点难走",
          likes: 7,
          time: 1716563260000,
          location: "江苏",
          replies: 0,
          nickname: "山间风",
          image: "",
        }),
      ];
  return {
    code: 200,
    router: commentsPath,
    params: Object.fromEntries(query),
    data: {
      code: 0,
      success: true,
      msg: "成功",
      data: {
        comments,
        cursor: first ? xhsComments.secondCursor : "",
        has_more: first,
        comment_count: 412,
        comment_count_l1: 3,
        user_id: "",
      },
    },
    message: "Request successful. This request will incur a charge.",
    message_zh: "请求成功，本次请求将被计费。",
  };
}

// --- Routing ---------------------------------------------------------------------------------------

const html = (body) => ({ status: 200, type: "text/html; charset=utf-8", body });
const json = (value, status = 200) => ({ status, type: "application/json", body: JSON.stringify(value) });
const bytes = (type, body) => ({ status: 200, type, body });
const notFound = () => ({ status: 404, type: "text/html; charset=utf-8", body: "<!doctype html><title>404</title><p>Not found</p>" });
const redirect = (location, status = 302) => ({ status, location, type: "text/html; charset=utf-8", body: "" });

const under = (host, domain) => host === domain || host.endsWith(`.${domain}`);

// The answer for one request, by host and path. Media answer on http and https alike; the sites'
// pages only on https (http moves there, as the sites do).
function route(scheme, host, url) {
  const { pathname } = new URL(url, "http://fixture.invalid");
  const path = decodeURIComponent(pathname);

  if (host === "xhslink.com" || host === "xhslink.cn") {
    if (path === new URL(xhsNote.shortLink).pathname) {
      return redirect(`https://www.xiaohongshu.com/discovery/item/${noteId}?app_platform=ios&app_version=8.40&share_from_user_hidden=true&xsec_source=app_share&type=normal&xsec_token=${encodeURIComponent(xsecToken)}`);
    }
    return notFound();
  }
  // Pictures: the page's own addresses on the image CDN and their rewritten form on ci.
  if (host === "sns-webpic-qc.xhscdn.com") {
    const m = path.match(/^\/\d+\/[0-9a-f]+\/(.+)![^/]*$/);
    const i = m ? pictureKeys.indexOf(m[1]) : -1;
    return i >= 0 ? bytes("image/jpeg", xhsNote.pictures[i]) : notFound();
  }
  if (host === "ci.xiaohongshu.com") {
    const i = pictureKeys.indexOf(path.slice(1));
    return i >= 0 ? bytes("image/jpeg", xhsNote.pictures[i]) : notFound();
  }
  if (host === "sns-avatar-qc.xhscdn.com") {
    return path === `/avatar/${avatarKey}` ? bytes("image/jpeg", xhsNote.avatar) : notFound();
  }
  if (/^sns-video-[a-z0-9]+\.xhscdn\.com$/.test(host)) {
    return path === `/${videoKey}` || path === streamPath ? bytes("video/mp4", xhsNote.video) : notFound();
  }
  if (host === "pbs.twimg.com" && path.startsWith("/media/")) return bytes("image/jpeg", jpeg(7, path));
  if (under(host, "cdninstagram.com") && path.endsWith(".jpg")) return bytes("image/jpeg", jpeg(9, path));

  if (scheme === "http") return redirect(`https://${host}${url}`, 301);
  if (host === "api.tikhub.io") {
    const query = new URL(url, "https://api.tikhub.io").searchParams;
    if (path === commentsPath) return json(tikhubCommentsReply(query));
    return json({ detail: "Not Found" }, 404);
  }
  if (host === "www.xiaohongshu.com" || host === "xiaohongshu.com") {
    return notePath.test(url) ? html(xhsPage()) : notFound();
  }
  if (["x.com", "www.x.com", "twitter.com", "www.twitter.com", "mobile.twitter.com"].includes(host)) {
    const m = path.match(/^\/([A-Za-z0-9_]{1,15})\/status\/(\d+)\/?$/);
    return m ? html(xPage(m[1], m[2])) : notFound();
  }
  if (host === "www.instagram.com" || host === "instagram.com") {
    const m = path.match(/^\/(?:p|reel)\/([A-Za-z0-9_-]+)\/?$/);
    return m ? html(instagramPage(m[1])) : notFound();
  }
  return notFound();
}

// --- The servers -----------------------------------------------------------------------------------

// Starts the site servers and the control server. Gives { controlUrl, requests, hold, release, close }.
export async function startSiteFixture({ key, cert, address = "127.0.0.1", httpsPort = 443, httpPort = 80 }) {
  const requests = [];
  const held = new Set(); // hosts whose pages wait
  const waiting = []; // answers held back: functions that send them

  const handler = (scheme) => (req, res) => {
    const host = String(req.headers.host ?? "")
      .replace(/:\d+$/, "")
      .toLowerCase();
    requests.push({ at: new Date().toISOString(), scheme, method: req.method, host, path: req.url, headers: req.headers });
    const answer = route(scheme, host, req.url);
    const send = () => {
      if (res.destroyed) return;
      const body = Buffer.from(answer.body);
      const headers = { "content-type": answer.type, "content-length": body.length, "cache-control": "no-cache" };
      if (answer.location) headers.location = answer.location;
      res.writeHead(answer.status, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    };
    req.resume();
    if (held.has(host) && answer.type.startsWith("text/html")) waiting.push(send);
    else send();
  };

  const https = createHttpsServer({ key, cert }, handler("https"));
  const http = createHttpServer(handler("http"));

  const control = createHttpServer(async (req, res) => {
    let body = "";
    for await (const chunk of req) body += chunk;
    const reply = (value, status = 200) => {
      res.writeHead(status, { "content-type": "application/json" });
      res.end(JSON.stringify(value));
    };
    if (req.method === "GET" && req.url === "/requests") return reply(requests);
    if (req.method === "POST" && req.url === "/hold") {
      for (const host of JSON.parse(body || "{}").hosts ?? []) held.add(String(host).toLowerCase());
      return reply([...held]);
    }
    if (req.method === "POST" && req.url === "/release") {
      held.clear();
      waiting.splice(0).forEach((send) => send());
      return reply(true);
    }
    reply({ error: `no control ${req.method} ${req.url}` }, 404);
  });

  const listen = (server, port) =>
    new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(port, address, () => resolve(server.address().port));
    });
  await listen(https, httpsPort);
  await listen(http, httpPort);
  const controlPort = await listen(control, 0);

  return {
    controlUrl: `http://${address}:${controlPort}`,
    requests,
    hold: (hosts) => hosts.forEach((h) => held.add(h.toLowerCase())),
    release: () => {
      held.clear();
      waiting.splice(0).forEach((send) => send());
    },
    close: async () => {
      for (const server of [https, http, control]) {
        server.closeAllConnections?.();
        await new Promise((resolve) => server.close(resolve));
      }
    },
  };
}

// The running fixture of this namespace, through its control address (TESSARY_SITE_FIXTURE).
export function siteFixture() {
  const base = process.env.TESSARY_SITE_FIXTURE;
  if (!base) throw new Error("no site fixture: run the end-to-end suites through tests/e2e/run-in-netns.sh");
  const call = async (method, path, body) => {
    const r = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!r.ok) throw new Error(`site fixture ${method} ${path}: ${r.status} ${await r.text()}`);
    return r.json();
  };
  return {
    // Every request so far: { at, scheme, method, host, path, headers } with lower-case header names.
    requests: () => call("GET", "/requests"),
    // The pages of these hosts get no answer until `release`; their media still do.
    hold: (hosts) => call("POST", "/hold", { hosts }),
    release: () => call("POST", "/release"),
  };
}

// --- As a program ----------------------------------------------------------------------------------

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const option = (name) => {
    const at = process.argv.indexOf(name);
    if (at < 0 || at + 1 >= process.argv.length) throw new Error(`site fixture: ${name} is missing`);
    return process.argv[at + 1];
  };
  const tls = option("--tls");
  const fixture = await startSiteFixture({
    key: readFileSync(join(tls, "server.key")),
    cert: readFileSync(join(tls, "server.crt")),
  });
  writeFileSync(option("--control-file"), fixture.controlUrl);
  const stop = () => fixture.close().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}
