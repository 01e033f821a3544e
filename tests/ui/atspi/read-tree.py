"""Reads the driver's windows from the accessibility bus, prints their trees
(tables and trees left out: they hold every cell) and checks what a screen
reader needs: the progress bar's role, name and value, the links' role and
press action, the date field's name, the criteria pages' role."""
import sys

import pyatspi

APP = "kumoroku-a11y-driver"
SKIP = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE}


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP:
            return app
    return None


def actions(node):
    try:
        act = node.queryAction()
    except NotImplementedError:
        return []
    return [act.getName(i) for i in range(act.nActions)]


def value(node):
    try:
        val = node.queryValue()
    except NotImplementedError:
        return None
    return (val.minimumValue, val.currentValue, val.maximumValue)


def walk(node, depth, seen):
    role = node.getRoleName()
    line = "  " * depth + f"[{role}] {node.name!r}"
    val = value(node)
    if val is not None:
        line += f" value={val[1]:g} ({val[0]:g}..{val[2]:g})"
    acts = actions(node)
    if acts:
        line += " actions=" + ",".join(acts)
    print(line)
    seen.append((node.getRole(), node.name, val, acts, node.childCount))
    if node.getRole() in SKIP:
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1, seen)


def main():
    app = find_app()
    if app is None:
        print(f"{APP} is not on the bus", file=sys.stderr)
        return 1
    seen = []
    walk(app, 0, seen)
    failures = []

    bars = [s for s in seen if s[0] == pyatspi.ROLE_PROGRESS_BAR]
    if [(s[1], s[2]) for s in bars] != [("プロバイダーを検索しています。", (0, 50, 100))]:
        failures.append(f"progress bar: {bars}")
    links = [s for s in seen if s[0] == pyatspi.ROLE_LINK]
    if len(links) != 3 or any("Press" not in s[3] for s in links):
        failures.append(f"links: {links}")
    if not any(s[0] == pyatspi.ROLE_TEXT and s[1] == "プロバイダーデータの日付" for s in seen):
        failures.append("no named date field")
    # A page holds its controls; its tab on the strip holds nothing.
    pages = [s[1] for s in seen if s[0] == pyatspi.ROLE_PAGE_TAB and s[4] > 0]
    if pages != ["地域", "料金", "速度", "ホームページ", "目安"]:
        failures.append(f"pages: {pages}")
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
