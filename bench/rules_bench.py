#!/usr/bin/env python3
"""The import of one site into the user rules file as a Python read-modify-write (read, parse,
replace the id, write indented with sorted keys, fsync, rename), and the bare write + fsync +
rename of the file's bytes. Usage: rules_bench.py RULES_FILE IMPORT_FILE REPEATS
Prints "import_rules <ms>" and "write_fsync_rename <ms>", each the mean per run."""
import json
import os
import sys
import time


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.rename(tmp, path)
    dir_fd = os.open(os.path.dirname(path) or ".", os.O_RDONLY)
    try:
        os.fsync(dir_fd)
    finally:
        os.close(dir_fd)


def import_rules(rules_file, import_file):
    with open(import_file, encoding="utf-8") as f:
        site = json.load(f)
    with open(rules_file, encoding="utf-8") as f:
        document = json.load(f)
    sites = [s for s in document["sites"] if s.get("id") != site.get("id")]
    sites.append(site)
    text = json.dumps({"sites": sites, "version": 1}, indent=2, sort_keys=True, ensure_ascii=False)
    write_atomically(rules_file, text.encode("utf-8"))
    with open(rules_file, encoding="utf-8") as f:
        json.load(f)


def main():
    rules_file, import_file, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(rules_file, "rb") as f:
        original = f.read()
    import_rules(rules_file, import_file)
    start = time.perf_counter()
    for _ in range(repeats):
        import_rules(rules_file, import_file)
    print(f"import_rules {(time.perf_counter() - start) * 1000 / repeats:.2f}")
    floor = rules_file + ".floor"
    start = time.perf_counter()
    for _ in range(repeats):
        write_atomically(floor, original)
    print(f"write_fsync_rename {(time.perf_counter() - start) * 1000 / repeats:.2f}")
    os.remove(floor)


if __name__ == "__main__":
    main()
