#!/usr/bin/python3
# Prints "role|name" for every control shown in the windows of one application in the
# AT-SPI tree (one line each), so that a test can check what a screen reader reads.
#   atspi_nomes.py APPLICATION
import sys

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 15:
        return
    try:
        showing = node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        showing = False
    if showing or node.getRoleName() == "application":
        print(f"{node.getRoleName()}|{node.name}")
        for child in node:
            walk(child, depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is not None and app.name == sys.argv[1]:
        walk(app)
