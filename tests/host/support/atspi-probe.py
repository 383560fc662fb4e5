#!/usr/bin/python3
"""What a screen reader finds of one process on the accessibility bus (AT-SPI), as JSON.

Usage: atspi-probe.py PID

Waits until the process shows a document with a navigation landmark, then presses each of the
navigation's buttons through AT-SPI's own action interface, as a screen reader does, and after each
press records the page regions and the level-1 heading that are on show.
"""
import json
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

TIMEOUT = 20.0


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def find_all(node, predicate, found=None):
    found = [] if found is None else found
    if predicate(node):
        found.append(node)
    for child in children(node):
        find_all(child, predicate, found)
    return found


def xml_role(node):
    return (node.get_attributes() or {}).get('xml-roles')


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app.get_process_id() == pid:
            return app
    return None


def wait_for(probe, what):
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            value = probe()
        except GLib.Error:  # the tree changed under the walk; look again
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit(f'atspi-probe: timed out waiting for {what}')
        time.sleep(0.1)


def shown_pages(app):
    regions = find_all(app, lambda n: xml_role(n) == 'region' and showing(n))
    headings = find_all(app, lambda n: xml_role(n) == 'heading' and (n.get_attributes() or {}).get('level') == '1')
    return {'regions': [r.get_name() for r in regions], 'headings': [h.get_name() for h in headings]}


def main():
    pid = int(sys.argv[1])

    def navigation():
        app = application(pid)
        if app is None:
            return None
        found = find_all(app, lambda n: xml_role(n) == 'navigation')
        return (app, found[0]) if found else None

    app, nav = wait_for(navigation, 'the navigation of the application\'s document')
    buttons = [c for c in children(nav) if c.get_role() == Atspi.Role.PUSH_BUTTON]
    report = {
        'application': app.get_name(),
        'navigation': {'role': nav.get_role_name(), 'name': nav.get_name(), 'buttons': [b.get_name() for b in buttons]},
        'start': shown_pages(app),
        'pages': [],
    }
    for button in buttons:
        name = button.get_name()
        button.do_action(0)  # the press a screen reader sends
        try:
            wait_for(lambda: name in shown_pages(app)['regions'], f'the region {name!r}')
        except SystemExit:
            pass  # recorded below as it is
        report['pages'].append({'button': name, **shown_pages(app)})
    print(json.dumps(report, ensure_ascii=False))


if __name__ == '__main__':
    main()
