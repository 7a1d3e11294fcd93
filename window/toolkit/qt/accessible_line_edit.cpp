/*
 * Presents a QLineEdit to assistive technologies as one editable run of text. Reads of the text go
 * through Shown(), so offsets count UTF-16 units of what the edit displays, while changes are made
 * on the edit itself. Word and other boundary queries find a segment first and then cut it out of
 * the same string; deletion and insertion are both special cases of replaceText.
 */
#include "window/toolkit/qt/accessible_line_edit.h"

#include <QFontMetrics>
#include <algorithm>

#include "window/toolkit/qt/text_segments.h"

namespace {

// Writes the offsets even when there is no segment: a negative start then reaches the caller with
// an empty string. A segment from 3 to 7 gives the four characters at 3 to 6.
QString Piece(const QString& text, TextSegment segment, int* start, int* end) {
  *start = segment.start;
  *end = segment.end;
  if (segment.start < 0) return QString();
  return text.mid(segment.start, segment.end - segment.start);
}

}  // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

QLineEdit* AccessibleLineEdit::Edit() const {
  // The cast holds because the constructor accepts nothing but a QLineEdit.
  return static_cast<QLineEdit*>(widget());
}

// In the other echo modes this gives the mask characters, or nothing for NoEcho, so a password is
// not read out and the character count matches the display.
QString AccessibleLineEdit::Shown() const {
  return Edit()->echoMode() == QLineEdit::Normal ? Edit()->text() : Edit()->displayText();
}

QAccessible::State AccessibleLineEdit::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  const QLineEdit* edit = Edit();
  state.editable = !edit->isReadOnly();
  state.readOnly = edit->isReadOnly();
  state.selectableText = true;
  state.passwordEdit = edit->echoMode() != QLineEdit::Normal;
  return state;
}

QString AccessibleLineEdit::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Value) return Shown();
  return QAccessibleWidget::text(kind);
}

void AccessibleLineEdit::setText(QAccessible::Text kind, const QString& text) {
  if (kind != QAccessible::Value) {
    QAccessibleWidget::setText(kind, text);
    return;
  }
  // QLineEdit::setText changes even a read-only edit, so the check has to be made here.
  if (!Edit()->isReadOnly()) Edit()->setText(text);
}

// Each pointer is converted to its own base before it becomes a void*, because the bases lie at
// different addresses and the receiver cannot adjust for that.
void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
  *startOffset = Edit()->selectionStart();
  *endOffset = Edit()->selectionEnd();
}

int AccessibleLineEdit::selectionCount() const {
  return Edit()->hasSelectedText() ? 1 : 0;
}

// A line edit holds one selection at most, so adding one replaces whatever was selected.
void AccessibleLineEdit::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void AccessibleLineEdit::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Edit()->deselect();
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // The edit wants a length, not an end: offsets 2 and 5 become start 2, length 3.
  if (selectionIndex == 0) Edit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::cursorPosition() const {
  return Edit()->cursorPosition();
}

void AccessibleLineEdit::setCursorPosition(int position) {
  Edit()->setCursorPosition(position);
}

// A negative end means the end of the text, and other offsets are clamped. With five characters
// shown, (3, -1) gives the last two, and (4, 2) gives an empty string because the end cannot fall
// below the start.
QString AccessibleLineEdit::text(int startOffset, int endOffset) const {
  const QString shown = Shown();
  const int start = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
  const int end = endOffset < 0 ? static_cast<int>(shown.size())
                                : std::clamp(endOffset, start, static_cast<int>(shown.size()));
  return shown.mid(start, end - start);
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
  const QString shown = Shown();
  return Piece(shown, SegmentBefore(shown, offset, boundaryType), startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  const QString shown = Shown();
  return Piece(shown, SegmentAfter(shown, offset, boundaryType), startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
  const QString shown = Shown();
  return Piece(shown, SegmentAt(shown, offset, boundaryType), startOffset, endOffset);
}

int AccessibleLineEdit::characterCount() const {
  return static_cast<int>(Shown().size());
}

// The place of a character from the caret's, which the edit reports, and the
// font's advances: the edit's scrolling and margins are its own.
QRect AccessibleLineEdit::characterRect(int offset) const {
  const QString shown = Shown();
  // The offset just past the last character is allowed and gets a rectangle of zero width.
  if (offset < 0 || offset > shown.size()) return QRect();
  const QLineEdit* edit = Edit();
  const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QFontMetrics metrics(edit->font());
  // With the caret at x 50, 20 pixels of text before it and 30 before the offset, the character
  // starts at 60.
  const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset)) -
                metrics.horizontalAdvance(shown.left(edit->cursorPosition()));
  const int width = offset < shown.size() ? metrics.horizontalAdvance(shown.mid(offset, 1)) : 0;
  return QRect(edit->mapToGlobal(QPoint(x, caret.y())), QSize(width, caret.height()));
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Edit()->mapFromGlobal(point);
  if (!Edit()->rect().contains(local)) return -1;
  // A point argument asks the edit for the offset there.
  return Edit()->inputMethodQuery(Qt::ImCursorPosition, QPointF(local) + QPointF(0.5, 0.5)).toInt();
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex) {
  // The order matters: the second call leaves the caret at startIndex, so the edit follows the
  // start of the range last.
  Edit()->setCursorPosition(endIndex);
  Edit()->setCursorPosition(startIndex);
}

QString AccessibleLineEdit::attributes(int offset, int* startOffset, int* endOffset) const {
  // One run without attributes of its own.
  const int size = characterCount();
  // An offset equal to the size is valid, so empty text at offset 0 reports the run 0 to 0.
  if (offset < 0 || offset > size) {
    *startOffset = *endOffset = -1;
  } else {
    *startOffset = 0;
    *endOffset = size;
  }
  return QString();
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, QString());
}

void AccessibleLineEdit::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

// Through the edit's own editing, so that undo and its signals see it.
void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text) {
  QLineEdit* edit = Edit();
  // insert() would also alter a read-only edit.
  if (edit->isReadOnly()) return;
  edit->setSelection(startOffset, endOffset - startOffset);
  // insert() replaces the selection or, without one, writes at the cursor; an empty range selects
  // nothing, so the cursor is placed explicitly. (2, 5) with empty text deletes three characters,
  // and (2, 2) with "x" inserts it at 2.
  if (startOffset == endOffset) edit->setCursorPosition(startOffset);
  edit->insert(text);
}
