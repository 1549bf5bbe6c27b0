/*
 * Copies fields to and from a memory buffer with a running CRC-16, steps an index around a grid,
 * and adds two small number helpers. The buffer functions work on the caller's cursor, remaining
 * size and CRC state, each call going on where the last one stopped, so fields must be read in the
 * order and sizes in which they were written. The grid functions all end in InrGridMove, which
 * splits the index into line and column, changes one of the two and joins them again.
 */
#include "Common/Utilitys/Utility.h"

#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

namespace {

struct SGridPos {
    int line;
    int column;
};

// A grid of `lines` lines; the last one holds count mod lineLength items (a full line at 0).
class CGrid {
public:
    CGrid(int count, int lines, int lineLength) : m_count(count), m_lines(lines), m_lineLength(lineLength) {}

    // Must hold before the other methods are used: it rules out the zero line length they would
    // divide by. With a line count given by the caller, it also refuses items beyond those lines.
    bool Holds(int index) const {
        return m_count > 0 && m_lineLength > 0 && m_lines > 0 && index >= 0 && index < m_count &&
               index / m_lineLength < m_lines;
    }
    SGridPos At(int index) const { return {index / m_lineLength, index % m_lineLength}; }
    int Index(SGridPos p) const { return p.line * m_lineLength + p.column; }
    // 7 items at 3 to a line make lines of 3, 3 and 1.
    int LineLength(int line) const {
        const int last = m_count % m_lineLength;
        return line == m_lines - 1 && last != 0 ? last : m_lineLength;
    }
    // The last line that has the column.
    int LastLineWith(int column) const {
        return column < LineLength(m_lines - 1) ? m_lines - 1 : m_lines - 2;
    }

private:
    int m_count;
    int m_lines;
    int m_lineLength;
};

int LinesOf(int count, int lineLength) {
    if (lineLength <= 0) return 0;
    // Rounds up: 7 items at 3 to a line give 2 full lines and 1 more.
    return count / lineLength + (count % lineLength != 0 ? 1 : 0);
}

enum class EGridMove { PrevInLine, NextInLine, PrevLine, NextLine };

int InrGridMove(EGridMove move, int count, int lines, int lineLength, int index, bool* wrapped) {
    if (wrapped) *wrapped = false;
    const CGrid grid(count, lines, lineLength);
    if (!grid.Holds(index)) return index;
    const SGridPos from = grid.At(index);
    SGridPos to = from;
    bool wrap = false;
    switch (move) {
        case EGridMove::PrevInLine:
            to.column = from.column > 0 ? from.column - 1 : grid.LineLength(from.line) - 1;
            // Equality counts as a wrap, so a line with a single item reports one although the
            // index stays the same.
            wrap = to.column >= from.column;
            break;
        case EGridMove::NextInLine:
            to.column = from.column + 1 < grid.LineLength(from.line) ? from.column + 1 : 0;
            wrap = to.column == 0;
            break;
        case EGridMove::PrevLine:
            to.line = from.line > 0 ? from.line - 1 : grid.LastLineWith(from.column);
            wrap = to.line >= from.line;
            break;
        case EGridMove::NextLine:
            // The way back: index 4 is already on the last line that has column 1, so it wraps to
            // index 1.
            to.line = from.line < grid.LastLineWith(from.column) ? from.line + 1 : 0;
            wrap = to.line == 0;
            break;
    }
    if (wrapped) *wrapped = wrap;
    return grid.Index(to);
}

}  // namespace

bool WriteToBuffer(BYTE** cursor, DWORD* remaining, const void* source, DWORD n, WORD* crc) {
    if (!cursor || !*cursor || !source) return false;
    // Without a remaining size nothing limits the copy, and the caller must know that n bytes fit.
    if (remaining) {
        if (*remaining < n) return false;
        *remaining -= n;
    }
    if (crc) Crc16Update(source, n, crc);
    std::memcpy(*cursor, source, n);
    *cursor += n;
    return true;
}

bool WriteItemsToBuffer(const SBufferItem* items, DWORD count, BYTE** cursor, DWORD* remaining, WORD* crc) {
    if (!items && count > 0) return false;
    for (DWORD i = 0; i < count; ++i) {
        if (!WriteToBuffer(cursor, remaining, items[i].data, items[i].size, crc)) return false;
    }
    return true;
}

bool ReadFromBuffer(const BYTE** cursor, DWORD* remaining, void* destination, DWORD n, WORD* crc) {
    if (!cursor || !*cursor || !destination || !remaining || *remaining < n) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    *remaining -= n;
    std::memcpy(destination, *cursor, n);
    if (crc) Crc16Update(destination, n, crc);
    *cursor += n;
    return true;
}

bool ReadItemsFromBuffer(const SBufferItem* items, DWORD count, const BYTE** cursor, DWORD* remaining,
                         WORD* crc) {
    if (!items && count > 0) return false;
    for (DWORD i = 0; i < count; ++i) {
        // After a failure midway the earlier items stay read, and the cursor, remaining size and
        // CRC stand behind them.
        if (!ReadFromBuffer(cursor, remaining, items[i].data, items[i].size, crc)) return false;
    }
    return true;
}

int GridPrevInLineWrap(int count, int lineLength, int, int index, bool* wrapped) {
    return InrGridMove(EGridMove::PrevInLine, count, LinesOf(count, lineLength), lineLength, index, wrapped);
}
int GridNextInLineWrap(int count, int lineLength, int, int index, bool* wrapped) {
    return InrGridMove(EGridMove::NextInLine, count, LinesOf(count, lineLength), lineLength, index, wrapped);
}
int GridPrevLineWrap(int count, int lineLength, int, int index, bool* wrapped) {
    return InrGridMove(EGridMove::PrevLine, count, LinesOf(count, lineLength), lineLength, index, wrapped);
}
int GridNextLineWrap(int count, int lineLength, int, int index, bool* wrapped) {
    return InrGridMove(EGridMove::NextLine, count, LinesOf(count, lineLength), lineLength, index, wrapped);
}
// The line count comes second and the line length third here, whereas the Wrap functions take the
// line length second. All are ints, so a mix-up still compiles.
int GridPrevInLine(int count, int lineCount, int lineLength, int index) {
    return InrGridMove(EGridMove::PrevInLine, count, lineCount, lineLength, index, nullptr);
}
int GridNextInLine(int count, int lineCount, int lineLength, int index) {
    return InrGridMove(EGridMove::NextInLine, count, lineCount, lineLength, index, nullptr);
}
int GridPrevLine(int count, int lineCount, int lineLength, int index) {
    return InrGridMove(EGridMove::PrevLine, count, lineCount, lineLength, index, nullptr);
}
int GridNextLine(int count, int lineCount, int lineLength, int index) {
    return InrGridMove(EGridMove::NextLine, count, lineCount, lineLength, index, nullptr);
}

HRESULT WorkerResultToHr(DWORD result) {
    return result == 0 ? S_OK : E_FAIL;
}

DWORD NextPowerOfTwo(DWORD n) {
    for (DWORD k = 0; k < 32; ++k) {
        // For 5 the values 1, 2 and 4 are too small and 8 is the answer. The unsigned 1u lets k
        // reach 31, which gives 0x80000000.
        if ((1u << k) >= n) return 1u << k;
    }
    return 0xFFFFFFFFu;
}
