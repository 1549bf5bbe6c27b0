/*
 * Builds the flag sets while ReadDefinitionFile walks a definition file with the keyword tables
 * below. Read passes the database as the user value; OnFlags opens a set and makes it current, and
 * the handlers of its block fill that set through m_pCurrentSet, m_pCurrentFlag and m_NextId until
 * OnEndFlags resets them. Sets and flags live in maps, whose elements keep their address while
 * others are added, so the order list and the parse context can hold plain pointers to them.
 */
#include "Common/ScenarioControl/ScenarioFlagDataBase.h"

#include <climits>
#include <cstring>
#include <new>

#include "Lib/user/FormatString.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr HRESULT kTaken = MakeHr(0x80071392);
constexpr HRESULT kTooLong = MakeHr(0x8007007A);

// Copies a text of at most 63 characters; a longer one leaves the field alone.
HRESULT InrCopyText(WCHAR (&field)[SCENARIO_FLAG_TEXT_UNITS], const WCHAR* text) {
    // A null text counts as empty. 63 characters and the terminator fill the 64 units, so a text
    // of 64 is refused, not cut.
    const std::u16string_view view(text ? text : u"");
    if (view.size() >= SCENARIO_FLAG_TEXT_UNITS)
        return LogHr(kTooLong, SRC_LOC, LOG_ERROR, u"error : \"%s\" is too long", text);
    view.copy(field, view.size());
    field[view.size()] = 0;
    return S_OK;
}

// Decimal as the C runtime reads it: leading blanks, a sign, digits up to the first other
// character; out of range clamps.
LONG InrWtoi(const WCHAR* text) {
    while (*text == u' ' || (*text >= u'\t' && *text <= u'\r'))
        ++text;
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') ++text;
    LONGLONG value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // Stops once the value is past both limits, so it cannot overflow however many digits
        // follow. INT_MAX + 1 itself passes, because "-2147483648" needs it: 2147483648 is negated
        // to INT_MIN, while without the sign it clamps to 2147483647.
        if (value > static_cast<LONGLONG>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<LONG>(value);
}

// Adds as an unsigned number, where 0x7FFFFFFF + 1 wraps to 0x80000000 instead of being a signed
// overflow.
LONG InrNextId(LONG id) {
    return static_cast<LONG>(static_cast<DWORD>(id) + 1);
}

CScenarioFlagDatabase* InrDatabase(void* user) {
    return static_cast<CScenarioFlagDatabase*>(user);
}

HRESULT OnFlags(const SDefArgs& args, DWORD, void* user) {
    CScenarioFlagDatabase* db = InrDatabase(user);
    WCHAR key[SCENARIO_FLAG_KEY_UNITS];
    HRESULT hr =
        FormatString(key, SCENARIO_FLAG_KEY_UNITS, u"\"%s\" @ %s[%s]", args.At(1), args.At(2), args.At(3));
    // Any answer but S_OK, other success codes included, stops here, so a key that did not format
    // plainly does not name a set.
    if (hr != S_OK) return LogHr(FAILED(hr) ? hr : kTooLong, SRC_LOC, LOG_ERROR, u"error : flags key");
    CScenarioFlagInfoSet* set = nullptr;
    hr = db->AddSet(key, &set);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : flags %s", key);
    db->m_pCurrentSet = set;
    hr = set->SetDescription(args.At(2));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : flags %s", key);
    set->SetNumber(InrWtoi(args.At(3)));
    // No flag is current yet, so "index" or "comment" ahead of the first flag fails.
    db->m_pCurrentFlag = nullptr;
    db->m_NextId = 0;
    return S_OK;
}

HRESULT OnFlag(const SDefArgs& args, DWORD, void* user) {
    CScenarioFlagDatabase* db = InrDatabase(user);
    SScenarioFlagInfo* flag = nullptr;
    // The number moves on only after the flag is in the set. The current set is not checked: this
    // keyword stands only in the block table under "flags", whose handler sets it.
    const HRESULT hr = db->m_pCurrentSet->AddFlag(args.At(1), db->m_NextId, u"", &flag);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : flag \"%s\"", args.At(1));
    db->m_pCurrentFlag = flag;
    db->m_NextId = InrNextId(db->m_NextId);
    return S_OK;
}

HRESULT OnIndex(const SDefArgs& args, DWORD, void* user) {
    CScenarioFlagDatabase* db = InrDatabase(user);
    if (!db->m_pCurrentFlag) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"flag が定義されていません。");
    db->m_pCurrentFlag->id = InrWtoi(args.At(1));
    // With flags a and b and "index 10" after a, a first gets 0, then 10, and the next number
    // becomes 11, which b takes.
    db->m_NextId = InrNextId(db->m_pCurrentFlag->id);
    return S_OK;
}

HRESULT OnComment(const SDefArgs& args, DWORD, void* user) {
    CScenarioFlagDatabase* db = InrDatabase(user);
    if (!db->m_pCurrentFlag) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"flag が定義されていません。");
    InrCopyText(db->m_pCurrentFlag->comment, args.At(1));  // a comment too long is only logged
    return S_OK;
}

HRESULT OnSeparator(const SDefArgs& args, DWORD, void* user) {
    CScenarioFlagDatabase* db = InrDatabase(user);
    // Leaves m_NextId alone, so numbering runs on across the divider: 0, 1, divider, 2. The text
    // goes into the same map as the flag names, so a divider repeating a name or another divider's
    // text in the set is refused.
    const HRESULT hr = db->m_pCurrentSet->AddFlag(args.At(1), SCENARIO_FLAG_SEPARATOR, u"");
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : separator \"%s\"", args.At(1));
    db->m_pCurrentFlag = nullptr;
    return S_OK;
}

HRESULT OnEndFlags(const SDefArgs&, DWORD, void* user) {
    CScenarioFlagDatabase* db = InrDatabase(user);
    db->m_pCurrentSet = nullptr;
    db->m_pCurrentFlag = nullptr;
    db->m_NextId = 0;
    return S_OK;
}

const SDefKeyword kFlagsBlock[] = {
    {u"flag", u"s", OnFlag, nullptr},           {u"index", u"n", OnIndex, nullptr},
    {u"comment", u"s", OnComment, nullptr},     {u"separator", u"s", OnSeparator, nullptr},
    {DEF_END_BLOCK, u"*", OnEndFlags, nullptr}, {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

const SDefKeyword ScenarioFlagKeywords[] = {
    {u"flags", u"ssn", OnFlags, kFlagsBlock},
    {DEF_END_BLOCK, u"*", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

CScenarioFlagInfoSet::CScenarioFlagInfoSet(const CScenarioFlagInfoSet& other) {
    *this = other;
}

CScenarioFlagInfoSet& CScenarioFlagInfoSet::operator=(const CScenarioFlagInfoSet& other) {
    // Without this test, clearing m_Order below would also empty the list being copied from.
    if (this == &other) return *this;
    m_Flags = other.m_Flags;
    // The order points into this set's own map.
    m_Order.clear();
    m_Order.reserve(other.m_Order.size());
    // The map keys are the flag names, so each record in the other set's order finds its copy here
    // by name.
    for (const SScenarioFlagInfo* flag : other.m_Order)
        m_Order.push_back(&m_Flags.at(flag->name));
    std::memcpy(m_Description, other.m_Description, sizeof m_Description);
    m_Number = other.m_Number;
    return *this;
}

HRESULT CScenarioFlagInfoSet::AddFlag(const WCHAR* name, LONG id, const WCHAR* comment,
                                      SScenarioFlagInfo** out) {
    if (out) *out = nullptr;
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SScenarioFlagInfo flag{id, {}, {}};
    HRESULT hr = InrCopyText(flag.name, name);
    if (SUCCEEDED(hr)) hr = InrCopyText(flag.comment, comment);
    if (FAILED(hr)) return hr;
    try {
        const auto [it, inserted] = m_Flags.try_emplace(flag.name, flag);
        if (!inserted) return LogHr(kTaken, SRC_LOC, LOG_ERROR, u"error : flag \"%s\" exists", name);
        try {
            m_Order.push_back(&it->second);
        } catch (const std::bad_alloc&) {
            // Undone so that the map and the order list hold the same flags; the rethrow ends in
            // the E_FAIL below.
            m_Flags.erase(it);
            throw;
        }
        if (out) *out = &it->second;
    } catch (const std::bad_alloc&) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

SScenarioFlagInfo* CScenarioFlagInfoSet::FindFlag(const WCHAR* name) {
    if (!name || std::char_traits<WCHAR>::length(name) >= SCENARIO_FLAG_TEXT_UNITS) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    const auto it = m_Flags.find(name);
    return it == m_Flags.end() ? nullptr : &it->second;
}

HRESULT CScenarioFlagInfoSet::SetDescription(const WCHAR* text) {
    if (!text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return InrCopyText(m_Description, text);
}

void CScenarioFlagInfoSet::Clear() {
    // The pointers go before the records they point to. The description and the number stay.
    m_Order.clear();
    m_Flags.clear();
}

HRESULT CScenarioFlagDatabase::AddSet(const WCHAR* key, CScenarioFlagInfoSet** out) {
    if (out) *out = nullptr;
    if (!key) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        const auto [it, inserted] = m_Sets.try_emplace(key);
        if (!inserted) return LogHr(kTaken, SRC_LOC, LOG_ERROR, u"error : flags %s exists", key);
        if (out) *out = &it->second;
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

CScenarioFlagInfoSet* CScenarioFlagDatabase::FindSet(const WCHAR* key) {
    if (!key) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    const auto it = m_Sets.find(key);
    return it == m_Sets.end() ? nullptr : &it->second;
}

void CScenarioFlagDatabase::Clear() {
    m_Sets.clear();
    // These pointed into the sets just destroyed.
    m_pCurrentSet = nullptr;
    m_pCurrentFlag = nullptr;
    m_NextId = 0;
}

HRESULT CScenarioFlagDatabase::Read(HANDLE file, DWORD size, bool compiled) {
    m_pCurrentSet = nullptr;
    m_pCurrentFlag = nullptr;
    m_NextId = 0;
    const HRESULT hr = ReadDefinitionFile(file, size, compiled, ScenarioFlagKeywords, nullptr, this);
    // A read that stops inside a block does not reach OnEndFlags, so the context is dropped here
    // as well.
    m_pCurrentSet = nullptr;
    m_pCurrentFlag = nullptr;
    return hr;
}
