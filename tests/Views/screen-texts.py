#!/usr/bin/python3
# Reads the arranzo window as a screen reader does, over AT-SPI.
#   screen-texts.py            every text shown: the name, description and text of each element
#                              that is showing, one per line
#   screen-texts.py --roles    "role<TAB>name" of each showing element that has a name
#   screen-texts.py --focus NAME
#                              gives the keyboard focus to the showing element named NAME, as a
#                              screen reader's user does; fails when there is none
import sys

import pyatspi


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # an element that went away while it was read
        return False


def walk(node, depth, visit):
    if depth > 40 or not showing(node):
        return
    visit(node)
    try:
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return
    for child in children:
        if child is not None:
            walk(child, depth + 1, visit)


def windows():
    for app in pyatspi.Registry.getDesktop(0):
        if app and (app.name or "").lower().startswith("arranzo"):
            for i in range(app.childCount):
                yield app.getChildAtIndex(i)


def texts(node, out):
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


def main(argv):
    out = []
    if len(argv) == 3 and argv[1] == "--focus":
        found = []
        for window in windows():
            walk(window, 0, lambda node: found.append(node) if node.name == argv[2] else None)
        for node in found:
            try:
                if node.queryComponent().grabFocus():
                    return 0
            except NotImplementedError:
                continue
        print("nothing named " + argv[2] + " takes the focus", file=sys.stderr)
        return 1
    roles = len(argv) == 2 and argv[1] == "--roles"
    for window in windows():
        if roles:
            walk(window, 0, lambda node: out.append(node.getRoleName() + "\t" + node.name) if node.name else None)
        else:
            walk(window, 0, lambda node: texts(node, out))
    print("\n".join(out))
    return 0 if out else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
