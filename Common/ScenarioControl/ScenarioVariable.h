// Scenario variables: named sets of 32-bit values. A name list maps names to indices; a set
// holds the values and refers to a name list it does not own. A set is saved as the "SVAR"
// block: "SVAR", u32 count (outside the CRC), then per name in name order the u32 byte length,
// the UTF-16 name with every byte XORed with SVAR_NAME_MASK, and the u32 value; then CRC-16 of
// the per-name fields as stored. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/win/WinError.h"

constexpr BYTE SVAR_NAME_MASK = 0x6B;
constexpr DWORD SVAR_MAX_NAME_BYTES = 1024;
constexpr DWORD SVAR_MAX_COUNT = 0x10000000;

class CScenarioVariableNameList {
public:
    CScenarioVariableNameList() = default;
    virtual ~CScenarioVariableNameList() = default;

    // E_INVALIDARG for a null name; E_FAIL when the name exists.
    HRESULT Add(const WCHAR* name, int index);
    // The index, or -1 (a null name is logged).
    int Find(const WCHAR* name) const;
    int Find(std::u16string_view name) const;
    void Clear() {
        m_names.clear();
        m_index.clear();
    }
    // Ordered by code units.
    const std::map<std::u16string, int>& Names() const { return m_names; }

private:
    struct SNameHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
    };

    std::map<std::u16string, int> m_names;
    // The same names hashed: a loaded save looks up every one of its variables.
    std::unordered_map<std::u16string, int, SNameHash, std::equal_to<>> m_index;
};

class CScenarioVariable {
public:
    CScenarioVariable() = default;
    virtual ~CScenarioVariable() = default;
    CScenarioVariable(const CScenarioVariable&) = delete;
    CScenarioVariable& operator=(const CScenarioVariable&) = delete;

    // `count` values set to 0 (1 to 0x10000000, else E_INVALIDARG) with the name list.
    HRESULT Init(DWORD count, const CScenarioVariableNameList* names);
    // No values, no name list.
    void Release();
    // Every value 0.
    void Clear();
    DWORD GetCount() const { return static_cast<DWORD>(m_values.size()); }
    // The first of GetCount() values; null without values. Valid until the next Init or Release.
    DWORD* GetValues() { return m_values.empty() ? nullptr : m_values.data(); }
    // Null, logged, for an index at or above the count.
    DWORD* GetValuePtr(DWORD index);
    // -1 (or null) for an unknown name or without a name list.
    int FindIndex(const WCHAR* name) const;
    DWORD* FindValuePtr(const WCHAR* name);
    // Every value of the other set: E_INVALIDARG for null or this set, 0x8007000D when this set
    // has no values or the counts differ (nothing copied then).
    HRESULT CopyFrom(const CScenarioVariable* other);

    // The block at the handle's position; the size receives its length in bytes. Write:
    // 0x80040203 without a name list, 0x8007000D for an empty one or a name outside the values.
    // Read: 0x80040203 without a name list; 0x8007049C for a wrong tag, a count of 0x10000000 or
    // more, a name above 1024 bytes, a name unknown here or a CRC. Values not named in the block
    // keep theirs; a failed read changes no value.
    HRESULT Write(HANDLE file, DWORD* size) const;
    HRESULT Read(HANDLE file, DWORD* size);

private:
    std::vector<DWORD> m_values;
    const CScenarioVariableNameList* m_names = nullptr;
};

// The names of the global and of the local scenario variables, and the global set.
extern CScenarioVariableNameList g_GlobalVariableNames;
extern CScenarioVariableNameList g_LocalVariableNames;
extern CScenarioVariable g_GlobalVariables;
