// The basic line-start and line-end rules of Japanese typesetting, for a line that wraps on its
// width: a closing mark, a stop, a prolonged-sound mark or a small kana never begins a line, and an
// opening mark never ends one. Explicit breaks are the caller's and never moved.
#pragma once

#include <cstddef>

// Closing brackets and quotes, stops and commas, middle dots, ！？, iteration marks, ー and the small
// kana (full and half width).
bool IsLineStartProhibited(char32_t code);
// Opening brackets and quotes.
bool IsLineEndProhibited(char32_t code);

// Where a line that starts at `first` and no longer fits before `overflow` should end: `overflow`
// when breaking there keeps both rules, else the nearest earlier place that does, moving the
// offending characters to the next line. When no place after `first` keeps them (a line of marks
// only) the break stays at `overflow`, so that every line still holds a character.
// codeAt(i) gives the code of character i.
template <typename CodeAt>
size_t FindLineBreak(size_t first, size_t overflow, CodeAt codeAt) {
    for (size_t at = overflow; at > first; --at) {
        if (!IsLineStartProhibited(codeAt(at)) && !IsLineEndProhibited(codeAt(at - 1))) return at;
    }
    return overflow;
}
