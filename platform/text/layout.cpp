#include "platform/text/layout.h"

#include "platform/text/font.h"

namespace abc {
namespace {

constexpr unsigned char kSpace = 0x20;

// Breaks one paragraph into lines no wider than `width_px` and calls
// emit(line) for each, at least once. Leading spaces of the paragraph are
// kept; spaces at a break hang past the right edge and are dropped, so the
// line after a break starts with its first word.
template <typename Emit>
void LayOutParagraph(const Font& font, std::string_view text, int width_px, Emit&& emit) {
  constexpr std::size_t kNoWord = std::string_view::npos;
  const auto is_space = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]) == kSpace;
  };
  std::size_t line_begin = 0;
  std::size_t line_end = kNoWord;  // end of the last word that fits on the current line
  bool wrapped = false;            // the current line follows a break
  std::size_t pos = 0;
  while (true) {
    std::size_t word_begin = pos;
    while (word_begin < text.size() && is_space(word_begin)) ++word_begin;
    if (word_begin == text.size()) break;
    std::size_t word_end = word_begin;
    while (word_end < text.size() && !is_space(word_end)) ++word_end;
    if (wrapped && line_end == kNoWord) line_begin = word_begin;

    const std::string_view with_word = text.substr(line_begin, word_end - line_begin);
    if (font.TextWidth(with_word) <= width_px) {
      line_end = word_end;
      pos = word_end;
    } else if (line_end != kNoWord) {
      // The word goes to the next line, where it is measured again.
      emit(text.substr(line_begin, line_end - line_begin));
      line_begin = word_begin;
      line_end = kNoWord;
      wrapped = true;
      pos = word_begin;
    } else {
      // The word alone is wider than the line: break it between characters.
      const std::size_t cut = line_begin + font.FittingPrefix(with_word, width_px);
      emit(text.substr(line_begin, cut - line_begin));
      line_begin = cut;
      wrapped = true;
      pos = cut;
    }
  }
  if (line_end != kNoWord) {
    emit(text.substr(line_begin, line_end - line_begin));
  } else if (!wrapped) {
    // An empty paragraph, or one of spaces only, still takes one line.
    emit(text.substr(line_begin));
  }
}

}  // namespace

int DrawParagraphs(const Font& font, const SurfaceView& target, const Rect& box,
                   std::span<const std::string> lines, std::uint32_t raw_colour) {
  // Drawing goes into a view of the visible part of the box, so that text is
  // cut at the box's edges as well as the surface's.
  const Rect visible = target.Empty() ? Rect{} : box.Intersect(target.Whole());
  const SurfaceView inside = visible.Empty() ? SurfaceView{} : SubView(target, visible);
  const int line_height = font.LineHeight();
  int count = 0;
  for (const std::string& paragraph : lines) {
    LayOutParagraph(font, paragraph, box.Width(), [&](std::string_view line) {
      const int top = box.top + count * line_height;
      if (top < box.bottom && !inside.Empty()) {
        font.DrawLine(inside, box.left - visible.left, top - visible.top, line, raw_colour);
      }
      ++count;
    });
  }
  return count;
}

}  // namespace abc
