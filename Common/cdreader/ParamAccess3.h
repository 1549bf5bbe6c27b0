// The parameter reader of a running script: it owns the command cursor over a loaded file,
// turns the parameter records after a command into typed values, resolves variable and
// argument references against the variable arrays and the parameter stack, and keeps that
// stack (one level of argument values per function call in progress), which a save keeps.
// Main thread only.
//
// Every operand is checked when its record is read: data offsets and string lengths against
// the data block, variable indexes against the installed arrays, argument indexes and chains
// against the stack. A bad one refuses the whole command with E_CD_CORRUPT and a log line.
#pragma once

#include <cstddef>
#include <list>

#include "Common/cdreader/CdReader3.h"

// Value types, by the record kind that gives them.
enum EParamType : DWORD {
    PARAM_TYPE_RECORD = 1,    // kind 2: the record's operands (6 bytes at `data`)
    PARAM_TYPE_DATA = 2,      // kind 3: the data block from an offset to its end
    PARAM_TYPE_INT = 3,       // kind 4
    PARAM_TYPE_STRING = 4,    // kind 5: cp932 text after the value
    PARAM_TYPE_VARIABLE = 5,  // kind 6: a variable index
    PARAM_TYPE_ARGUMENT = 6,  // kind 7: an index into the current call's arguments
    PARAM_TYPE_CELL = 7,      // kind 9: an integer that can be written to
};

// One value. A string's text (length bytes and a NUL) lies right behind the value.
struct SParamValue {
    DWORD type;
    DWORD length;  // string: bytes without the NUL; record and data: bytes readable at `data`
    union {
        DWORD number;      // types 3, 5, 6, 7
        const BYTE* data;  // types 1, 2: inside the loaded script; null when read from a save
    };

    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(SParamValue) % 8 == 0);

// One level: the values of one command or one call, in one allocation that owns them.
struct SParamStackFactor {
    DWORD count;
    size_t blockSize;  // bytes of the allocation

    SParamValue** Values() { return reinterpret_cast<SParamValue**>(this + 1); }
    SParamValue* const* Values() const { return reinterpret_cast<SParamValue* const*>(this + 1); }
    // Null for an index outside the level.
    SParamValue* At(DWORD i) { return i < count ? Values()[i] : nullptr; }
    const SParamValue* At(DWORD i) const { return i < count ? Values()[i] : nullptr; }
};
static_assert(sizeof(SParamStackFactor) % 8 == 0);

// The front is the innermost call.
using CParamStackList = std::list<SParamStackFactor*>;

// Frees a level and its values (null allowed).
void FreeParamStackFactor(SParamStackFactor* level);
// Frees every level and empties the list (null allowed).
void ClearParamStackList(CParamStackList* list);
// Appends a deep copy of every level of the source; on failure the destination is emptied and
// E_OUTOFMEMORY returned; E_INVALIDARG (logged) for a null argument.
HRESULT CopyParamStackList(CParamStackList* destination, const CParamStackList* source);

class CParamAccess3 {
public:
    CParamAccess3() = default;
    virtual ~CParamAccess3();
    CParamAccess3(const CParamAccess3&) = delete;
    CParamAccess3& operator=(const CParamAccess3&) = delete;

    // Both cursors at the start of the reader's stream and data block.
    void SetReaders(const CCdReader3Factor* reader) { m_cursor.SetReader(reader); }
    // Clears the parameter stack and installs the arrays: indexes below the split are global,
    // the others local at index - split.
    void SetVariables(DWORD* globals, DWORD globalCount, DWORD split, DWORD* locals, DWORD localCount);
    // Empties the stack and forgets the arrays; the split goes back to -1.
    void ClearVariables();
    DWORD GetSplit() const { return m_split; }

    // The cursor's seeks (CCdReader31): an offset past the stream or off a record boundary
    // starts at the beginning, logged.
    bool SeekOffset(DWORD offset) { return m_cursor.SeekOffset(offset); }
    bool SeekLabel(const WCHAR* name) { return m_cursor.SeekLabel(name); }
    bool SeekFunction(const WCHAR* name) { return m_cursor.SeekFunction(name); }
    CCdReader31& GetCursor() { return m_cursor; }
    const CCdReader31& GetCursor() const { return m_cursor; }

    // Reads the n parameter records after the command under the cursor into a new level and
    // leaves the cursor on the last of them. E_INVALIDARG for a null out; E_CD_CORRUPT
    // (logged, cursor kept) for records that pass the end of the stream or a bad operand;
    // E_OUTOFMEMORY (logged). On failure *out is null.
    HRESULT ParamSetup(SParamStackFactor** out, DWORD n);

    // The integer of value i: an immediate, a variable, or an argument followed down the
    // stack to a variable or immediate. 0, logged, for anything else.
    LONG GetInt(DWORD i, const SParamStackFactor* level) const;
    // The payload of value i: a string's text, the bytes of a record or data value. Null, logged,
    // for an index outside the level and for a number, variable or argument, whose 4 bytes carry
    // no terminator for a caller that reads them as text.
    const char* GetString(DWORD i, const SParamStackFactor* level) const;
    // The u32 that a reference stands for: a variable's slot, a writable integer's own
    // payload, or for an argument index, value a of the level `depth` levels below the front,
    // followed down the stack. Null for anything else or a reference that leads nowhere.
    DWORD* ResolveRef(DWORD depth, SParamValue* value);
    // The values from a resolved slot to the end of the variable set that holds it (a run of
    // variables may not pass it); 1 for a writable integer, 0 for null.
    DWORD GetSlotsFrom(const DWORD* slot) const;

    // Reads all parameters of the command under the cursor (its count from the record) and
    // pushes them at the front as a call's arguments. Record and data values are refused
    // (E_CD_CORRUPT): they point into a script that may be gone when the call returns.
    HRESULT PushParamStack();
    // Frees the front level; an empty stack is logged.
    void PopParamStack();
    CParamStackList& GetParamStack() { return m_stack; }
    const CParamStackList& GetParamStack() const { return m_stack; }

    // The saved form at the file's position, every byte XOR CD_BYTE_MASK and the CRC over the
    // stored bytes: u32 level count; per level u32 value count; per value u32 type, then a u32
    // payload (types 3, 5, 6, 7) or u32 length and text (type 4); CRC. Levels front first.
    // Write: E_INVALIDARG (logged) for a null list or a text above 1024 bytes; a write's Win32
    // error. Read appends the levels behind those in the list only once the whole block and
    // its CRC check out; otherwise the list is unchanged: E_INVALIDARG for null, E_CD_CORRUPT
    // for a bad type, a text above 1024 bytes, a count the rest of the file cannot hold or a
    // CRC; a read's Win32 error; E_OUTOFMEMORY.
    static HRESULT Write(HANDLE file, const CParamStackList* list);
    static HRESULT Read(HANDLE file, CParamStackList* list);
    // Appends a deep copy of every level; throws std::bad_alloc (logged) when memory runs out,
    // keeping the levels copied before.
    static void CopyParamStack(CParamStackList& destination, const CParamStackList& source);

private:
    // The variable's slot, or null.
    DWORD* InrVariable(DWORD index) const;
    // Value `index` of the level at `from`, followed down while it is an argument index.
    SParamValue* InrFollow(CParamStackList::const_iterator from, DWORD index) const;
    HRESULT InrPlanLevel(DWORD n, size_t* textBytes) const;

    CCdReader31 m_cursor;
    CParamStackList m_stack;
    DWORD* m_globals = nullptr;
    DWORD m_globalCount = 0;
    DWORD* m_locals = nullptr;
    DWORD m_localCount = 0;
    DWORD m_split = 0xFFFFFFFF;
};

// The parameters of one command handler: Setup reads them, the destructor frees them.
class CParamCtrl3 {
public:
    explicit CParamCtrl3(CParamAccess3* access) : m_access(access) {}
    virtual ~CParamCtrl3() { FreeParamStackFactor(m_level); }
    CParamCtrl3(const CParamCtrl3&) = delete;
    CParamCtrl3& operator=(const CParamCtrl3&) = delete;

    // Frees the level held and reads n parameters of the current command.
    HRESULT Setup(DWORD n);
    SParamStackFactor* GetLevel() const { return m_level; }
    DWORD GetCount() const { return m_level ? m_level->count : 0; }
    // 0 for an index outside the level.
    DWORD GetType(DWORD i) const;
    LONG GetInt(DWORD i) const { return m_access->GetInt(i, m_level); }
    const char* GetString(DWORD i) const { return m_access->GetString(i, m_level); }
    // The slot that value i refers to (ResolveRef from the front of the stack), or null.
    DWORD* GetVarRef(DWORD i);

private:
    CParamAccess3* m_access;
    SParamStackFactor* m_level = nullptr;
};

// The count field of the command record under the cursor; E_INVALIDARG (logged) for null.
HRESULT GetCurrentCommandParamCount(const CParamAccess3* access, DWORD* count);
