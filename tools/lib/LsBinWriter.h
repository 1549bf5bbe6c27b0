// Writes data tables (the game's fixed-record files) from rows of typed cells, for tests and the
// sample game, and on request the broken variants the reader must refuse.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

enum class ELsCell { U8, U16, U32, I8, I16, I32, Text };

struct SLsCell {
    ELsCell type = ELsCell::U32;
    long long number = 0;  // number cells
    std::u16string text;   // text cells

    static SLsCell Number(ELsCell type, long long value) { return {type, value, {}}; }
    static SLsCell Text(std::u16string text) { return {ELsCell::Text, 0, std::move(text)}; }
};

struct SLsTable {
    std::array<BYTE, 4> tag{' ', ' ', ' ', ' '};
    WORD version[2] = {0, 0};
    std::vector<std::vector<SLsCell>> rows;
};

struct SLsFaults {
    std::optional<DWORD> count;       // another record count in the header; the rows stay
    std::optional<DWORD> badCrcRow;   // that row's stored CRC with its last byte flipped
    std::optional<DWORD> textLength;  // the first text cell stores this count (n + 1 bytes follow,
                                      // the CRC right); it must hold the text's bytes
    std::optional<size_t> truncate;   // the file cut to this many bytes
};

// The file's bytes, or false with the reason: a number outside its type, a text without a cp932
// form or of more than 30000 bytes, a fault that does not fit the table.
bool BuildLsTable(const SLsTable& table, const SLsFaults& faults, std::vector<BYTE>* out,
                  std::string* error = nullptr);
bool WriteLsTable(const std::string& path, const SLsTable& table, const SLsFaults& faults = {},
                  std::string* error = nullptr);

// Reads a table source (UTF-8), one item a line:
//   # comment                       (blank lines too are skipped)
//   @tag ABCD                       four ASCII characters (default four spaces)
//   @version 1 0                    the two header words (default 0 0)
//   @columns u16 text i32 text*     the cell types, in record order, before the first row; a
//                                   last type with '*' takes any further cells of the row
//   1, 灯, -5, "a, ""quoted"" text"  a row: cells split at commas, trimmed; a cell in double
//                                   quotes keeps commas and spaces ("" is a quote, \n a line
//                                   break, \\ a backslash)
// Types: u8 u16 u32 i8 i16 i32 (decimal, optional sign, or 0x hexadecimal) and text.
bool ParseLsSource(const std::string& utf8, SLsTable* out, std::string* error = nullptr);

}  // namespace Tools
