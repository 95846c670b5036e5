#!/usr/bin/env python3
"""Reference for the differential test of select_first_text: the same reading with BeautifulSoup
and soupsieve. Input: a JSON list of {"page": text, "selectors": [text]}; output: a JSON list of
the text or null for each case."""
import json
import re
import sys

from bs4 import BeautifulSoup
from bs4.element import Comment, Declaration, Doctype, NavigableString, ProcessingInstruction

SKIPPED = (Comment, Declaration, Doctype, ProcessingInstruction)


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


def select_first_text(soup, selectors):
    for sel in selectors:
        try:
            found = soup.select(sel)
        except Exception:
            continue
        for el in found:
            content = el.get("content")
            if content is not None:
                text = normalize_lines(content)
            else:
                strings = [s for s in el.descendants
                           if isinstance(s, NavigableString) and not isinstance(s, SKIPPED)]
                text = normalize_lines("\n".join(strings))
            if text:
                return text
    return None


cases = json.load(open(sys.argv[1], encoding="utf-8"))
answers = [select_first_text(BeautifulSoup(c["page"], "html.parser"), c["selectors"]) for c in cases]
json.dump(answers, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
