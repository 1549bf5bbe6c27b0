/*
 * Holds the key assignment as one ordered set plus an index of the bound real keys, which the
 * changing methods keep in step. Entries enter through Add, whether they come from a file, the
 * defaults, a copy, a merge or a split, so its rules hold for each source. The table can be split
 * into one table per device group and joined again, and ApplyKeyAssign turns its entries into
 * input bindings. FindFirst and FindNext share one cursor, which a change to the table resets. The
 * name functions at the end turn key codes into display text.
 */
#include "Common/SystemOption/KeyAssign.h"

#include <cstring>
#include <iterator>
#include <new>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/InputPlus.h"
#include "Platform/win/Format.h"
#include "Platform/win/VirtualKey.h"

namespace {

// The first tag opens the block's header, the second opens each entry record; Load refuses data
// where either differs, so changing one makes existing files unreadable.
constexpr DWORD kBlockTag = MakeSaveTag("KyAI");
constexpr DWORD kEntryTag = MakeSaveTag("As@:");

// Only the code decides; modifier flags on a "no key" record are ignored.
bool InrIsNoKey(const SKeyRecord& key) {
    return key.code == KEY_CODE_NONE;
}

// The weights keep the three flags apart only while each is 0 or 1, which Add ensures for stored
// entries. Ctrl with Alt gives 4 + 1 = 5.
DWORD InrModifiers(const SKeyRecord& key) {
    return key.ctrl * 4u + key.shift * 2u + key.alt;
}

// What makes two real keys equal, as one number.
ULONGLONG InrKeyId(const SKeyRecord& key) {
    // The cast to DWORD stops sign extension, and the 64-bit type keeps the top bits that the
    // shift by 3 would push out of 32. Ctrl with code 65 gives 65 * 8 + 4 = 524.
    return static_cast<ULONGLONG>(static_cast<DWORD>(key.code)) << 3 | InrModifiers(key);
}

// The 64-bit one lets bits 0 to 63 be used; a larger bit number would be undefined in C++.
ULONGLONG InrBit(DWORD bit) {
    return 1ull << bit;
}

// A key of the default table: keyboard virtual key, or a control of pad 1.
SKeyRecord InrKey(DWORD device, DWORD code) {
    // Device 33 with code 10 gives 0x210A. The code must stay below 256 or it would run into the
    // device byte.
    return SKeyRecord{static_cast<LONG>(device << 8 | code), 0, 0, 0};
}

}  // namespace

CKeyAssignInfo g_KeyAssignInfo;

// Two "no key" records match even when their modifier flags differ; real keys are compared field
// by field, so flags of 1 and 2 would count as different.
bool IsSameKey(const SKeyRecord& a, const SKeyRecord& b) {
    if (InrIsNoKey(a) && InrIsNoKey(b)) return true;
    return a.code == b.code && a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt;
}

// The mask comes first, so all entries of an action stand next to each other; Add, RemoveAction,
// Merge and SplitKeyAssign depend on that. The unsigned comparison turns -1 into 0xFFFFFFFF, which
// puts "no key" behind the action's real keys.
bool CKeyAssignInfo::SLess::operator()(const SKeyAssignEntry& a, const SKeyAssignEntry& b) const {
    if (a.mask != b.mask) return a.mask < b.mask;
    const DWORD codeA = static_cast<DWORD>(a.key.code), codeB = static_cast<DWORD>(b.key.code);
    if (codeA != codeB) return codeA < codeB;
    return InrModifiers(a.key) < InrModifiers(b.key);
}

// Makes all its checks before the first change, so a refused entry leaves the table, the index and
// a running search as they were.
const SKeyAssignEntry* CKeyAssignInfo::Add(ULONGLONG mask, const SKeyRecord* key) {
    if (!key || mask == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    // Any non-zero flag becomes 1 here, because the ordering and the index number both take the
    // flags as single bits.
    SKeyAssignEntry entry{mask,
                          {key->code, key->shift ? BYTE{1} : BYTE{0}, key->ctrl ? BYTE{1} : BYTE{0},
                           key->alt ? BYTE{1} : BYTE{0}}};
    if (m_entries.size() >= KEY_ASSIGN_MAX_ENTRIES) {
        Log(SRC_LOC, LOG_ERROR, u"key assign : table full");
        return nullptr;
    }
    // Lookups in the ordered table and the key index, so that a table loads in n log n.
    const bool noKey = InrIsNoKey(entry.key);
    // Code 0 without modifiers is the lowest key there is, so this finds the action's first entry,
    // or the first of a higher mask when the action has none. The second search starts at the
    // action's "no key" place in the same way. The mask comparison below tells the two results
    // apart.
    const auto action = m_entries.lower_bound(SKeyAssignEntry{mask, {0, 0, 0, 0}});
    const auto actionNoKey = m_entries.lower_bound(SKeyAssignEntry{mask, {KEY_CODE_NONE, 0, 0, 0}});
    if ((noKey && action != m_entries.end() && action->mask == mask) ||
        (!noKey && actionNoKey != m_entries.end() && actionNoKey->mask == mask)) {
        Log(SRC_LOC, LOG_ERROR, u"key assign : action 0x%llx has an entry", mask);
        return nullptr;
    }
    // The index covers all actions, so a key is refused whether another action or this one holds
    // it.
    if (!noKey && m_boundKeys.count(InrKeyId(entry.key))) {
        Log(SRC_LOC, LOG_ERROR, u"key assign : key 0x%x is bound already", entry.key.code);
        return nullptr;
    }
    try {
        const auto [it, inserted] = m_entries.insert(entry);
        // The cursor is reset before the index is touched, so it can't point at the new entry if
        // that is taken out again below.
        InrChanged();
        if (!inserted) {
            Log(SRC_LOC, LOG_ERROR, u"key assign : entry present");
            return nullptr;
        }
        if (!noKey) {
            // If the index can't grow, the new entry is taken out again, so that the set holds no
            // real key the index doesn't know. The rethrow reaches the outer handler, which logs
            // and returns null.
            try {
                m_boundKeys.insert(InrKeyId(entry.key));
            } catch (const std::bad_alloc&) {
                m_entries.erase(it);
                throw;
            }
        }
        // The address is that of the set's own node: later additions don't move it, and it is
        // valid until this entry is removed.
        return &*it;
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"error : out of memory");
        return nullptr;
    }
}

void CKeyAssignInfo::Clear() {
    m_entries.clear();
    m_boundKeys.clear();
    // The old cursor would point into freed nodes after the clear.
    InrChanged();
}

bool CKeyAssignInfo::RemoveKey(const SKeyRecord* key) {
    if (!key || InrIsNoKey(*key)) {
        Log(SRC_LOC, LOG_ERROR, u"key assign : remove of a null key or of no key");
        return false;
    }
    // The index answers a miss at once. A hit still needs the walk, since the set is ordered by
    // mask first and can't be searched by key alone.
    if (!m_boundKeys.count(InrKeyId(*key))) return false;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!InrIsNoKey(it->key) && IsSameKey(it->key, *key)) {
            // The index goes first, because the key is read from the entry that the next line
            // frees.
            m_boundKeys.erase(InrKeyId(it->key));
            m_entries.erase(it);
            InrChanged();
            return true;
        }
    }
    return false;
}

bool CKeyAssignInfo::RemoveAction(ULONGLONG mask) {
    // Starts at the action's first entry; the loop ends at the first entry with another mask,
    // since equal masks are neighbours.
    auto it = m_entries.lower_bound(SKeyAssignEntry{mask, {0, 0, 0, 0}});
    bool removed = false;
    while (it != m_entries.end() && it->mask == mask) {
        if (!InrIsNoKey(it->key)) m_boundKeys.erase(InrKeyId(it->key));
        // Erasing frees the node under the iterator, so the walk goes on from the one erase
        // returns.
        it = m_entries.erase(it);
        removed = true;
    }
    if (removed) InrChanged();
    return removed;
}

ULONGLONG CKeyAssignInfo::GetActionForKey(const SKeyRecord* key) const {
    if (!key) return 0;
    // "No key" is not in the index, so it must pass this test and be looked for in the walk, which
    // finds the lowest mask that has a placeholder.
    if (!InrIsNoKey(*key) && !m_boundKeys.count(InrKeyId(*key))) return 0;
    for (const SKeyAssignEntry& e : m_entries)
        if (IsSameKey(e.key, *key)) return e.mask;
    return 0;
}

// Counts from the start, as a set has no positions of its own; the cost grows with the table.
LONG CKeyAssignInfo::IndexOf(ULONGLONG mask, const SKeyRecord* key) const {
    if (!key) return -1;
    LONG index = 0;
    for (const SKeyAssignEntry& e : m_entries) {
        if (e.mask == mask && IsSameKey(e.key, *key)) return index;
        ++index;
    }
    return -1;
}

bool CKeyAssignInfo::CopyFrom(const CKeyAssignInfo* other) {
    if (!other) {
        Log(SRC_LOC, LOG_ERROR, u"key assign : copy from a null table");
        return false;
    }
    // A copy of itself must end here, since the Clear below would empty the source.
    if (other == this) return true;
    Clear();
    for (const SKeyAssignEntry& e : *other) {
        // After a refusal the entries copied so far stay, and the former contents are gone.
        if (!Add(e.mask, &e.key)) {
            Log(SRC_LOC, LOG_ERROR, u"key assign : copy : entry of action 0x%llx refused", e.mask);
            return false;
        }
    }
    return true;
}

bool CKeyAssignInfo::Merge(const CKeyAssignInfo* other) {
    // Merging a table into itself would change the set while the loop walks it.
    if (!other || other == this) {
        Log(SRC_LOC, LOG_ERROR, u"key assign : merge of a null table or of itself");
        return false;
    }
    for (const SKeyAssignEntry& e : *other) {
        const auto action = m_entries.lower_bound(SKeyAssignEntry{e.mask, {0, 0, 0, 0}});
        const bool hasAction = action != m_entries.end() && action->mask == e.mask;
        if (InrIsNoKey(e.key)) {
            // An action that has entries here needs no placeholder, and Add would refuse one, so
            // it is passed over without failing the merge.
            if (!hasAction && !Add(e.mask, &e.key)) return false;
            continue;
        }
        // Checked before the placeholder is erased, so that a key refused here doesn't leave its
        // action without an entry.
        if (m_boundKeys.count(InrKeyId(e.key))) {
            Log(SRC_LOC, LOG_ERROR, u"key assign : merge : key 0x%x is bound already", e.key.code);
            return false;
        }
        // Add refuses a real key while the action holds "no key", so the placeholder has to go
        // first. Where there is none, the erase does nothing. The index needs no change, as it
        // holds real keys only.
        m_entries.erase(SKeyAssignEntry{e.mask, {KEY_CODE_NONE, 0, 0, 0}});
        // The cursor may have stood on the erased placeholder, and Add resets it only once it has
        // inserted.
        InrChanged();
        if (!Add(e.mask, &e.key)) return false;
    }
    return true;
}

// Walks the source once, one action after the other. An action that ends without a key in the
// device range gets a placeholder, so the new table still lists it.
bool SplitKeyAssign(CKeyAssignInfo* destination, const CKeyAssignInfo* source, DWORD firstDevice, DWORD endDevice) {
    if (!destination || !source || destination == source) {
        Log(SRC_LOC, LOG_ERROR, u"key assign : split with a null table");
        return false;
    }
    destination->Clear();
    ULONGLONG action = 0;
    bool untaken = false;
    const SKeyRecord none{KEY_CODE_NONE, 0, 0, 0};
    // Run when an action's entries are over: true when nothing had to be added or the placeholder
    // went in, false when Add refused it.
    auto closeAction = [&]() {
        return !(untaken && action != 0) || destination->Add(action, &none) != nullptr;
    };
    bool first = true;
    for (const SKeyAssignEntry& e : *source) {
        // A new mask means the previous action is complete. The first entry has no predecessor to
        // close.
        if (first || e.mask != action) {
            if (!first && !closeAction()) return false;
            first = false;
            action = e.mask;
            untaken = true;
        }
        // A placeholder of the source is not copied; the action stays untaken and closeAction adds
        // a new one.
        if (InrIsNoKey(e.key)) continue;
        const DWORD device = (static_cast<DWORD>(e.key.code) >> 8) & 0xFF;
        // The end is exclusive: 33 and 37 take devices 33 to 36.
        if (device >= firstDevice && device < endDevice) {
            if (!destination->Add(e.mask, &e.key)) return false;
            untaken = false;
        }
    }
    // The loop closes an action only when the next begins, so the last is closed here. An empty
    // source has none and succeeds with an empty table.
    return first || closeAction();
}

bool SplitKeyboardKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source) {
    if (!tables) return false;
    if (SplitKeyAssign(&tables[0], source, 0, 1)) return true;
    Log(SRC_LOC, LOG_ERROR, u"key assign : keyboard split failed");
    return false;
}

bool SplitDInputKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source) {
    if (!tables) return false;
    // The number is both the device byte and the table's index, so the array must reach at least
    // index 16.
    for (DWORD n = 1; n <= 16; ++n) {
        if (!SplitKeyAssign(&tables[n], source, n, n + 1)) {
            Log(SRC_LOC, LOG_ERROR, u"key assign : split of pad %u failed", n);
            return false;
        }
    }
    return true;
}

bool SplitXInputKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source) {
    if (!tables) return false;
    // The XInput devices share one table, unlike the DirectInput pads above.
    if (SplitKeyAssign(&tables[17], source, KEY_DEVICE_XINPUT_1, KEY_DEVICE_XINPUT_1 + 4)) return true;
    Log(SRC_LOC, LOG_ERROR, u"key assign : XInput split failed");
    return false;
}

bool SplitAllKeys(CKeyAssignInfo* tables, const CKeyAssignInfo* source) {
    // Stops at the first failure, and the tables after it keep what they held. The array needs
    // KEY_SPLIT_TABLES elements.
    return SplitKeyboardKeys(tables, source) && SplitDInputKeys(tables, source) && SplitXInputKeys(tables, source);
}

// Placeholders sort themselves out on the way. With the defaults, bit 16 has only a keyboard key,
// so the pad tables' placeholders for it are passed over; for an action with pad keys only, table
// 0 brings the placeholder and the first real key replaces it.
bool JoinSplitKeys(CKeyAssignInfo* destination, const CKeyAssignInfo* tables) {
    if (!destination || !tables || !destination->CopyFrom(&tables[0])) return false;
    for (DWORD n = 1; n < KEY_SPLIT_TABLES; ++n) {
        if (!destination->Merge(&tables[n])) {
            Log(SRC_LOC, LOG_ERROR, u"key assign : table %u could not be merged", n);
            return false;
        }
    }
    return true;
}

// The cursor belongs to the table, so a second search started inside a loop over the first takes
// its place.
const SKeyAssignEntry* CKeyAssignInfo::FindFirst(ULONGLONG mask) {
    m_searchMask = mask;
    m_cursor = m_entries.begin();
    while (m_cursor != m_entries.end() && mask != 0 && m_cursor->mask != mask)
        ++m_cursor;
    return m_cursor == m_entries.end() ? nullptr : &*m_cursor;
}

const SKeyAssignEntry* CKeyAssignInfo::FindNext() {
    // Stepping past the end would be undefined. A changed table also ends here, because the change
    // put the cursor at the end.
    if (m_cursor == m_entries.end()) return nullptr;
    ++m_cursor;
    while (m_cursor != m_entries.end() && m_searchMask != 0 && m_cursor->mask != m_searchMask)
        ++m_cursor;
    return m_cursor == m_entries.end() ? nullptr : &*m_cursor;
}

// Writes tag and count with one CRC, then each entry with a CRC of its own. A failure part way
// leaves what was already written in the file.
HRESULT CKeyAssignInfo::Save(HANDLE file) const {
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"error");
    const DWORD count = static_cast<DWORD>(m_entries.size());
    WORD crc = Crc16Init();
    HRESULT hr = WriteSaveBytes(file, &kBlockTag, sizeof kBlockTag, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, &count, sizeof count, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    for (const SKeyAssignEntry& entry : m_entries) {
        // Built by hand in a byte array so that no structure padding reaches the file: 4 bytes of
        // tag, 8 of mask, 4 of code and 3 flags make 19.
        BYTE record[19];
        std::memcpy(record, &kEntryTag, 4);
        std::memcpy(record + 4, &entry.mask, 8);
        std::memcpy(record + 12, &entry.key.code, 4);
        // The file has Ctrl before Shift, while SKeyRecord has Shift first; Load reads them in
        // this same order.
        record[16] = entry.key.ctrl ? 1 : 0;
        record[17] = entry.key.shift ? 1 : 0;
        record[18] = entry.key.alt ? 1 : 0;
        crc = Crc16Init();
        hr = WriteSaveBytes(file, record, sizeof record, &crc);
        if (SUCCEEDED(hr)) hr = WriteSaveCrc(file, crc);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CKeyAssignInfo::Load(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Done before the first read, so a failed load doesn't leave the former assignment in place.
    Clear();
    DWORD header[2];
    WORD crc = Crc16Init();
    HRESULT hr = ReadSaveBytes(file, header, sizeof header, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The stored CRC is read into the running one, and a remainder of 0 means that they agree.
    if (header[0] != kBlockTag || crc != 0)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"KyAI header error");
    if (header[1] > KEY_ASSIGN_MAX_ENTRIES)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"KyAI entry count %u error", header[1]);

    // The count is not trusted: each entry is read and checked, and the file's end stops it.
    for (DWORD i = 0; i < header[1]; ++i) {
        BYTE record[19];
        crc = Crc16Init();
        hr = ReadSaveBytes(file, record, sizeof record, &crc);
        if (SUCCEEDED(hr)) hr = ReadSaveCrc(file, &crc);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        DWORD tag;
        std::memcpy(&tag, record, 4);
        // Flags above 1 are refused here, as Add would quietly turn them into 1.
        if (tag != kEntryTag || record[16] > 1 || record[17] > 1 || record[18] > 1 || crc != 0) {
            return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"KyAI entry %u error", i);
        }
        SKeyAssignEntry entry;
        std::memcpy(&entry.mask, record + 4, 8);
        std::memcpy(&entry.key.code, record + 12, 4);
        entry.key.ctrl = record[16];
        entry.key.shift = record[17];
        entry.key.alt = record[18];
        // Going through Add also refuses a mask of 0, a key bound twice and a placeholder beside a
        // real key.
        if (!Add(entry.mask, &entry.key))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"KyAI entry %u refused", i);
    }
    return S_OK;
}

bool SetDefaultKeyAssign(CKeyAssignInfo* table) {
    if (!table) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    constexpr DWORD kb = 0, di = KEY_DEVICE_DIRECTINPUT_1, xi = KEY_DEVICE_XINPUT_1;
    // The bit is the action, and the code is read according to the device: 10 on the XInput pad is
    // its A button. A key listed twice would make Add refuse it and the whole call fail.
    const struct {
        DWORD bit;
        DWORD device;
        DWORD code;
    } defaults[] = {
        {3, kb, 38},   {3, di, 3},    {3, di, 16},   {3, xi, 0},   {3, xi, 18},  // up
        {4, kb, 40},   {4, di, 2},    {4, di, 24},   {4, xi, 1},   {4, xi, 19},  // down
        {5, kb, 37},   {5, di, 1},    {5, di, 28},   {5, xi, 2},   {5, xi, 16},  // left
        {6, kb, 39},   {6, di, 0},    {6, di, 20},   {6, xi, 3},   {6, xi, 17},  // right
        {7, kb, 13},   {7, di, 32},   {7, xi, 10},                               // decide
        {8, kb, 27},   {8, di, 33},   {8, xi, 11},                               // cancel
        {9, kb, 93},   {9, kb, 32},   {9, di, 35},   {9, xi, 13},                // menu
        {10, kb, 33},  {10, di, 36},  {10, xi, 8},                               // previous
        {11, kb, 34},  {11, di, 37},  {11, xi, 9},                               // next
        {16, kb, 115},                                                           // windows
        {12, kb, 17},  {12, di, 34},  {12, xi, 12},                              // fast-forward
        {14, kb, 117}, {14, xi, 4},                                              // auto mode
        {13, kb, 118},                                                           // skip mode
        {15, kb, 8},   {15, xi, 5},                                              // back log
        {20, kb, 113}, {21, kb, 114},                                            // save, load
        {22, kb, 119}, {22, xi, 14},  {23, kb, 120}, {23, xi, 15},               // quick save, load
        {19, kb, 112},                                                           // settings
    };
    // Stops the build when a row is added or lost without this number being changed as well.
    static_assert(std::size(defaults) == 52);
    table->Clear();
    for (const auto& d : defaults) {
        // The row {7, xi, 10} becomes mask 0x80 with key code 0x210A.
        const SKeyRecord key = InrKey(d.device, d.code);
        if (!table->Add(InrBit(d.bit), &key)) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return false;
        }
    }
    return true;
}

bool ApplyKeyAssign(CInputPlus* input, C360KeyMap* keyMap, const CKeyAssignInfo* keys) {
    if (!input || !keyMap || !keys) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Both targets are emptied first, so keys taken out of the assignment don't stay bound.
    input->ClearBindings();
    keyMap->Clear();
    // The mouse buttons don't come from the table, so they must be bound again after each
    // clearing. They go in as keyboard keys because Windows numbers them among the virtual keys.
    input->AddBindingKey(INPUT_LEFT_CLICK, INPUT_DEVICE_KEYBOARD, VK_LBUTTON);
    input->AddBindingKey(INPUT_RIGHT_CLICK, INPUT_DEVICE_KEYBOARD, VK_RBUTTON);
    input->AddBindingKey(INPUT_MIDDLE_CLICK, INPUT_DEVICE_KEYBOARD, VK_MBUTTON);
    for (const SKeyAssignEntry& entry : *keys) {
        // Without this, -1 would be split into device 255 and code 255.
        if (InrIsNoKey(entry.key)) continue;
        const DWORD code = static_cast<DWORD>(entry.key.code) & 0xFF;
        const DWORD device = (static_cast<DWORD>(entry.key.code) >> 8) & 0xFF;
        if (device <= INPUT_DEVICE_PAD_LAST) {
            input->AddBindingKey(entry.mask, static_cast<BYTE>(device), static_cast<BYTE>(code));
        } else if (device <= INPUT_DEVICE_XINPUT_LAST) {
            // The device number is not passed on, so the same button on any of the XInput devices
            // gives the same bit.
            keyMap->Add(entry.mask, C360Controller::GetButtonBit(code));
        }
    }
    return true;
}

namespace {

struct SKeyName {
    LONG code;
    const WCHAR* name;
};

// Windows virtual-key codes. Digits and letters are missing because GetKeyboardKeyName builds
// their names, and the punctuation from 186 up follows the Japanese keyboard layout.
constexpr SKeyName kKeyboardNames[] = {
    {-1, u"<未設定>"}, {8, u"BackSpace"}, {9, u"Tab"}, {12, u"Clear"}, {13, u"Enter"}, {16, u"Shift"},
    {17, u"Ctrl"}, {18, u"Alt"}, {19, u"Pause"}, {27, u"Esc"}, {28, u"Convert"}, {29, u"NonConvert"},
    {32, u"Space"}, {33, u"PageUp"}, {34, u"PageDown"}, {35, u"End"}, {36, u"Home"}, {37, u"←"},
    {38, u"↑"}, {39, u"→"}, {40, u"↓"}, {45, u"Insert"}, {46, u"Delete"}, {47, u"Help"}, {93, u"Apps"},
    {96, u"NumPad 0"}, {97, u"NumPad 1"}, {98, u"NumPad 2"}, {99, u"NumPad 3"}, {100, u"NumPad 4"},
    {101, u"NumPad 5"}, {102, u"NumPad 6"}, {103, u"NumPad 7"}, {104, u"NumPad 8"}, {105, u"NumPad 9"},
    {106, u"NumPad *"}, {107, u"NumPad +"}, {109, u"NumPad -"}, {110, u"NumPad ."}, {111, u"NumPad /"},
    {112, u"F1"}, {113, u"F2"}, {114, u"F3"}, {115, u"F4"}, {116, u"F5"}, {117, u"F6"}, {118, u"F7"},
    {119, u"F8"}, {120, u"F9"}, {121, u"F10"}, {122, u"F11"}, {123, u"F12"}, {124, u"F13"}, {125, u"F14"},
    {126, u"F15"}, {127, u"F16"}, {128, u"F17"}, {129, u"F18"}, {130, u"F19"}, {131, u"F20"}, {132, u"F21"},
    {133, u"F22"}, {134, u"F23"}, {135, u"F24"}, {144, u"NumLock"}, {145, u"ScrollLock"}, {186, u":"},
    {187, u";"}, {188, u","}, {189, u"-"}, {190, u"."}, {191, u"/"}, {192, u"@"}, {219, u"["},
    {220, u"\\"}, {221, u"]"}, {222, u"^"}, {226, u"BackSlash"},
};
static_assert(std::size(kKeyboardNames) == 78);

// Looked up by code, so the rows may stand in any order. The plain button name at 32 is reached
// only by a direct call to GetDirectInputControlName, since GetDirectInputKeyName numbers the
// buttons itself.
constexpr SKeyName kDirectInputNames[] = {
    {1, u"Ｘ軸(-)"}, {0, u"Ｘ軸(+)"}, {3, u"Ｙ軸(-)"}, {2, u"Ｙ軸(+)"}, {5, u"Ｚ軸(-)"}, {4, u"Ｚ軸(+)"},
    {7, u"Ｘ回転(-)"}, {6, u"Ｘ回転(+)"}, {9, u"Ｙ回転(-)"}, {8, u"Ｙ回転(+)"}, {11, u"Ｚ回転(-)"},
    {10, u"Ｚ回転(+)"}, {12, u"スライダー 1(+)"}, {13, u"スライダー 2(+)"}, {14, u"スライダー 1(-)"},
    {15, u"スライダー 2(-)"}, {16, u"Pov1 ↑"}, {17, u"Pov2 ↑"}, {18, u"Pov3 ↑"}, {19, u"Pov4 ↑"},
    {24, u"Pov1 ↓"}, {25, u"Pov2 ↓"}, {26, u"Pov3 ↓"}, {27, u"Pov4 ↓"}, {28, u"Pov1 ←"}, {29, u"Pov2 ←"},
    {30, u"Pov3 ←"}, {31, u"Pov4 ←"}, {20, u"Pov1 →"}, {21, u"Pov2 →"}, {22, u"Pov3 →"}, {23, u"Pov4 →"},
    {32, u"ボタン"},
};
static_assert(std::size(kDirectInputNames) == 33);

// The position is the control's code, so the order must not change: code 8 is LB, code 16 the left
// stick to the left.
constexpr const WCHAR* kXInputNames[] = {
    u"方向キー ↑", u"方向キー ↓", u"方向キー ←", u"方向キー →", u"Start", u"Back",
    u"左スティックボタン", u"右スティックボタン", u"LB", u"RB", u"A", u"B", u"X", u"Y", u"LT", u"RT",
    u"左スティック ←", u"左スティック →", u"左スティック ↑", u"左スティック ↓",
    u"右スティック ←", u"右スティック →", u"右スティック ↑", u"右スティック ↓",
};
static_assert(std::size(kXInputNames) == 24);

const WCHAR* InrFindName(const SKeyName* table, size_t count, LONG code) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].name;
    return nullptr;
}

// True means the caller must stop: the pointer was null and has been logged.
bool InrNullOut(const void* out) {
    if (out) return false;
    Log(SRC_LOC, LOG_ERROR, u"key name : null buffer");
    return true;
}

}  // namespace

bool GetKeyboardKeyName(std::u16string* out, LONG code) {
    if (InrNullOut(out)) return false;
    // For digits and letters the virtual-key code equals the character, so 65 is shown as "A".
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
        *out = Platform::Format(u"%c", static_cast<int>(code));
        return true;
    }
    if (const WCHAR* name = InrFindName(kKeyboardNames, std::size(kKeyboardNames), code)) {
        *out = name;
        return true;
    }
    *out = Platform::Format(u"[@%02x]", static_cast<unsigned>(code));
    // The text is filled in all the same, so a caller can show it: code 7 gives "[@07]".
    return false;
}

bool GetDirectInputKeyName(DWORD code, std::u16string* out) {
    if (InrNullOut(out)) return false;
    // Buttons are counted from 1 on screen: code 32 gives number 1, code 63 gives 32.
    if (code >= 32 && code < 64) {
        *out = Platform::Format(u"ボタン %u", code - 31);
        return true;
    }
    return GetDirectInputControlName(code, out);
}

bool GetDirectInputControlName(DWORD code, std::u16string* out) {
    if (InrNullOut(out)) return false;
    // The limit keeps a very large code from turning negative in the cast to LONG.
    const WCHAR* name =
        code <= 0xFF ? InrFindName(kDirectInputNames, std::size(kDirectInputNames), static_cast<LONG>(code)) : nullptr;
    // An unknown code empties the text, unlike the keyboard names, which fall back to the number.
    out->assign(name ? name : u"");
    return name != nullptr;
}

bool GetXInputControlName(DWORD code, std::u16string* out) {
    if (InrNullOut(out)) return false;
    *out = code < std::size(kXInputNames) ? std::u16string(kXInputNames[code]) : Platform::Format(u"Button %u", code);
    return true;
}

bool GetKeyRecordName(std::u16string* out, const SKeyRecord* key) {
    if (InrNullOut(out)) return false;
    if (!key) {
        Log(SRC_LOC, LOG_ERROR, u"key name : null key");
        return false;
    }
    // Must come before the code is split: the device byte of -1 is 255, which would be shown as
    // "no device".
    if (InrIsNoKey(*key)) return GetKeyboardKeyName(out, KEY_CODE_NONE);
    const DWORD code = static_cast<DWORD>(key->code) & 0xFF;
    const DWORD device = (static_cast<DWORD>(key->code) >> 8) & 0xFF;
    if (device >= KEY_DEVICE_DIRECTINPUT_1 && device < KEY_DEVICE_XINPUT_1) return GetDirectInputKeyName(code, out);
    if (device >= KEY_DEVICE_XINPUT_1 && device < KEY_DEVICE_XINPUT_1 + 4) return GetXInputControlName(code, out);
    if (device != 0) {
        *out = u"no device";
        return true;
    }
    std::u16string text;
    // A modifier pressed as the key itself gets no prefix, so Ctrl isn't shown as "Ctrl+Ctrl".
    if (code != VK_SHIFT && code != VK_CONTROL && code != VK_MENU) {
        if (key->ctrl) text += Platform::Format(u"%s+", u"Ctrl");
        if (key->shift) text += Platform::Format(u"%s+", u"Shift");
        if (key->alt) text += Platform::Format(u"%s+", u"Alt");
    }
    std::u16string name;
    // The name is built apart from the prefixes because the call overwrites its output. Code 65
    // with Ctrl and Shift gives "Ctrl+Shift+A"; an unknown code keeps its prefixes too, but the
    // answer is false.
    const bool found = GetKeyboardKeyName(&name, static_cast<LONG>(code));
    *out = text + name;
    return found;
}
