#!/usr/bin/env python3
"""A comments reply from body to reply JSON in Python: json.loads alone, and the whole conversion
(find the list, read each comment's fields, write the compact page). Usage:
comments_bench.py REPLY_FILE REPEATS. Prints "json_loads <ms>" and "body_to_reply <ms>"."""
import json
import sys
import time


def text_of(v):
    if isinstance(v, bool) or v is None:
        return None
    if isinstance(v, (int, float)):
        return json.dumps(v)
    if isinstance(v, str) and v:
        return v
    return None


def convert(body):
    reply = json.loads(body)
    container = reply["data"]["data"]
    out = []
    for k, item in enumerate(container["comments"]):
        user = item.get("user") if isinstance(item.get("user"), dict) else item.get("user_info")
        t = item.get("time")
        if isinstance(t, int) and t > 10**12:
            t //= 1000
        avatar = user.get("image") if isinstance(user, dict) else None
        if isinstance(avatar, str) and avatar.startswith("http"):
            avatar = avatar.replace("http://", "https://", 1)
        count = item.get("sub_comment_count")
        out.append({
            "id": item.get("id", str(k)),
            "author": user.get("nickname", "小红书用户") if isinstance(user, dict) else "小红书用户",
            "text": item.get("content", ""),
            "likes": text_of(item.get("like_count")),
            "avatar": avatar,
            "createdAt": t,
            "location": item.get("ip_location"),
            "replyCount": int(count) if isinstance(count, str) and count.isdigit() else None,
        })
    page = {"comments": out, "nextCursor": container.get("cursor", ""), "nextIndex": 1,
            "pageArea": "UNFOLDED", "hasMore": container.get("has_more", False)}
    return json.dumps(page, ensure_ascii=False, separators=(",", ":"))


def main():
    with open(sys.argv[1], "rb") as f:
        body = f.read()
    repeats = int(sys.argv[2])
    start = time.perf_counter()
    for _ in range(repeats):
        json.loads(body)
    print(f"json_loads {(time.perf_counter() - start) * 1000 / repeats:.2f} ms")
    start = time.perf_counter()
    for _ in range(repeats):
        convert(body)
    print(f"body_to_reply {(time.perf_counter() - start) * 1000 / repeats:.2f} ms")


if __name__ == "__main__":
    main()
