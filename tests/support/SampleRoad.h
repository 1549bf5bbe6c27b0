// Input steps of the sample game's road that end-to-end runs share (TALVONEX_TEST_INPUT).
#pragma once

#include <string>

namespace TestSupport {

// From the start to a new game: the title's intro cut short by Enter as soon as the title shows,
// then its first button ("はじめから", at (139, 427) 193 x 30) clicked, whatever has the focus.
inline const std::string kTitleNewGame =
    "on:title : shown,key:13,on:title : menu ready,frames:2,click:235:442,";

}  // namespace TestSupport
