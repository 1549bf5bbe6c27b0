/*
 * Builds the binary table form from an SLsTable and parses the text source that describes one.
 * ParseLsSource reads directives and comma-separated rows, typing the cells by the @columns line
 * that must come before them. BuildLsTable writes the header and passes the rows to PutRow, which
 * encodes the cells and closes the row with a CRC; WriteLsTable saves the result. The SLsFaults
 * values are applied during building, and a CRC or length fault that finds no target is an error.
 * Both BuildLsTable and ParseLsSource fill `out` only on success.
 */
#include "tools/lib/LsBinWriter.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "Lib/app/CRC.h"
#include "Lib/app/lsBinary2.h"
#include "Platform/win/CodePage.h"

namespace Tools {
namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Writes the low `width` bytes, lowest first: 0x1234 with width 2 gives 34 12. Negative numbers
// arrive converted to unsigned, so -2 with width 2 gives FE FF.
void PutLe(std::vector<BYTE>& out, unsigned long long v, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Source name, stored width in bytes and inclusive range of a cell type. For text the numbers are
// unused placeholders.
struct STypeInfo {
    const char* name;
    ELsCell type;
    int width;
    long long min;
    long long max;
};

constexpr STypeInfo kTypes[] = {
    {"u8", ELsCell::U8, 1, 0, 0xFF},           {"u16", ELsCell::U16, 2, 0, 0xFFFF},
    {"u32", ELsCell::U32, 4, 0, 0xFFFFFFFFll}, {"i8", ELsCell::I8, 1, -0x80, 0x7F},
    {"i16", ELsCell::I16, 2, -0x8000, 0x7FFF}, {"i32", ELsCell::I32, 4, -0x80000000ll, 0x7FFFFFFF},
    {"text", ELsCell::Text, 0, 0, 0},
};

const STypeInfo& Info(ELsCell type) {
    for (const STypeInfo& info : kTypes) {
        if (info.type == type) return info;
    }
    return kTypes[0];
}

// Cells count from 1 but rows from 0, the same numbering that badCrcRow uses.
std::string Where(size_t row, size_t cell) {
    return "row " + std::to_string(row) + ", cell " + std::to_string(cell + 1);
}

// One record: its cells under a fresh CRC, then the CRC.
bool PutRow(std::vector<BYTE>& out, const std::vector<SLsCell>& row, size_t index, const SLsFaults& faults,
            bool* textFaultPlaced, std::string* error) {
    WORD crc = Crc16Init();
    for (size_t c = 0; c < row.size(); ++c) {
        const SLsCell& cell = row[c];
        const STypeInfo& info = Info(cell.type);
        if (cell.type != ELsCell::Text) {
            // Checked here as well as in ParseLsSource, because a table can also reach
            // BuildLsTable without having been parsed.
            if (cell.number < info.min || cell.number > info.max)
                return Fail(error,
                            Where(index, c) + ": " + std::to_string(cell.number) + " outside " + info.name);
            const size_t at = out.size();
            PutLe(out, static_cast<unsigned long long>(cell.number), info.width);
            Crc16Update(out.data() + at, info.width, &crc);
            continue;
        }
        const std::string bytes = Platform::Utf16ToCp932(cell.text);
        // Refuses an embedded zero, and characters that do not survive the trip through cp932 and
        // back.
        if (cell.text.find(u'\0') != std::u16string::npos || Platform::Cp932ToUtf16(bytes) != cell.text)
            return Fail(error, Where(index, c) + ": text without a cp932 form");
        // The declared length is that of the UTF-16 form, two bytes a unit, though cp932 bytes are
        // stored. "AB" declares 4 and stores A, B and two zeros, then the extra zero added below.
        DWORD n = static_cast<DWORD>(cell.text.size() * 2);
        // Applies to the first text cell of the whole table, even an empty one, and skips the size
        // limit so that oversized lengths can be written.
        if (faults.textLength && !*textFaultPlaced) {
            n = *faults.textLength;
            *textFaultPlaced = true;
            // A length below the cp932 bytes would make the resize further down cut the text.
            if (n < bytes.size())
                return Fail(error, Where(index, c) + ": the text length fault is below its bytes");
        } else if (cell.text.size() * 2 > LS_MAX_TEXT_BYTES) {
            return Fail(error, Where(index, c) + ": text of more than 30000 bytes");
        }
        std::vector<BYTE> plain;
        PutLe(plain, n, 4);
        // An empty text is its 4 length bytes alone, without a terminator.
        if (n > 0) {
            plain.insert(plain.end(), bytes.begin(), bytes.end());
            // 4 length bytes, n bytes of text padded with zeros, and one more zero: 9 bytes for n
            // = 4.
            plain.resize(4 + static_cast<size_t>(n) + 1, 0);
        }
        // The CRC is taken over the plain bytes, so it has to come before the scrambling. The
        // length stays unscrambled, which is why the loop starts at 4.
        Crc16Update(plain.data(), static_cast<DWORD>(plain.size()), &crc);
        for (size_t i = 4; i < plain.size(); ++i)
            plain[i] = LsScrambleTextByte(plain[i]);
        out.insert(out.end(), plain.begin(), plain.end());
    }
    if (faults.badCrcRow && *faults.badCrcRow == index) crc ^= 1;
    // The CRC is stored high byte first, unlike the numbers in the cells.
    out.push_back(static_cast<BYTE>(crc >> 8));
    out.push_back(static_cast<BYTE>(crc));
    return true;
}

std::string Trim(const std::string& s) {
    const auto begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// Splits a row into cells; false with the reason on an unclosed quote or text after one.
bool SplitCells(const std::string& line, std::vector<std::string>* cells, std::string* why) {
    // Each pass reads one cell and stops at a comma or the line's end. A trailing comma therefore
    // yields a last empty cell: `a,` gives "a" and "".
    cells->clear();
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::string cell;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) {
                    *why = "unclosed quote";
                    return false;
                }
                if (line[i] == '"') {
                    // A doubled quote inside a quoted cell stands for one quote; a single one
                    // closes the cell.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        cell += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A text of several lines (a profile, say) writes its breaks as \n.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
                    cell += line[i + 1] == 'n' ? '\n' : '\\';
                    ++i;
                    continue;
                }
                cell += line[i];
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i < line.size() && line[i] != ',') {
                *why = "text after a quoted cell";
                return false;
            }
        } else {
            // An unquoted cell runs to the next comma and loses the blanks around it. Text with a
            // comma or outer blanks needs quotes.
            const size_t comma = line.find(',', i);
            cell = Trim(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma == std::string::npos ? line.size() : comma;
        }
        cells->push_back(cell);
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

// Takes an optional sign and decimal or 0x digits. The range of the cell type is left to the
// caller.
bool ParseNumber(const std::string& text, long long* out) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    int base = 10;
    // Needs a character after the prefix; a bare "0x" stays decimal and fails on its x.
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    const std::string digits = text.substr(i);
    // Ten digits are enough for 32-bit values and keep stoll from overflowing: ten hex digits are
    // 40 bits. Checking the characters first also means it cannot throw for lack of digits.
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return false;
    const long long value = std::stoll(digits, nullptr, base);
    *out = negative ? -value : value;
    return true;
}

}  // namespace

bool BuildLsTable(const SLsTable& table, const SLsFaults& faults, std::vector<BYTE>* out,
                  std::string* error) {
    if (table.rows.size() > std::numeric_limits<DWORD>::max()) return Fail(error, "too many rows");
    // Rows count from 0, so with 3 rows the highest usable fault row is 2.
    if (faults.badCrcRow && *faults.badCrcRow >= table.rows.size())
        return Fail(error, "no row for the CRC fault");
    std::vector<BYTE> bytes(table.tag.begin(), table.tag.end());
    PutLe(bytes, table.version[0], 2);
    PutLe(bytes, table.version[1], 2);
    PutLe(bytes, faults.count.value_or(static_cast<DWORD>(table.rows.size())), 4);
    // Fills the rest of the header with zeros after the tag, two version words and the row count.
    bytes.resize(LS_HEADER_SIZE, 0);
    // Shared by the PutRow calls so that the length fault strikes one cell in the table, not one
    // in each row.
    bool textFaultPlaced = false;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        if (!PutRow(bytes, table.rows[r], r, faults, &textFaultPlaced, error)) return false;
    }
    if (faults.textLength && !textFaultPlaced) return Fail(error, "no text cell for the length fault");
    // Applied to the finished bytes, so the cut may fall inside the header, a cell or a CRC.
    if (faults.truncate && *faults.truncate < bytes.size()) bytes.resize(*faults.truncate);
    *out = std::move(bytes);
    return true;
}

bool WriteLsTable(const std::string& path, const SLsTable& table, const SLsFaults& faults,
                  std::string* error) {
    std::vector<BYTE> bytes;
    if (!BuildLsTable(table, faults, &bytes, error)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush brings out write errors while they can still be reported; a failed open shows up
    // here too.
    if (!out.flush()) return Fail(error, "cannot write " + path);
    return true;
}

bool ParseLsSource(const std::string& utf8, SLsTable* out, std::string* error) {
    SLsTable table;
    std::vector<ELsCell> columns;
    bool repeatLast = false;
    std::istringstream in(utf8);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        // getline leaves the carriage return of a CRLF line in place, and Trim removes only spaces
        // and tabs.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = Trim(raw);
        const std::string where = "line " + std::to_string(number) + ": ";
        // Lines are told apart by their first character, so a row whose first cell begins with '#'
        // or '@' must have that cell quoted.
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            const size_t space = line.find_first_of(" \t");
            const std::string word = line.substr(0, space);
            const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
            if (word == "@tag") {
                std::vector<std::string> cells;
                std::string why;
                // Going through SplitCells lets the tag be quoted, which is how one with spaces is
                // written.
                if (!SplitCells(rest, &cells, &why) || cells.size() != 1 || cells[0].size() != 4)
                    return Fail(error, where + "@tag takes four characters");
                std::copy(cells[0].begin(), cells[0].end(), table.tag.begin());
            } else if (word == "@version") {
                std::istringstream words(rest);
                std::string a, b, extra;
                long long va = 0, vb = 0;
                // `extra` catches a third word, which would otherwise be ignored.
                if (!(words >> a >> b) || (words >> extra) || !ParseNumber(a, &va) || !ParseNumber(b, &vb) ||
                    va < 0 || va > 0xFFFF || vb < 0 || vb > 0xFFFF)
                    return Fail(error, where + "@version takes two numbers of 0 to 65535");
                table.version[0] = static_cast<WORD>(va);
                table.version[1] = static_cast<WORD>(vb);
            } else if (word == "@columns") {
                // Rows already parsed were typed by the old columns. Before the first row a second
                // @columns simply replaces the first.
                if (!table.rows.empty()) return Fail(error, where + "@columns after the first row");
                columns.clear();
                repeatLast = false;
                std::istringstream words(rest);
                for (std::string name; words >> name;) {
                    // A name after a starred one means the star was not on the last column.
                    if (repeatLast) return Fail(error, where + "only the last column repeats");
                    if (name.back() == '*') {
                        repeatLast = true;
                        name.pop_back();
                    }
                    const STypeInfo* found = nullptr;
                    for (const STypeInfo& info : kTypes) {
                        if (name == info.name) found = &info;
                    }
                    if (!found) return Fail(error, where + "unknown type \"" + name + "\"");
                    columns.push_back(found->type);
                }
                if (columns.empty()) return Fail(error, where + "@columns names no type");
            } else {
                return Fail(error, where + "unknown directive " + word);
            }
            continue;
        }
        if (columns.empty()) return Fail(error, where + "a row before @columns");
        std::vector<std::string> cells;
        std::string why;
        if (!SplitCells(line, &cells, &why)) return Fail(error, where + why);
        // The starred column may occur any number of times, including none. With "u8 text*"
        // `fixed` is 1, so rows of 1, 2 or 5 cells pass; without the star the count must match
        // exactly.
        const size_t fixed = repeatLast ? columns.size() - 1 : columns.size();
        if (cells.size() < fixed || (!repeatLast && cells.size() != fixed))
            return Fail(error, where + std::to_string(cells.size()) + " cells for " +
                                   std::to_string(columns.size()) + " columns");
        std::vector<SLsCell> row;
        for (size_t c = 0; c < cells.size(); ++c) {
            // Cells beyond the list take the last column's type: with "u8 text*" cell index 3 uses
            // column 1, text.
            const ELsCell type = columns[std::min(c, columns.size() - 1)];
            if (type == ELsCell::Text) {
                std::u16string text = Platform::Utf8ToUtf16(cells[c]);
                // Converting back and comparing exposes bytes that were not well-formed UTF-8.
                if (Platform::Utf16ToUtf8(text) != cells[c])
                    return Fail(error, where + "cell " + std::to_string(c + 1) + " is not UTF-8");
                row.push_back(SLsCell::Text(std::move(text)));
                continue;
            }
            long long value = 0;
            const STypeInfo& info = Info(type);
            // Catches range errors while the line number is still known: 256 in a u8 column fails
            // here.
            if (!ParseNumber(cells[c], &value) || value < info.min || value > info.max)
                return Fail(error, where + "cell " + std::to_string(c + 1) + ": \"" + cells[c] + "\" is no " +
                                       info.name);
            row.push_back(SLsCell::Number(type, value));
        }
        table.rows.push_back(std::move(row));
    }
    *out = std::move(table);
    return true;
}

}  // namespace Tools
