// Key assignment: which keyboard keys and pad controls give which input actions. The table is
// ordered by action mask, then key code (unsigned, so "no key" comes last within its action),
// then modifiers (ctrl 4 + shift 2 + alt 1). It keeps three rules: no mask is 0, a real key is
// bound to one action at most, and an action holds a "no key" entry only while it has no other.
// Saved inside the system-settings file as the "KyAI" block. Main thread only.
#pragma once

#include <set>
#include <string>
#include <unordered_set>

#include "Platform/win/WinTypes.h"

class CInputPlus;
class C360KeyMap;

// A key code: byte 0 the key or button, byte 1 the device (0 keyboard, 1 to 32 DirectInput pads,
// 33 to 36 XInput pads), bytes 2 and 3 zero; KEY_CODE_NONE is an action listed without a key.
constexpr LONG KEY_CODE_NONE = -1;
constexpr DWORD KEY_DEVICE_DIRECTINPUT_1 = 1;
constexpr DWORD KEY_DEVICE_XINPUT_1 = 33;
// The most entries a table holds: one for each key code of the two-byte form with each of the
// eight modifier sets.
constexpr DWORD KEY_ASSIGN_MAX_ENTRIES = 0x10000 * 8;

struct SKeyRecord {
    LONG code;
    BYTE shift;
    BYTE ctrl;
    BYTE alt;
};

struct SKeyAssignEntry {
    ULONGLONG mask;  // one or more action bits
    SKeyRecord key;
};

// Two keys are equal when both are "no key", or when code and all three flags are equal.
bool IsSameKey(const SKeyRecord& a, const SKeyRecord& b);

class CKeyAssignInfo {
public:
    CKeyAssignInfo() = default;
    virtual ~CKeyAssignInfo() = default;
    CKeyAssignInfo(const CKeyAssignInfo&) = delete;
    CKeyAssignInfo& operator=(const CKeyAssignInfo&) = delete;

    // The stored entry, or null (logged) when refused: a null key or mask 0; a full table; "no
    // key" for an action that has an entry; a real key for an action that holds "no key"; a key
    // bound already; an equal entry. Flags are stored as 0 or 1.
    const SKeyAssignEntry* Add(ULONGLONG mask, const SKeyRecord* key);
    // Removes the entry of the key; false for no match, and (logged) for null or "no key".
    bool RemoveKey(const SKeyRecord* key);
    // Removes every entry of exactly the mask; true when one or more went.
    bool RemoveAction(ULONGLONG mask);
    void Clear();
    // The mask of the first entry whose key equals the given one ("no key" finds a placeholder);
    // 0 for none or null.
    ULONGLONG GetActionForKey(const SKeyRecord* key) const;
    // The position in table order of the entry equal to (mask, key); -1 when absent or null.
    LONG IndexOf(ULONGLONG mask, const SKeyRecord* key) const;
    // Clears, then adds every entry of the other table in order; false (logged) for null or at
    // the first refused entry.
    bool CopyFrom(const CKeyAssignInfo* other);
    // Each entry of the other table in order: a "no key" entry only when this table has no entry
    // of its action; a real key must not be bound here yet, and replaces its action's "no key"
    // entry. False (logged) for null or at the first refusal; what was merged before stays.
    bool Merge(const CKeyAssignInfo* other);
    // The first entry in table order whose mask equals the given one (0 matches every entry),
    // then the next after it; null at the end. A change to the table ends the search.
    const SKeyAssignEntry* FindFirst(ULONGLONG mask);
    const SKeyAssignEntry* FindNext();
    // The entries in table order, without touching the search.
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

    // The "KyAI" block at the handle's position. Save: 0x8007049C for an invalid handle. Load
    // clears the table first: E_INVALIDARG for an invalid handle; 0x8007049C for a wrong tag, a
    // flag byte above 1, a CRC or a count above what a table holds; E_FAIL when an entry is
    // refused; the entries read before a failure stay. Read and write errors are the Win32 error
    // as an HRESULT.
    HRESULT Save(HANDLE file) const;
    HRESULT Load(HANDLE file);

private:
    struct SLess {
        bool operator()(const SKeyAssignEntry& a, const SKeyAssignEntry& b) const;
    };
    using Entries = std::set<SKeyAssignEntry, SLess>;

    void InrChanged() { m_cursor = m_entries.end(); }

    Entries m_entries;
    std::unordered_set<ULONGLONG> m_boundKeys;  // the real keys of the entries, code and modifiers
    Entries::const_iterator m_cursor = m_entries.end();
    ULONGLONG m_searchMask = 0;
};

// The per-device tables that the settings sheet edits: the entries of the source whose key's
// device byte is in [firstDevice, endDevice), each action of the source that has none of them
// listed once with "no key" (an action with a mask of 0 never). False (logged) for null tables or
// a refused entry.
bool SplitKeyAssign(CKeyAssignInfo* destination, const CKeyAssignInfo* source, DWORD firstDevice, DWORD endDevice);
constexpr DWORD KEY_SPLIT_TABLES = 18;  // keyboard, DirectInput pads 1 to 16, the XInput pads
// Table 0 from device 0; tables 1 to 16 from devices 1 to 16; table 17 from devices 33 to 36;
// all three in that order. False (logged) at the first failure.
bool SplitKeyboardKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source);
bool SplitDInputKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source);
bool SplitXInputKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source);
bool SplitAllKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source);
// The tables joined again into one: table 0 copied, the others merged in order.
bool JoinSplitKeys(CKeyAssignInfo* destination, const CKeyAssignInfo* tables);

// Clears the table and adds the 52 default entries; false (logged) at the first refusal or for
// a null table.
bool SetDefaultKeyAssign(CKeyAssignInfo* table);

// Rebuilds the input bindings from the key assignment: the input state's bindings and the XInput
// key map are emptied, the three mouse buttons bound to the three click actions, then every key
// of devices 0..32 bound in the input state and every XInput key (devices 33..36) put into the
// key map as its button bit; other devices and modifier flags are not used. False (logged) for a
// null argument, which ends the input set-up.
bool ApplyKeyAssign(CInputPlus* input, C360KeyMap* keyMap, const CKeyAssignInfo* keys);

// Display names of keys and pad controls. Each writes the name into *out and answers whether one
// was found; a null out is logged and fails. A key record: "no key" is "<未設定>"; pads name their
// controls; devices from 37 are "no device"; a keyboard key names its modifiers first ("Ctrl+",
// "Shift+", "Alt+"; never for Shift, Ctrl and Alt themselves), and a code no table holds is shown
// as "[@xx]" but not found.
bool GetKeyRecordName(std::u16string* out, const SKeyRecord* key);
bool GetKeyboardKeyName(std::u16string* out, LONG code);
// Codes 32 to 63 are "ボタン n" (button 1 to 32); the controls below are named from the table.
bool GetDirectInputKeyName(DWORD code, std::u16string* out);
bool GetDirectInputControlName(DWORD code, std::u16string* out);
// A code outside the table is "Button n", and found.
bool GetXInputControlName(DWORD code, std::u16string* out);

// The one key assignment of the process.
extern CKeyAssignInfo g_KeyAssignInfo;
