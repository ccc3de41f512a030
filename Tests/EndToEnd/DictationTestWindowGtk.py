#!/usr/bin/python3
# The dictation tests' small window drawn by GTK instead of Qt: a text field, a password field
# and a label, so that the focus search and the password rules are tried on the accessible tree
# GTK gives. Every change of the fields is written to the report file as one JSON object,
# replaced atomically, once the window is the active one:
#
#   DictationTestWindowGtk.py --toolkit 3|4 --report FILE [--focus text|password|label] [--prefill TEXT]
#                             [--filler N] [--depth N] [--password-focus-on FILE]
#                             [--hidden-entry-holding TEXT] [--dialog-focus text|password]
#
# --filler puts N labels in rows of ten above the fields, a big accessible tree to search.
# --depth puts the fields inside N boxes, one in the other, a deep accessible tree.
# --password-focus-on moves the focus to the password field once FILE exists.
# --hidden-entry-holding makes the GTK 4 password field a Gtk.Entry with its visibility off
# (which GTK 4 describes as plain text), holding TEXT.
# --dialog-focus makes --password-focus-on open a modal dialog over the window, with a text
# field and a password field, the one named focused as the dialog opens; the reports then give
# the dialog's fields.
#
# Run it with /usr/bin/python3: the gi module is Debian's (python3-gi, gir1.2-gtk-3.0 and
# gir1.2-gtk-4.0).
import argparse
import json
import os

import gi

parser = argparse.ArgumentParser()
parser.add_argument("--toolkit", choices=["3", "4"], default="4")
parser.add_argument("--report", required=True)
parser.add_argument("--focus", default="text")
parser.add_argument("--prefill", default="")
parser.add_argument("--filler", type=int, default=0)
parser.add_argument("--depth", type=int, default=0)
parser.add_argument("--password-focus-on", default="")
parser.add_argument("--hidden-entry-holding", default="")
parser.add_argument("--dialog-focus", choices=["", "text", "password"], default="")
options = parser.parse_args()

gi.require_version("Gtk", options.toolkit + ".0")
from gi.repository import GLib, Gtk  # noqa: E402

GLib.set_prgname("DictationTestWindowGtk")
GLib.set_application_name("DictationTestWindowGtk")
gtk4 = options.toolkit == "4"
if gtk4:
    Gtk.init()
else:
    Gtk.init([])

window = Gtk.Window(title="Dictation test window (GTK %s)" % options.toolkit)
window.set_default_size(400, 160)


def add(container, widget):
    container.append(widget) if gtk4 else container.pack_start(widget, False, False, 0)


box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
for first in range(0, options.filler, 10):
    row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
    for index in range(first, min(first + 10, options.filler)):
        add(row, Gtk.Label(label=str(index)))
    add(box, row)
fields = box
for level in range(options.depth):
    inner = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    add(fields, inner)
    fields = inner
text = Gtk.Entry()
if gtk4 and not options.hidden_entry_holding:
    password = Gtk.PasswordEntry()
elif gtk4:
    password = Gtk.Entry()
    password.set_visibility(False)
    password.set_text(options.hidden_entry_holding)
else:
    password = Gtk.Entry()
    password.set_visibility(False)
label = Gtk.Label(label="Nothing to type in")
label.set_selectable(True)
for widget in (text, password, label):
    add(fields, widget)
window.set_child(box) if gtk4 else window.add(box)

reported = {"ready": False}


dialog = {}


def focus():
    if "password" in dialog:
        inner = dialog["password"].get_first_child() if gtk4 else dialog["password"]
        if inner is not None and inner.has_focus():
            return "password"
        name = dialog["text"]
        if name.has_focus() or (gtk4 and name.get_delegate().has_focus()):
            return "text"
        return "other"
    if text.has_focus() or (gtk4 and text.get_delegate().has_focus()):
        return "text"
    if gtk4 and options.hidden_entry_holding:
        if password.get_delegate().has_focus():
            return "password"
    elif gtk4 and password.get_first_child() is not None and password.get_first_child().has_focus():
        return "password"
    if not gtk4 and password.has_focus():
        return "password"
    return "other"


def write(*_):
    if not reported["ready"]:
        return
    staged = options.report + ".staged"
    with open(staged, "w") as file:
        shown = dialog if dialog else {"text": text, "password": password}
        fields = {"text": shown["text"].get_text(), "password": shown["password"].get_text(), "focus": focus()}
        json.dump(dict(fields, dialog=bool(dialog)), file)
    os.replace(staged, options.report)


text.connect("changed", write)
password.connect("changed", write)
text.set_text(options.prefill)
if gtk4:
    window.connect("close-request", lambda *_: loop.quit() or False)
    window.present()
else:
    window.connect("destroy", lambda *_: loop.quit())
    window.show_all()
target = {"text": text, "password": password, "label": label}.get(options.focus, text)


def when_active():
    # The window takes the keys once it is active (the test gives it the X focus when no
    # window manager does); the field is focused then, and the first report says so.
    if not window.is_active():
        return True
    target.grab_focus()
    if options.focus == "label":
        label.select_region(0, 0)
    reported["ready"] = True
    write()
    return False


def open_dialog():
    # The focus is set before the dialog is shown, as a password prompt does, so that the
    # field has it from the dialog's first moment.
    shown = Gtk.Window(title="Password needed", transient_for=window, modal=True)
    inside = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
    name = Gtk.Entry()
    hidden = Gtk.PasswordEntry() if gtk4 else Gtk.Entry()
    if not gtk4:
        hidden.set_visibility(False)
    for widget in (name, hidden):
        add(inside, widget)
    name.connect("changed", write)
    hidden.connect("changed", write)
    shown.set_child(inside) if gtk4 else shown.add(inside)
    dialog.update({"window": shown, "text": name, "password": hidden})
    shown.set_focus(hidden if options.dialog_focus == "password" else name)
    shown.present() if gtk4 else shown.show_all()
    GLib.timeout_add(20, when_dialog_active)


def when_dialog_active():
    # The report says so once the dialog is the active window and its field has the keys.
    if not dialog["window"].is_active():
        return True
    write()
    return False


def when_asked():
    if not os.path.exists(options.password_focus_on):
        return True
    if options.dialog_focus:
        open_dialog()
        return False
    password.grab_focus()
    write()
    return False


GLib.timeout_add(50, when_active)
if options.password_focus_on:
    GLib.timeout_add(20, when_asked)
loop = GLib.MainLoop()
loop.run()
