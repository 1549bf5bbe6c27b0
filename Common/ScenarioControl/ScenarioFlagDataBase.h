// The scenario flag database: named sets of numbered flags with comments, read from a
// definition file:
//
//   flags "key" "description" 3 {   a set, keyed "\"key\" @ description[3]"
//       flag "bMet";                the next number (0 at the start of a set)
//       index 10;                   renumbers the last flag; the next one follows it
//       comment "text";             describes the last flag
//       separator "--";             an unnumbered divider (-1); "index" and "comment" then fail
//   }
//
// Names and comments hold at most 63 characters; names are unique within a set. Main thread
// only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Lib/user/DefFileFormA.h"

constexpr DWORD SCENARIO_FLAG_TEXT_UNITS = 64;  // a name, comment or description and its terminator
constexpr DWORD SCENARIO_FLAG_KEY_UNITS = 260;
constexpr LONG SCENARIO_FLAG_SEPARATOR = -1;

struct SScenarioFlagInfo {
    LONG id;
    WCHAR name[SCENARIO_FLAG_TEXT_UNITS];
    WCHAR comment[SCENARIO_FLAG_TEXT_UNITS];
};

class CScenarioFlagInfoSet {
public:
    CScenarioFlagInfoSet() = default;
    virtual ~CScenarioFlagInfoSet() = default;
    // A copy holds the same flags in the same order, description and number.
    CScenarioFlagInfoSet(const CScenarioFlagInfoSet& other);
    CScenarioFlagInfoSet& operator=(const CScenarioFlagInfoSet& other);

    // E_INVALIDARG for a null name; 0x80071392 for a name in the set; 0x8007007A (logged) for a
    // name or comment of 64 characters or more; E_FAIL when it cannot be inserted.
    HRESULT AddFlag(const WCHAR* name, LONG id, const WCHAR* comment, SScenarioFlagInfo** out = nullptr);
    // Null for an unknown name; null, logged, for a null name or one of 64 characters or more.
    SScenarioFlagInfo* FindFlag(const WCHAR* name);
    // E_INVALIDARG for null; 0x8007007A (logged) for 64 characters or more.
    HRESULT SetDescription(const WCHAR* text);
    const WCHAR* GetDescription() const { return m_Description; }
    LONG GetNumber() const { return m_Number; }
    void SetNumber(LONG number) { m_Number = number; }
    // The flags in the order they were added.
    const std::vector<SScenarioFlagInfo*>& GetOrder() const { return m_Order; }
    void Clear();

private:
    std::map<std::u16string, SScenarioFlagInfo> m_Flags;
    std::vector<SScenarioFlagInfo*> m_Order;
    WCHAR m_Description[SCENARIO_FLAG_TEXT_UNITS] = {};
    LONG m_Number = 0;
};

class CScenarioFlagDatabase {
public:
    CScenarioFlagDatabase() = default;
    virtual ~CScenarioFlagDatabase() = default;
    CScenarioFlagDatabase(const CScenarioFlagDatabase&) = delete;
    CScenarioFlagDatabase& operator=(const CScenarioFlagDatabase&) = delete;

    // E_INVALIDARG for a null key; 0x80071392 for a key in the database; E_OUTOFMEMORY.
    HRESULT AddSet(const WCHAR* key, CScenarioFlagInfoSet** out = nullptr);
    // Null for an unknown key; null, logged, for a null key.
    CScenarioFlagInfoSet* FindSet(const WCHAR* key);
    size_t GetSetCount() const { return m_Sets.size(); }
    void Clear();

    // Reads `size` bytes of a definition file (text or compiled form) from the file's position
    // into the database, problems reported through LogDefFileError; sets read before a failure
    // stay. Errors as ReadDefinitionFile, and the handlers' own: 0x8007049C for "index" or
    // "comment" without a flag ("flag が定義されていません。"), the set and flag errors above.
    HRESULT Read(HANDLE file, DWORD size, bool compiled);

    // The parse context of the keyword handlers.
    CScenarioFlagInfoSet* m_pCurrentSet = nullptr;
    SScenarioFlagInfo* m_pCurrentFlag = nullptr;
    LONG m_NextId = 0;

private:
    std::map<std::u16string, CScenarioFlagInfoSet> m_Sets;
};

// The root keyword table of the flag definitions; the user value is the database.
extern const SDefKeyword ScenarioFlagKeywords[];
