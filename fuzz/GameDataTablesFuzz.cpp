// The game's data tables: the same bytes read by the loader of every record type.
#include <cstdint>

#include "Game/datachar/ItemData.h"
#include "Game/datachar/SkillData.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// Every text of a loaded record ends inside its field.
template <size_t N>
void CheckText(const WCHAR (&text)[N]) {
    if (text[N - 1] != 0) __builtin_trap();
}

template <class Loader, class Check>
void LoadAll(HANDLE file, Check check) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    Loader loader;
    if (FAILED(loader.Load(file))) return;
    for (DWORD i = 0; i < loader.GetCount(); ++i)
        check(loader, *loader.GetRecord(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    if (size > 0x100000) return 0;
    // A file in memory, as an archive entry is read: each field's read is then no system call.
    CRWFile input;
    FuzzSupport::OpenMemoryFile(std::string_view(reinterpret_cast<const char*>(data), size), &input);
    const HANDLE file = input.GetHandle();
    LoadAll<CCharDefineDataLoader>(file, [](CCharDefineDataLoader& loader, const SCharDefineData& r) {
        CheckText(r.name);
        if (!loader.Find(r.name)) __builtin_trap();  // every record is mapped
        CheckText(r.tableFiles[2]);
        CheckText(r.extraTexts[2]);
    });
    LoadAll<CChraProfileLoader>(file, [](auto&, const SChraProfile& r) { CheckText(r.text); });
    LoadAll<CCharSettingLoader>(file,
                                [](auto&, const SCharSetting& r) { CheckText(r.skills[GRID_CELLS - 1]); });
    LoadAll<CUniqueSkillLoader>(file, [](auto&, const SSkillData& r) { CheckText(r.shortName); });
    LoadAll<CExplanationLoader>(file, [](auto&, const SExplanation& r) {
        CheckText(r.name);
        for (DWORD n = 0; n < EXPLANATION_TEXTS + 2; ++n)
            if (const WCHAR* text = r.GetText(n))
                while (*text)
                    ++text;
    });
    LoadAll<CSkillDeckElementLoader>(file, [](CSkillDeckElementLoader& loader, const SSkillDeckElement& r) {
        CheckText(r.skills[GRID_COLUMNS - 1]);
        const SSkillDeck* deck = loader.FindDeck(r.name);
        if (deck && !deck->rows[GRID_ROWS - 1]) __builtin_trap();
    });
    LoadAll<CItemDefineLoader>(file, [](auto&, const SItemData& r) { CheckText(r.shortName); });

    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    CCharGrowthLoader growth;
    if (SUCCEEDED(growth.LoadFromFile(file))) {
        CCharGrowthLoader copy;
        if (FAILED(copy.CopyFrom(growth)) || copy.GetCount() != growth.GetCount()) __builtin_trap();
        growth.FindLevel(1);
    }
    return 0;
}
