#!/usr/bin/env python3
"""Every sentence the program says lives in a words file: no Chinese text in core/, batch/ or ui/
outside files whose names end in words.cpp or words.h (comments aside). Prints each offending
line and exits 1 where there is one."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
cjk = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")


def code_of(line):
    """The line without its // comment (a // inside a string literal is kept)."""
    out, quoted, i = [], False, 0
    while i < len(line):
        c = line[i]
        if c == '"' and (i == 0 or line[i - 1] != "\\"):
            quoted = not quoted
        if not quoted and line.startswith("//", i):
            break
        out.append(c)
        i += 1
    return "".join(out)


found = []
for folder in ("core", "batch", "ui"):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".cpp", ".h") or path.name.endswith(("words.cpp", "words.h")):
            continue
        in_block = False
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            text = line
            if in_block:
                if "*/" not in text:
                    continue
                text, in_block = text.split("*/", 1)[1], False
            if "/*" in text and "*/" not in text.split("/*", 1)[1]:
                text, in_block = text.split("/*", 1)[0], True
            if cjk.search(code_of(text)):
                found.append(f"{path.relative_to(root)}:{number}: {line.strip()}")
for line in found:
    print(line)
print(f"{len(found)} lines with Chinese text outside the words files")
sys.exit(1 if found else 0)
