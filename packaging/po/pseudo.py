#!/usr/bin/env python3
"""Writes the pseudo-language "qps": every text of the template about 40 % longer, its letters
accented and between brackets, its placeholders kept. It is for finding texts that would be
cut off in a longer language, never shipped.
    pseudo.py arranzo.pot qps.po"""
import re
import sys

ACCENTED = str.maketrans("aeiouyAEIOUYcCsSzZ", "áéíöüýÅÉÍÖÜÝçÇšŠžŽ")
PLACEHOLDER = re.compile(r"(%[1-9n]|\n)")


def pseudo(text):
    if not text:
        return text
    # Placeholders and line breaks as they are; the rest accented.
    parts = PLACEHOLDER.split(text)
    out = "".join(p if PLACEHOLDER.fullmatch(p) else p.translate(ACCENTED) for p in parts)
    padding = max(1, round(len(text) * 0.4) - 3)
    return "⟦" + out + " " + "·" * padding + "⟧"


def unquote(line):
    body = line[line.index('"') + 1:line.rindex('"')]
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(1)), body)


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def main(source, target):
    lines = open(source, encoding="utf-8").read().split("\n")
    out, entry = [], {}
    key = None

    def flush():
        nonlocal entry
        if not entry:
            return
        singular = entry.get("msgid", "")
        plural = entry.get("msgid_plural")
        for k in ("msgctxt", "msgid", "msgid_plural"):
            if k in entry:
                out.append(f"{k} {quote(entry[k])}")
        if singular == "":  # the header
            out.append('msgstr ""')
            out.append(quote("Content-Type: text/plain; charset=UTF-8\nLanguage: qps\nPlural-Forms: nplurals=2; plural=(n != 1);\n"))
        elif plural is not None:
            out.append(f"msgstr[0] {quote(pseudo(singular))}")
            out.append(f"msgstr[1] {quote(pseudo(plural))}")
        else:
            out.append(f"msgstr {quote(pseudo(singular))}")
        out.append("")
        entry = {}

    for line in lines:
        if line.startswith("#") or not line.strip():
            if key == "msgstr":
                flush()
                key = None
            continue
        word = line.split(" ", 1)[0]
        if word in ("msgctxt", "msgid", "msgid_plural") or word.startswith("msgstr"):
            if word == "msgctxt" or (word == "msgid" and key and key.startswith("msgstr")):
                flush()
            key = "msgstr" if word.startswith("msgstr") else word
            if key != "msgstr":
                entry[key] = unquote(line)
        elif line.startswith('"') and key and key != "msgstr":
            entry[key] += unquote(line)
    flush()
    open(target, "w", encoding="utf-8").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
