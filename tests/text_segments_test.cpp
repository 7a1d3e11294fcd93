// The pieces of a text that a screen reader asks the edit box for: every
// boundary type at every offset answers, the ends included, and the pieces
// tile the text walked forwards and backwards.
#include "window/toolkit/qt/text_segments.h"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

namespace {

// The last test uses the first text by index and expects offsets counted in it, so changing that
// text means changing those numbers.
const QString kTexts[] = {
    QStringLiteral("Фрагмент, строки с которым удалять"),
    QStringLiteral(""),
    QStringLiteral("a"),
    QStringLiteral("  two  spaces  "),
    QStringLiteral("One sentence. Another one! A third?"),
    QStringLiteral("a \U0001F600 b"),  // a character beyond the BMP: two UTF-16 units
    QStringLiteral("..,;"),
};

const QAccessible::TextBoundaryType kTypes[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
};

// The end is exclusive, so the length is simply end minus start.
QString Piece(const QString& text, TextSegment segment) {
  return text.mid(segment.start, segment.end - segment.start);
}

TEST(TextSegments, EveryOffsetAnswersAPieceThatHoldsIt) {
  for (const QString& text : kTexts) {
    const int size = static_cast<int>(text.size());
    for (const auto type : kTypes) {
      // Runs up to and including the size, since a caret may stand behind the last character. The
      // empty text therefore gets one round, at offset 0.
      for (int offset = 0; offset <= size; ++offset) {
        SCOPED_TRACE(text.toStdString() + " type " + std::to_string(type) + " offset " +
                     std::to_string(offset));
        const TextSegment at = SegmentAt(text, offset, type);
        ASSERT_GE(at.start, 0);
        ASSERT_LE(at.start, at.end);
        ASSERT_LE(at.end, size);
        // At the very end there is no character to hold, so an empty piece is allowed there.
        if (offset < size) {
          EXPECT_LE(at.start, offset);
          EXPECT_LT(offset, at.end);
        }
        const TextSegment before = SegmentBefore(text, offset, type);
        // Normally the piece before ends no later than this one starts. If this one is empty, the
        // piece before may reach the end of the text.
        EXPECT_LE(before.end, at.start == at.end ? size : at.start);
        const TextSegment after = SegmentAfter(text, offset, type);
        EXPECT_GE(after.start, at.end);
        EXPECT_LE(after.end, size);
      }
    }
  }
}

// Walking piece by piece from either end visits the whole text once, in as
// many steps as it has pieces.
TEST(TextSegments, PiecesTileTheTextBothWays) {
  for (const QString& text : kTexts) {
    const int size = static_cast<int>(text.size());
    for (const auto type : kTypes) {
      SCOPED_TRACE(text.toStdString() + " type " + std::to_string(type));
      QString forwards;
      TextSegment piece = SegmentAt(text, 0, type);
      // The step limit turns a walk that never advances into a failed comparison instead of an
      // endless loop.
      for (int steps = 0; piece.start < piece.end && steps <= size; ++steps) {
        forwards += Piece(text, piece);
        piece = SegmentAfter(text, piece.start, type);
      }
      EXPECT_EQ(forwards, text);
      // The walk must stop on an empty piece at the end of the text, not on one outside it.
      EXPECT_EQ(piece.start, size);

      std::vector<QString> backwards;
      // A line runs to the end: at the end is the last line; of a word, nothing.
      piece = SegmentAt(text, size, type);
      // Starting from an empty piece would end the loop at once, so the walk begins with the piece
      // before it.
      if (piece.start == piece.end) piece = SegmentBefore(text, size, type);
      for (int steps = 0; piece.start < piece.end && steps <= size; ++steps) {
        // The walk meets the last piece first; inserting at the front restores the order of the
        // text.
        backwards.insert(backwards.begin(), Piece(text, piece));
        piece = SegmentBefore(text, piece.start, type);
      }
      QString joined;
      for (const QString& part : backwards) joined += part;
      EXPECT_EQ(joined, text);
    }
  }
}

TEST(TextSegments, PiecesAtTheEndsAndOutside) {
  // This text has 34 UTF-16 units. Its first word takes 0 to 8, without the comma, and its last
  // has 7 letters, from 27 to 34, hence size - 7 below.
  const QString text = kTexts[0];
  const int size = static_cast<int>(text.size());
  // Expected results tell two kinds of nothing apart: at an end of the text an empty piece at that
  // end (size, size or 0, 0), for an offset outside the text -1, -1. In the emoji case offset 3
  // falls on the second unit of a surrogate pair, and the answer must cover both units, 2 to 4. In
  // "One. Two." the second sentence starts after the blank, at 5, and ends at 9.
  struct Case {
    const char* what;
    TextSegment segment;
    int start, end;
  } cases[] = {
      {"nothing is at the end", SegmentAt(text, size, QAccessible::WordBoundary), size, size},
      {"the last word before the end", SegmentBefore(text, size, QAccessible::WordBoundary),
       size - 7, size},
      {"the sentence before the end", SegmentBefore(text, size, QAccessible::SentenceBoundary), 0,
       size},
      {"nothing is after the end", SegmentAfter(text, size, QAccessible::SentenceBoundary), size,
       size},
      {"nothing is before the start", SegmentBefore(text, 0, QAccessible::CharBoundary), 0, 0},
      {"the first word", SegmentAt(text, 3, QAccessible::WordBoundary), 0, 8},
      {"the line at the end", SegmentAt(text, size, QAccessible::LineBoundary), 0, size},
      {"an offset before the text", SegmentAt(text, -1, QAccessible::WordBoundary), -1, -1},
      {"an offset past the text", SegmentAfter(text, size + 1, QAccessible::CharBoundary), -1, -1},
      {"a character beyond the BMP",
       SegmentAt(QStringLiteral("a \U0001F600 b"), 3, QAccessible::CharBoundary), 2, 4},
      {"the second sentence",
       SegmentAt(QStringLiteral("One. Two."), 6, QAccessible::SentenceBoundary), 5, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.segment.start, c.start) << c.what;
    EXPECT_EQ(c.segment.end, c.end) << c.what;
  }
}

}  // namespace
