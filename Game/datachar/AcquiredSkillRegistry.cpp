/*
 * Keeps the skills acquired by each named character, with their flags, and saves and loads them.
 * Register and ReadAll both go through InrFindOrMakeEntry and AddSkill, so registered and loaded
 * data obey the same rules. The lists hold bare pointers, so the code here deletes skills and
 * entries itself. ReadAll must take the blocks in the order WriteAll puts them: the count, then
 * for each entry its name and its skills.
 */
#include "Game/datachar/AcquiredSkillRegistry.h"

#include <memory>

#include "Game/datachar/DataText.h"
#include "Game/datachar/RecordFields.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kKeptFlags = 3;
constexpr DWORD kReadNameUnits = 256;

}  // namespace

HRESULT AcquiredSkillRegistry::InrFindOrMakeEntry(const WCHAR* charName, SAcquiredSkillEntry** out) {
    *out = FindEntry(charName);
    if (*out) return S_OK;
    // The unique_ptr owns the entry until the list has taken it, so a failed Add frees it.
    std::unique_ptr<SAcquiredSkillEntry> made(new (std::nothrow) SAcquiredSkillEntry{});
    if (!made) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    CopyDataText(made->name, charName);
    const HRESULT hr = m_entries.Add(charName, made.get());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    *out = made.release();
    return S_OK;
}

HRESULT AcquiredSkillRegistry::Register(const WCHAR* charName, const WCHAR* skillName, DWORD flags) {
    if (!charName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    SAcquiredSkillEntry* entry = nullptr;
    const HRESULT hr = InrFindOrMakeEntry(charName, &entry);
    if (FAILED(hr)) return hr;
    return AddSkill(entry, skillName, flags);
}

HRESULT AcquiredSkillRegistry::AddSkill(SAcquiredSkillEntry* entry, const WCHAR* skillName, DWORD flags) {
    if (!entry || !skillName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // A skill already held keeps its old flags; the new ones are dropped and the call succeeds.
    if (entry->skills.Find(skillName)) return S_OK;
    std::unique_ptr<SAcquiredSkill> skill(new (std::nothrow) SAcquiredSkill{});
    if (!skill) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    // Two bits survive: 7 is stored as 3, 4 as 0.
    skill->flags = flags & kKeptFlags;
    CopyDataText(skill->name, skillName);
    const HRESULT hr = entry->skills.Add(skillName, skill.get());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    skill.release();
    return S_OK;
}

HRESULT AcquiredSkillRegistry::ClearFlags(SAcquiredSkillEntry* entry, const WCHAR* skillName, DWORD mask) {
    if (!entry || !skillName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // The mask names the bits that stay: flags 3 with mask 2 leave 2. A skill not held is no
    // error.
    if (auto* skill = static_cast<SAcquiredSkill*>(entry->skills.Find(skillName))) skill->flags &= mask;
    return S_OK;
}

void AcquiredSkillRegistry::InrDeleteEntry(SAcquiredSkillEntry* entry) {
    // The skills are deleted one by one first, as the list holds void pointers and the entry's end
    // would not free them.
    for (void* skill = entry->skills.GetAt(0); skill; skill = entry->skills.GetNext())
        delete static_cast<SAcquiredSkill*>(skill);
    entry->skills.RemoveAll();
    delete entry;
}

SAcquiredSkillEntry* AcquiredSkillRegistry::RemoveCharacter(const WCHAR* charName) {
    auto* entry = static_cast<SAcquiredSkillEntry*>(m_entries.FindOrNull(charName));
    if (!entry) return nullptr;
    // FindOrNull leaves the list's cursor on the entry for RemoveCurrent, so nothing may search
    // m_entries in between; InrDeleteEntry moves the cursor of the entry's own skills.
    InrDeleteEntry(entry);
    return static_cast<SAcquiredSkillEntry*>(m_entries.RemoveCurrent());
}

void AcquiredSkillRegistry::ReleaseAll() {
    for (void* entry = m_entries.GetAt(0); entry; entry = m_entries.GetNext())
        InrDeleteEntry(static_cast<SAcquiredSkillEntry*>(entry));
    m_entries.RemoveAll();
}

HRESULT SAcquiredSkillEntry::WriteSkills(HANDLE file) {
    const HRESULT hr = WriteNamedFlags(
        file, skills, [](void* p) { return static_cast<const SAcquiredSkill*>(p)->name; },
        [](void* p) { return static_cast<const SAcquiredSkill*>(p)->flags; }, u"acquired skills");
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT SAcquiredSkillEntry::ReadSkills(AcquiredSkillRegistry* registry, HANDLE file) {
    if (!registry) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = ReadNamedFlags<kReadNameUnits>(
        file, [&](const WCHAR* name, DWORD flags) { return registry->AddSkill(this, name, flags); },
        u"acquired skills");
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT AcquiredSkillRegistry::WriteAll(HANDLE file) {
    CLsBinary2 writer;
    CRecordWriter out(&writer, file);
    if (FAILED(out.StartCrc().Num(m_entries.GetCount()).Crc().Result()))
        return LogDxAndPass(SRC_LOC, out.Result());
    // Each entry writes its own skills, which moves the entry's own cursor only.
    for (void* p = m_entries.GetAt(0); p; p = m_entries.GetNext()) {
        auto* entry = static_cast<SAcquiredSkillEntry*>(p);
        if (FAILED(out.StartCrc().Text(entry->name).Crc().Result()))
            return LogDxAndPass(SRC_LOC, out.Result());
        const HRESULT hr = entry->WriteSkills(file);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

HRESULT AcquiredSkillRegistry::ReadAll(HANDLE file) {
    // The present contents are gone before the first read, so a failed load leaves the entries
    // read up to then.
    ReleaseAll();
    CLsBinary2 reader;
    CRecordReader in(&reader, file);
    DWORD count = 0;
    if (FAILED(in.StartCrc().Num(count).Crc().Result())) return LogDxAndPass(SRC_LOC, in.Result());
    for (DWORD i = 0; i < count; ++i) {
        WCHAR name[kReadNameUnits] = {};
        if (FAILED(in.StartCrc().Text(name).Crc().Result())) return LogDxAndPass(SRC_LOC, in.Result());
        SAcquiredSkillEntry* entry = nullptr;
        // A name that occurs twice in the file adds its skills to the same entry, and the flags
        // read first win.
        HRESULT hr = InrFindOrMakeEntry(name, &entry);
        if (SUCCEEDED(hr)) hr = entry->ReadSkills(this, file);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}
