#!/usr/bin/python3
"""What a screen reader finds of one process on the accessibility bus (AT-SPI), as JSON.

Usage: atspi-probe.py PID          the tour
       atspi-probe.py listen PID   what a screen reader hears
       atspi-probe.py dialog PID   the texts of the process's message (an alert or a dialog)

The tour waits until the process shows a document with a navigation landmark, then presses each of
the navigation's buttons through AT-SPI's own action interface, as a screen reader does, and after
each press records the page regions and the level-1 heading that are on show.

Listening waits for the same document, prints {"ready": true}, then one JSON line per event that a
screen reader speaks from: text that appears anywhere in the process, inserted or as a new child
({"text": ..., "role": ..., "live": ...}, role and live region of the object it went into), and every object that takes the focus ({"focus": name, "role": ...,
"checked": ..., "description": ..., "group": the group it is in}), and every switch that changes state
({"switched": name, "checked": ...}). It runs until it is ended.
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


def emit(record):
    print(json.dumps(record, ensure_ascii=False), flush=True)


def describe(node):
    try:
        return {'role': node.get_role_name(), 'name': node.get_name()}
    except GLib.Error:  # gone already (a list redrawn); the event still counts
        return {'role': None, 'name': None}


def descends_from(pid, ancestor):
    """Whether the process is the ancestor or one of its descendants: the engine's web process, a child
    of the host, shows the page's objects on the bus under its own process id."""
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            with open(f'/proc/{pid}/stat') as stat:
                pid = int(stat.read().rsplit(')', 1)[1].split()[1])
        except (OSError, ValueError):
            return False
    return False


def flat_text(node):
    """The object's text with each embedded object (U+FFFC) replaced by that child's own text, as a
    screen reader reads it out."""
    if 'Text' not in node.get_interfaces():
        return ''
    text = node.get_text(0, -1)
    if '\ufffc' not in text:
        return text
    kids = list(children(node))
    parts = []
    for c in text:
        if c != '\ufffc':
            parts.append(c)
        elif kids:
            parts.append(flat_text(kids.pop(0)))
    return ''.join(parts)


def group_of(node):
    """The nearest group the object is in, which a screen reader names as the focus enters it:
    {"name", "id"}, the id being the object's path on the bus; else None."""
    try:
        parent = node.get_parent()
        while parent is not None:
            if xml_role(parent) == 'group':
                return {'name': parent.get_name(), 'id': parent.path}
            parent = parent.get_parent()
    except GLib.Error:
        pass
    return None


def live(node):
    """The politeness of the live region the object is in or is ('assertive', 'polite'), else None."""
    try:
        attributes = node.get_attributes() or {}
    except GLib.Error:
        return None
    return attributes.get('live') or attributes.get('container-live')


def listen(pid):
    wait_for(lambda: (app := application(pid)) and find_all(app, lambda n: xml_role(n) == 'navigation'),
             'the navigation of the application\'s document')

    def heard(event):
        source = event.source
        try:
            if source is None or not descends_from(source.get_process_id(), pid):
                return
        except GLib.Error:
            return
        if event.type.startswith('object:text-changed:insert'):
            emit({'text': event.any_data, **describe(source), 'live': live(source)})
        elif event.type.startswith('object:children-changed:add') and isinstance(event.any_data, Atspi.Accessible):
            # WebKit reports content that appears as a new child, whose text a screen reader speaks
            # when it lands in a live region (a toast, the countdown).
            try:
                text = flat_text(event.any_data)
            except GLib.Error:
                text = ''
            if text:
                emit({'text': text, **describe(source), 'live': live(source) or live(event.any_data)})
        elif event.type.startswith('object:state-changed:focused') and event.detail1 == 1:
            record = describe(source)
            try:
                checked = source.get_state_set().contains(Atspi.StateType.CHECKED)
            except GLib.Error:
                checked = None
            try:
                description = source.get_description()
            except GLib.Error:
                description = None
            emit({'focus': record['name'], 'role': record['role'], 'checked': checked,
                  'description': description, 'group': group_of(source)})

        elif event.type.startswith('object:state-changed:checked'):
            emit({'switched': describe(source)['name'], 'checked': event.detail1 == 1})

    listener = Atspi.EventListener.new(heard)
    listener.register('object:state-changed:checked')
    listener.register('object:text-changed:insert')
    listener.register('object:children-changed:add')
    listener.register('object:state-changed:focused')
    emit({'ready': True})
    Atspi.event_main()


def message(pid):
    """Waits for an alert or dialog of the process on show, and prints its role, name, the texts of its
    labels in order and the names of its buttons: what a screen reader reads out of it."""
    kinds = (Atspi.Role.ALERT, Atspi.Role.DIALOG)

    def shown():
        app = application(pid)
        found = app and find_all(app, lambda n: n.get_role() in kinds and showing(n))
        return found[0] if found else None

    dialog = wait_for(shown, 'a message of the process')
    labels = find_all(dialog, lambda n: n.get_role() == Atspi.Role.LABEL and showing(n))
    buttons = find_all(dialog, lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON and showing(n))
    print(json.dumps({
        'role': dialog.get_role_name(), 'name': dialog.get_name(),
        'labels': [flat_text(label) or label.get_name() for label in labels],
        'buttons': [button.get_name() for button in buttons],
    }, ensure_ascii=False))


def main():
    if sys.argv[1] == 'listen':
        listen(int(sys.argv[2]))
        return
    if sys.argv[1] == 'dialog':
        message(int(sys.argv[2]))
        return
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
