#!/usr/bin/python3
# Prints every text the arranzo window shows, as a screen reader reads it over AT-SPI: the name,
# description and text of each element that is showing, one per line.
import sys

import pyatspi


def texts_of(node, depth, out):
    if depth > 40:
        return
    try:
        state = node.getState()
        if not state.contains(pyatspi.STATE_SHOWING):
            return
        for text in (node.name, node.description):
            if text:
                out.append(text)
        try:
            content = node.queryText()
            whole = content.getText(0, content.characterCount)
            if whole:
                out.append(whole)
        except NotImplementedError:
            pass
        for i in range(node.childCount):
            texts_of(node.getChildAtIndex(i), depth + 1, out)
    except Exception:  # an element that went away while it was read
        return


def main():
    out = []
    for app in pyatspi.Registry.getDesktop(0):
        if app and (app.name or "").lower().startswith("arranzo"):
            for i in range(app.childCount):
                texts_of(app.getChildAtIndex(i), 0, out)
    print("\n".join(out))
    return 0 if out else 1


if __name__ == "__main__":
    sys.exit(main())
