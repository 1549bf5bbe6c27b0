// The name table of one element kind: keys are the file-name-and-extension part of a name (any
// drive or folder part removed, at most 259 units), ordered as UTF-16 code-unit sequences. The
// first element entered under a key keeps it. The map does not own its elements.
#pragma once

#include <iterator>
#include <map>
#include <string>

#include "Platform/win/WinTypes.h"

constexpr size_t VGS_KEY_UNITS = 259;

// The part after the last '\', '/' or ':', cut to VGS_KEY_UNITS.
std::u16string VGSNameKey(const WCHAR* name);
// The name as given (null: empty), cut to VGS_KEY_UNITS.
std::u16string VGSCutName(const WCHAR* name);

template <class T>
class CVGSNameMap {
public:
    // False when the key was taken already.
    bool Add(const WCHAR* name, T* element) { return m_Map.emplace(VGSNameKey(name), element).second; }
    T* Find(const WCHAR* name) const {
        if (name == nullptr) return nullptr;
        const auto it = m_Map.find(VGSNameKey(name));
        return it == m_Map.end() ? nullptr : it->second;
    }
    // Position of the key in name order, or -1.
    INT IndexOf(const WCHAR* name) const {
        if (name == nullptr) return -1;
        const auto it = m_Map.find(VGSNameKey(name));
        return it == m_Map.end() ? -1 : static_cast<INT>(std::distance(m_Map.begin(), it));
    }
    // The n-th element in name order, or null.
    T* GetAt(INT n) const {
        if (n < 0 || static_cast<size_t>(n) >= m_Map.size()) return nullptr;
        return std::next(m_Map.begin(), n)->second;
    }
    void Set(const std::u16string& key, T* element) { m_Map[key] = element; }
    DWORD GetCount() const { return static_cast<DWORD>(m_Map.size()); }
    void Clear() { m_Map.clear(); }
    auto begin() const { return m_Map.begin(); }
    auto end() const { return m_Map.end(); }

private:
    std::map<std::u16string, T*> m_Map;
};
