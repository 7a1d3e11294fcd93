"""The running window read back over AT-SPI, as a screen reader reads it.

Run by window_accessibility.sh, which starts the X server, the session bus,
the accessibility bus and the program. Every call to the program times out
after a second, so a window that stops answering fails the test instead of
hanging it.
Usage: window_accessibility.py FOLDER   (a scratch folder for the dialog's path)
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

TITLE = "Выполох ;)"
APPLICATION_TITLE = "Пропольщик :)"
PROMPT = "Фрагмент, строки с которым удалять"
CAPTION = "Старт (сразу после выбора файла!)"
ANSWER_SECONDS = 1.0

passed = 0
failed = 0


def check(what, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL: {what}{': ' + detail if detail else ''}", file=sys.stderr)
    return ok


def wait_for(what, find, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # the program may be busy or the tree in change
            found = None
        if found is not None:
            return found
        time.sleep(0.1)
    check(f"{what} appears", False, "timed out")
    finish()


def finish():
    print(f"window accessibility: {passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


def descendants(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        yield from descendants(node.getChildAtIndex(i), depth + 1)


def find(root, role, name=None, state=None):
    for node in descendants(root):
        if node.getRole() != role or (name is not None and node.name != name):
            continue
        if state is not None and not node.getState().contains(state):
            continue
        return node
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "linesieve":
            return app
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if not check(f"{node.name!r} has the Press action", "Press" in names, str(names)):
        finish()
    action.doAction(names.index("Press"))


BOUNDARIES = {
    "char": pyatspi.TEXT_BOUNDARY_CHAR,
    "word start": pyatspi.TEXT_BOUNDARY_WORD_START,
    "word end": pyatspi.TEXT_BOUNDARY_WORD_END,
    "sentence start": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
    "sentence end": pyatspi.TEXT_BOUNDARY_SENTENCE_END,
    "line start": pyatspi.TEXT_BOUNDARY_LINE_START,
    "line end": pyatspi.TEXT_BOUNDARY_LINE_END,
}


def timed(what, call):
    """The call's answer, or None when it failed or took longer than allowed."""
    start = time.monotonic()
    try:
        answer = call()
    except Exception as error:  # a timeout of the bus call among them
        # A window that stopped answering answers nothing more.
        check(what, False, f"{type(error).__name__}: {error}")
        finish()
    took = time.monotonic() - start
    if not check(what, took < ANSWER_SECONDS, f"answered after {took:.1f} s"):
        return None
    return answer


def every_boundary_answers(field, label):
    """Every boundary type at the start, the middle and the end; each answer
    is (text, start, end)."""
    text = field.queryText()
    size = text.characterCount
    answers = {}
    for offset in (0, size // 2, size):
        for name, boundary in BOUNDARIES.items():
            for kind, call in (("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
                               ("after", text.getTextAfterOffset)):
                answers[(kind, name, offset)] = timed(
                    f"{label}: text {kind} offset {offset} by {name}",
                    lambda: call(offset, boundary))
    return size, answers


def main():
    Atspi.set_timeout(int(ANSWER_SECONDS * 1000), 20000)
    app = wait_for("the program on the accessibility bus", application)
    frame = wait_for("the main window", lambda: find(app, pyatspi.ROLE_FRAME, TITLE))
    check("the main window is a frame named by its caption", frame.name == TITLE)

    edit = find(frame, pyatspi.ROLE_TEXT, PROMPT)
    if not check("the edit box is a text named by its prompt", edit is not None,
                 str([(n.getRoleName(), n.name) for n in descendants(frame)])):
        finish()
    check("the edit box is editable", edit.getState().contains(pyatspi.STATE_EDITABLE))
    check("the edit box holds the starting text", edit.queryText().getText(0, -1) == PROMPT)

    # What a screen reader asks on Ctrl+Left right after the window opens,
    # and every other boundary, at both ends and in the middle.
    size, answers = every_boundary_answers(edit, "edit box")
    last_word = PROMPT.rsplit(" ", 1)[1]
    expected = {
        ("at", "char", 0): ("Ф", 0, 1),
        ("at", "char", size): ("", size, size),
        ("at", "word start", 0): ("Фрагмент", 0, 8),
        ("at", "word start", size): ("", size, size),
        ("before", "word start", size): (last_word, size - len(last_word), size),
        ("after", "word start", 0): (", ", 8, 10),
        ("at", "sentence start", size // 2): (PROMPT, 0, size),
        ("at", "line start", size): (PROMPT, 0, size),
        ("before", "char", 0): ("", 0, 0),
    }
    for key, (piece, start, end) in expected.items():
        answer = answers.get(key)
        if answer is not None:
            got = tuple(answer)
            check(f"edit box: text {key[0]} offset {key[2]} by {key[1]}", got == (piece, start, end),
                  f"{got} instead of {(piece, start, end)}")

    button = find(frame, pyatspi.ROLE_PUSH_BUTTON, CAPTION)
    if not check("the button is named by its caption", button is not None):
        finish()
    press(button)
    dialog = wait_for("the open dialog", lambda: find(app, pyatspi.ROLE_DIALOG))
    name_field = wait_for("the dialog's file name field",
                          lambda: find(dialog, pyatspi.ROLE_TEXT, state=pyatspi.STATE_EDITABLE))
    missing = sys.argv[1] + "/missing.txt"
    name_field.queryEditableText().setTextContents(missing)
    check("the dialog's field takes a path", name_field.queryText().getText(0, -1) == missing)
    every_boundary_answers(name_field, "dialog's field")

    open_button = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Open")
    if not check("the dialog has its Open button", open_button is not None):
        finish()
    press(open_button)
    alert = wait_for("the error box", lambda: find(app, pyatspi.ROLE_ALERT))
    check("the error box is an alert named by the program's title", alert.name == APPLICATION_TITLE,
          alert.name)
    texts = [n.name for n in descendants(alert)]
    check("the error box says the file was not found", "File not found." in texts, str(texts))
    ok = find(alert, pyatspi.ROLE_PUSH_BUTTON, "OK")
    if check("the error box has its OK button", ok is not None):
        press(ok)
        wait_for("the error box to close",
                 lambda: None if find(app, pyatspi.ROLE_ALERT) else True)
    check("the main window is still there", find(app, pyatspi.ROLE_FRAME, TITLE) is not None)
    finish()


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # a call that failed or timed out, outside the timed ones
        check("the window answers", False, f"{type(error).__name__}: {error}")
        finish()
