#pragma once

#include <QAccessible>
#include <QString>

// The piece of a text at, before or after an offset, cut at the boundaries
// an assistive technology asks for (characters, words, sentences; a
// single-line text is one line and one paragraph), as
// QAccessibleTextInterface defines them: a word or a sentence runs from one
// start or end of such an item to the next. Each search moves one way and
// stops at the text's ends, so every offset, the ends included, is answered
// in time linear in the text's length.
struct TextSegment {
  int start;
  int end;
};

// An offset outside 0..size gives {-1, -1}. At the very end nothing is at
// the offset and nothing is after it: {size, size}; nothing is before the
// start: {0, 0}.
TextSegment SegmentAt(const QString& text, int offset, QAccessible::TextBoundaryType type);
TextSegment SegmentBefore(const QString& text, int offset, QAccessible::TextBoundaryType type);
TextSegment SegmentAfter(const QString& text, int offset, QAccessible::TextBoundaryType type);
