/*
 * Cuts a text into pieces by walking a QTextBoundaryFinder back from the offset to the nearest
 * edge, then on to the next one. SegmentAt does the search; SegmentBefore and SegmentAfter call it
 * once for the piece at the offset and again for its neighbour.
 */
#include "window/toolkit/qt/text_segments.h"

#include <QTextBoundaryFinder>

namespace {

// Qt's own search for the end of a piece steps on while the finder's next
// boundary lies before the end, and the finder answers -1 once at the end:
// asked at the end of the text it never stops. Here -1 ends every search.
bool IsEdge(const QTextBoundaryFinder& finder, int size, QAccessible::TextBoundaryType type) {
  const qsizetype at = finder.position();
  if (at <= 0 || at >= size) return true;
  if (type == QAccessible::CharBoundary) return finder.isAtBoundary();
  // Starts and ends both count, so the gap between words is a piece too: in "ab cd", the word at
  // offset 2 is {2, 3}.
  return finder.boundaryReasons() &
         (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
}

QTextBoundaryFinder::BoundaryType FinderType(QAccessible::TextBoundaryType type) {
  switch (type) {
    case QAccessible::WordBoundary:
      return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
      return QTextBoundaryFinder::Sentence;
    default:
      return QTextBoundaryFinder::Grapheme;
  }
}

}  // namespace

TextSegment SegmentAt(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  const int size = static_cast<int>(text.size());
  if (offset < 0 || offset > size) return {-1, -1};
  if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
      type == QAccessible::NoBoundary) {
    // Decided before the end test below, so these kinds give the whole text even at offset size.
    return {0, size};
  }
  if (offset == size) return {size, size};

  QTextBoundaryFinder finder(FinderType(type), text);
  finder.setPosition(offset);
  while (!IsEdge(finder, size, type)) {
    // With no boundary further back, position 0 counts as an edge and ends the loop.
    if (finder.toPreviousBoundary() < 0) finder.setPosition(0);
  }
  const int start = static_cast<int>(finder.position());
  int end = size;
  // Moves before it tests, so the piece is never empty; without an inner edge it runs to size.
  for (;;) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0 || next >= size) break;
    if (IsEdge(finder, size, type)) {
      end = static_cast<int>(next);
      break;
    }
  }
  return {start, end};
}

// In "ab cd", offset 3 lies in {3, 5}, so the piece holding offset 2 is returned: {2, 3}.
TextSegment SegmentBefore(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  const TextSegment at = SegmentAt(text, offset, type);
  if (at.start < 0) return at;
  if (at.start == 0) return {0, 0};
  return SegmentAt(text, at.start - 1, type);
}

TextSegment SegmentAfter(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  const TextSegment at = SegmentAt(text, offset, type);
  const int size = static_cast<int>(text.size());
  if (at.start < 0) return at;
  if (at.end >= size) return {size, size};
  // The end is exclusive, so it is the next piece's first offset.
  return SegmentAt(text, at.end, type);
}
