#!/usr/bin/env python3
"""The same note extraction as the C++ extract_note, in Python with BeautifulSoup, soupsieve and re,
for comparison. Usage: extract_note_bench.py PAGE RULES_JSON REPEATS
RULES_JSON holds a list of site rules (JSON objects). Prints one line per rule:
"<id> <milliseconds per extraction> <images> <live photos>"."""
import json
import re
import sys
import time

from bs4 import BeautifulSoup
from bs4.element import Comment, Declaration, Doctype, NavigableString, ProcessingInstruction

LIVE_VIDEO_PATHS = ["stream.h264.0.masterUrl", "stream.h265.0.masterUrl", "stream.h264.0.backupUrls.0"]
SKIPPED_STRINGS = (Comment, Declaration, Doctype, ProcessingInstruction)


def path_get(value, path):
    for step in path.split("."):
        if isinstance(value, list):
            digits = step[1:] if step.startswith("+") else step
            if not digits.isdigit() or not digits.isascii() or int(digits) >= len(value):
                return None, False
            value = value[int(digits)]
        elif isinstance(value, dict):
            if step == "*":
                found = [v for k, v in sorted(value.items(), key=lambda kv: kv[0].encode()) if v is not None]
                if not found:
                    return None, False
                value = found[0]
            elif step in value:
                value = value[step]
            else:
                return None, False
        else:
            return None, False
    return value, True


def path_text(value, path):
    v, ok = path_get(value, path)
    if not ok or isinstance(v, bool):
        return None
    if isinstance(v, str):
        return v if v.strip() else None
    if isinstance(v, (int, float)):
        return json.dumps(v)
    return None


def unescape_js(t):
    for a, b in (("\\u002F", "/"), ("\\/", "/"), ("\\x26amp;", "&"), ("\\x26", "&"), ("&amp;", "&")):
        t = t.replace(a, b)
    return "https://" + t[7:] if t.startswith("http://") else t


def apply_rewrites(rewrites, url):
    for rw in rewrites:
        try:
            m = re.search(rw["pattern"], url)
        except re.error:
            continue
        if not m:
            continue
        out = rw["template"]
        for n in range(len(m.groups()), -1, -1):
            out = out.replace("$" + str(n), m.group(n) or "")
        return out
    return url


def push_unique(lst, t):
    if t and t not in lst:
        lst.append(t)


def normalize_lines(text):
    out = []
    for line in text.split("\n"):
        if line.endswith("\r"):
            line = line[:-1]
        line = " ".join(p for p in re.split("[ \t\u00a0]", line) if p)
        if not line and out and not out[-1]:
            continue
        out.append(line)
    return "\n".join(out).strip()


def element_text(el):
    content = el.get("content")
    if content is not None:
        return normalize_lines(content)
    strings = [s for s in el.descendants if isinstance(s, NavigableString) and not isinstance(s, SKIPPED_STRINGS)]
    return normalize_lines("\n".join(strings))


def select_first_text(soup, selectors):
    for sel in selectors:
        try:
            found = soup.select(sel)
        except Exception:
            continue
        for el in found:
            t = element_text(el)
            if t:
                return t
    return None


def meta_content(soup, name):
    try:
        found = soup.select(f'meta[property="{name}"], meta[name="{name}"]')
    except Exception:
        return None
    for el in found:
        c = el.get("content")
        if c is not None and c.strip():
            return c.strip()
    return None


def regex_first_capture(patterns, text):
    for p in patterns:
        try:
            m = re.search(p, text)
        except re.error:
            continue
        if m and m.re.groups >= 1 and m.group(1) and m.group(1).strip():
            return m.group(1).strip()
    return None


def decode_entities(t):
    for a, b in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&#39;", "'"), ("&#x27;", "'"), ("&nbsp;", " "), ("&amp;", "&")):
        t = t.replace(a, b)
    return t


def html_to_text(t):
    for a, b in (("\\x26", "&"), ("\\x0a", "\n"), ("\\n", "\n"), ("\\u002F", "/"), ("<br>", "\n"), ("<br/>", "\n"), ("&lt;br&gt;", "\n")):
        t = t.replace(a, b)
    t = decode_entities(t)
    if "<" in t:
        t = re.sub("<[^>]*>", " ", t)
    return normalize_lines(decode_entities(t))


def remove_patterns(t, patterns):
    for p in patterns:
        try:
            t = re.sub(p, "", t)
        except re.error:
            pass
    return t


def read_state_variable(page, name):
    start = 0
    while True:
        hit = page.find(name, start)
        if hit < 0:
            return None
        at = hit + len(name)
        while at < len(page) and page[at].isspace():
            at += 1
        if at >= len(page) or page[at] != "=" or page[at + 1:at + 2] == "=":
            start = hit + 1
            continue
        end = page.find("</script>", at + 1)
        if end < 0:
            return None
        value = page[at + 1:end].strip().rstrip(";").replace("undefined", "null")
        try:
            return json.loads(value)
        except ValueError:
            return None


def extract_note(page, rule):
    soup = BeautifulSoup(page, "html.parser")
    note = {"title": "", "text": "", "images": [], "live": [], "author": None, "video": None}
    g = rule.get
    if g("stateVariable"):
        state = read_state_variable(page, g("stateVariable"))
        if state is not None:
            obj, ok = (state, True) if not g("notePaths") else (None, False)
            for p in g("notePaths") or []:
                obj, ok = path_get(state, p)
                if ok:
                    break
            if ok:
                note["title"] = (path_text(obj, g("titlePath")) if g("titlePath") else None) or ""
                note["text"] = (path_text(obj, g("textPath")) if g("textPath") else None) or ""
                note["author"] = next((t for t in (path_text(obj, p) for p in g("authorNamePaths") or []) if t), None)
                lst, ok = path_get(obj, g("imageListPath")) if g("imageListPath") else (None, False)
                if ok and isinstance(lst, list):
                    for el in lst:
                        url = next((t for t in (path_text(el, p) for p in g("imageURLPaths") or []) if t), None)
                        if url is None:
                            continue
                        image = apply_rewrites(g("imageRewrites") or [], unescape_js(url))
                        motion = next((t for t in (path_text(el, p) for p in LIVE_VIDEO_PATHS) if t), None)
                        if motion is None or (isinstance(el, dict) and el.get("livePhoto") is False):
                            push_unique(note["images"], image)
                        else:
                            note["live"].append((image, unescape_js(motion)))
                for c in g("videoCandidates") or []:
                    v = path_text(obj, c["path"])
                    if v:
                        note["video"] = c["template"].replace("$0", v) if c.get("template") else v
                        break
    if not note["title"]:
        note["title"] = select_first_text(soup, g("titleSelectors") or []) or ""
    if not note["text"]:
        note["text"] = select_first_text(soup, g("textSelectors") or []) or ""
    if note["author"] is None:
        note["author"] = select_first_text(soup, g("authorNameSelectors") or [])
    if note["author"] is None:
        note["author"] = regex_first_capture(g("authorNameHTMLPatterns") or [], page)
    if note["author"] is None and g("authorNameTitlePattern"):
        note["author"] = regex_first_capture([g("authorNameTitlePattern")], note["title"])
    for p in g("htmlLivePhotoPatterns") or []:
        for m in re.finditer(p, page):
            if m.group(1) is not None and m.group(2) is not None:
                image = apply_rewrites(g("imageRewrites") or [], unescape_js(m.group(1)))
                if all(i != image for i, _ in note["live"]):
                    note["live"].append((image, unescape_js(m.group(2))))
    for p in g("htmlImagePatterns") or []:
        for m in re.finditer(p, page):
            if m.group(1) is not None:
                push_unique(note["images"], apply_rewrites(g("imageRewrites") or [], unescape_js(m.group(1))))
    if not note["title"]:
        note["title"] = meta_content(soup, "og:title") or select_first_text(soup, ["title"]) or ""
    if not note["text"]:
        note["text"] = meta_content(soup, "og:description") or meta_content(soup, "description") or ""
    note["title"] = remove_patterns(html_to_text(note["title"]), g("textRemovePatterns") or [])
    note["text"] = remove_patterns(html_to_text(note["text"]), g("textRemovePatterns") or [])
    if not note["images"] and not note["live"]:
        og = meta_content(soup, "og:image")
        if og:
            note["images"] = [unescape_js(og)]
    live_images = {i for i, _ in note["live"]}
    note["images"] = [i for i in note["images"] if i not in live_images]
    note["title"] = " ".join(note["title"].split())
    note["text"] = note["text"].strip()
    if not note["title"]:
        note["title"] = note["text"][:40]
    return note


def main():
    page = open(sys.argv[1], encoding="utf-8").read()
    rules = json.load(open(sys.argv[2], encoding="utf-8"))
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    for rule in rules:
        extract_note(page, rule)  # warm-up
        start = time.perf_counter()
        for _ in range(repeats):
            note = extract_note(page, rule)
        ms = (time.perf_counter() - start) * 1000 / repeats
        print(f"{rule['id']} {ms:.3f} {len(note['images'])} {len(note['live'])}")


if __name__ == "__main__":
    main()
