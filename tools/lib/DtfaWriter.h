// Compiles text definition files into the "DTFA" form, taking the text by the reader's own
// statement rules, and on request writes the broken variants the reader must refuse.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

struct SDtfaFaults {
    bool flipTextByte = false;         // the first stored text byte flipped (its text CRC then fails)
    bool badHeaderCrc = false;         // the header's CRC
    bool badArgumentCrc = false;       // the first argument head's CRC
    bool longText = false;             // the first argument's text stored as 261 bytes, its CRCs right
    bool noEndRecord = false;          // the end-of-data record left out
    std::optional<std::string> magic;  // another 4-byte magic
    std::optional<DWORD> version;      // another version, the header CRC right
    // Statements as written, without the checks of keywords and braces (an empty statement, an
    // unmatched '}', an unclosed block); the text form's token rules still hold.
    bool unchecked = false;
};

// The compiled bytes of cp932 definition text, or false with the first message the reader would
// give (UTF-8, with its line): a token it can't take, a statement without a keyword, too many
// arguments, an unmatched '}' or an unclosed block or statement. Keywords are not checked: that
// needs the reader's tables. Faults that find nothing to break (no argument text) fail.
bool CompileDefinitionText(std::string_view cp932, const SDtfaFaults& faults, std::vector<BYTE>* out,
                           std::string* error = nullptr);

// The cp932 text of UTF-8 definition text; false when a character has no cp932 form.
bool DefinitionTextFromUtf8(std::string_view utf8, std::string* cp932, std::string* error = nullptr);

}  // namespace Tools
