// A small bitmap font of our own (5 x 7 pixels, descenders below, 6 pixels from letter to
// letter) for the labels of generated pictures, drawn at a whole-number scale.
#pragma once

#include <string>
#include <vector>

#include "dodozed/html/gif.h"

namespace talvo::html {

/// Height of a line at scale 1 (cap height, descenders and a pixel between lines).
constexpr int kFontLineHeight = 10;
/// Advance from one character to the next at scale 1.
constexpr int kFontAdvance = 6;

/// Width of `text` drawn at `scale`; 0 for an empty text.
int FontTextWidth(const std::string& text, int scale);

/// Draws `text` with its top left corner at (x, y) in palette colour `ink`. Characters of the
/// ANSI code page beyond ASCII are drawn as their letter without the accent, others as "?".
void FontDrawText(IndexedImage* image, int x, int y, const std::string& text, uint8_t ink, int scale);

/// `text` broken into lines of at most `max_chars` characters: at blanks where it can be, inside
/// a word that is longer than a line. At most `max_lines` lines; a text cut short ends in "...".
std::vector<std::string> WrapText(const std::string& text, size_t max_chars, size_t max_lines);

}  // namespace talvo::html
