/*
 * Keeps the player's progress across games in one memory block and moves it to and from a file of
 * tagged parts. SaveGlobalSave and LoadGlobalSave build the path, the file functions open it, and
 * the stream functions go through header, chunks, read flags, variables, "OTHR" and the game's own
 * data in one fixed order that writer and reader must share. Parts are read straight into the
 * block without a staging copy, so a load that fails midway has already changed the globals. The
 * accessors at the end touch memory only; their changes reach the disk with the next
 * SaveGlobalSave.
 */
#include "Common/SaveControl/GlobalSave.h"

#include <cstring>
#include <string>

#include "Common/SaveRecord/PlayerDataFile.h"
#include "Common/SaveRecord/SaveDataChunk.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/Utilitys/AppFolders.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

SGlobalSaveBlock g_GlobalSaveBlock;

namespace {

constexpr DWORD kFileTag = MakeSaveTag("GLBL");
// Two letters padded with zeros, because a tag is four bytes in the file.
constexpr DWORD kCgTag = MakeSaveTag("CG\0\0");
constexpr DWORD kRecollectionTag = MakeSaveTag("RMSN");
constexpr DWORD kSongTag = MakeSaveTag("SONG");
constexpr DWORD kOtherTag = MakeSaveTag("OTHR");
// Win32's MAX_PATH of 260 counts the terminating zero, which size() leaves out.
constexpr size_t kMaxPath = 259;

// Borrowed, not owned: nothing here frees it. While it is null, saving, loading and resetting pass
// over the game's part.
IGlobalSaveData* g_globalSaveData = nullptr;

// One part of the block, copied byte for byte. Tags repeat, so a part is also known by its place
// in the table: both "CG" chunks hold 48 bytes, and swapping them would go unnoticed on reading. A
// chunk takes 10 bytes beyond its data (tag 4, length 4, CRC 2), so the seven fill 2 x 58 + 4 x 18
// + 14 = 202 bytes, from 26 to 228.
struct SChunk {
    DWORD tag;
    size_t offset;
    DWORD size;
};

// The seven chunks in file order, as parts of the block.
constexpr SChunk kChunks[] = {
    {kCgTag, offsetof(SGlobalSaveBlock, cgOpened), sizeof SGlobalSaveBlock::cgOpened},
    {kCgTag, offsetof(SGlobalSaveBlock, cgViewed), sizeof SGlobalSaveBlock::cgViewed},
    {kRecollectionTag, offsetof(SGlobalSaveBlock, recollectionOpened),
     sizeof SGlobalSaveBlock::recollectionOpened},
    {kRecollectionTag, offsetof(SGlobalSaveBlock, recollectionViewed),
     sizeof SGlobalSaveBlock::recollectionViewed},
    {kSongTag, offsetof(SGlobalSaveBlock, songOpened), sizeof SGlobalSaveBlock::songOpened},
    {kSongTag, offsetof(SGlobalSaveBlock, songSet2), sizeof SGlobalSaveBlock::songSet2},
    {kRecollectionTag, offsetof(SGlobalSaveBlock, speakerKnown), sizeof SGlobalSaveBlock::speakerKnown},
};

// "OTHR" covers the block from name 1 to its end in the file's field order: the two names go as
// one run of bytes.
constexpr DWORD kOtherNamesSize = sizeof SGlobalSaveBlock::name1 + sizeof SGlobalSaveBlock::name2;
// Both names move as 2 x 14 = 28 bytes starting at name1. A field put between them would get into
// the file and push out the end of name2.
static_assert(offsetof(SGlobalSaveBlock, name2) == offsetof(SGlobalSaveBlock, name1) + sizeof SGlobalSaveBlock::name1);

// No separator is added, so the folder text has to end with its own. The file name takes 15 units,
// which leaves the folder at most 244.
HRESULT InrPath(std::u16string* path) {
    *path = std::u16string(GetSaveFolder()) + GLOBAL_SAVE_FILE_NAME;
    if (path->size() > kMaxPath) {
        return LogHr(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), SRC_LOC, LOG_ERROR,
                     u"error : path too long");
    }
    return S_OK;
}

// The CRC runs over tag, length and data in the order they are written, and the stored CRC closes
// the chunk. The first failing step skips the rest, and its code is the one logged and returned.
HRESULT WriteGlobalSaveChunk(HANDLE file, DWORD tag, const void* data, DWORD size) {
    WORD crc = Crc16Init();
    HRESULT hr = WriteSaveBytes(file, &tag, sizeof tag, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, &size, sizeof size, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, data, size, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// The tag and length are checked before any data is read, so the data never passes its part.
HRESULT ReadGlobalSaveChunk(HANDLE file, DWORD tag, void* data, DWORD size) {
    // Tag and length are read as one run of eight bytes, which matches the two separate writes in
    // WriteGlobalSaveChunk.
    DWORD header[2];
    WORD crc = Crc16Init();
    HRESULT hr = ReadSaveBytes(file, header, sizeof header, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (header[0] != tag || header[1] != size) {
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"global save chunk error : tag=0x%08x, size=%u",
                     header[0], header[1]);
    }
    hr = ReadSaveBytes(file, data, size, &crc);
    // ReadSaveCrc works on the running CRC and leaves 0 when the stored one fits, hence the test
    // against 0 below.
    if (SUCCEEDED(hr)) hr = ReadSaveCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The data already lies in its place by now: a CRC error reports the damage but does not undo
    // the copy.
    if (crc != 0) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"global save chunk crc error");
    return S_OK;
}

// Unlike the chunks, this part stores no length, so its layout is fixed by the order and sizes of
// these writes alone. ReadGlobalSaveOther must follow them step for step. The CRC covers 4 + 28 +
// 4 + 4 + 8 = 48 bytes.
HRESULT WriteGlobalSaveOther(HANDLE file, const SGlobalSaveBlock* block) {
    WORD crc = Crc16Init();
    HRESULT hr = WriteSaveBytes(file, &kOtherTag, sizeof kOtherTag, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, block->name1, kOtherNamesSize, &crc);
    if (SUCCEEDED(hr))
        hr = WriteSaveBytes(file, &block->completionFlags, sizeof block->completionFlags, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, &block->globalFlags, sizeof block->globalFlags, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, block->bootLogoState, sizeof block->bootLogoState, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// The tag is checked before the block is touched, the CRC only after all fields are filled. A CRC
// error therefore leaves the new values in the block.
HRESULT ReadGlobalSaveOther(HANDLE file, SGlobalSaveBlock* block) {
    DWORD tag = 0;
    WORD crc = Crc16Init();
    HRESULT hr = ReadSaveBytes(file, &tag, sizeof tag, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (tag != kOtherTag) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"OTHR tag error");
    hr = ReadSaveBytes(file, block->name1, kOtherNamesSize, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveBytes(file, &block->completionFlags, sizeof block->completionFlags, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveBytes(file, &block->globalFlags, sizeof block->globalFlags, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveBytes(file, block->bootLogoState, sizeof block->bootLogoState, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"OTHR crc error");
    return S_OK;
}

// count is in bits, not words. Index 70, for example, is bit 6 of word 2. The location comes from
// the accessor, so that a bad index is logged under the accessor's line and not under this shared
// one.
bool InrTestBit(const DWORD* words, DWORD count, DWORD n, const SSrcLoc* location) {
    if (n >= count) {
        Log(location, LOG_ERROR, u"error : index %u", n);
        return false;
    }
    return (words[n / 32] >> (n % 32) & 1) != 0;
}

// Only ORs, so setting a bit twice does no harm and its neighbours stay. The range check matters
// more here than for reading: the sets lie side by side in the block, and a bit past the end would
// land in the next field.
void InrSetBit(DWORD* words, DWORD count, DWORD n, const SSrcLoc* location) {
    if (n >= count) {
        Log(location, LOG_ERROR, u"error : index %u", n);
        return;
    }
    words[n / 32] |= 1u << (n % 32);
}

// Copies up to three units and then the zero, so at most four of the seven are touched: "ABCDE"
// becomes "ABC". Units behind the zero keep their old content, which also goes into the file. Null
// changes nothing.
bool InrSetName(WCHAR (&target)[GLOBAL_SAVE_NAME_UNITS], const WCHAR* name) {
    if (!name) return false;
    size_t n = 0;
    for (; n < 3 && name[n] != 0; ++n)
        target[n] = name[n];
    target[n] = 0;
    return true;
}

}  // namespace

void SetGlobalSaveData(IGlobalSaveData* data) {
    g_globalSaveData = data;
}

IGlobalSaveData* GetGlobalSaveData() {
    return g_globalSaveData;
}

// The set gets the address of the name list, so both belong together for as long as the variables
// are in use.
HRESULT InitGlobalVariables(DWORD count) {
    return g_GlobalVariables.Init(count, &g_GlobalVariableNames);
}

HRESULT AddGlobalVariableName(const WCHAR* name, int index) {
    return g_GlobalVariableNames.Add(name, index);
}

// Points at the live value: what is written through it goes into the next save. It must not be
// kept beyond ReleaseGlobalVariables.
DWORD* FindGlobalVariable(const WCHAR* name) {
    return g_GlobalVariables.FindValuePtr(name);
}

// The values go first, while the name list they were set up with is still filled.
void ReleaseGlobalVariables() {
    g_GlobalVariables.Release();
    g_GlobalVariableNames.Clear();
}

// Stops at the first part that fails. What was written up to then stays in the file behind the
// handle; keeping the old file whole is the task of WriteGlobalSaveFile's caller chain, not of
// this function.
HRESULT WriteGlobalSaveStream(HANDLE file, const SGlobalSaveBlock* block, const CBitSwitchDynamic* readFlags,
                              const CBitSwitchDynamic* readFlags2, const CScenarioVariable* variables,
                              IGlobalSaveData* data) {
    // data is left out of the test because null is allowed for it.
    if (!block || !readFlags || !readFlags2 || !variables)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = WriteSaveSignature(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const DWORD header[3] = {kFileTag, GLOBAL_SAVE_VERSION, GLOBAL_SAVE_VERSION};
    WORD crc = Crc16Init();
    hr = WriteSaveBytes(file, header, sizeof header, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    // The table's offsets count bytes, so the block is addressed as bytes.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(block);
    for (const SChunk& chunk : kChunks) {
        hr = WriteGlobalSaveChunk(file, chunk.tag, bytes + chunk.offset, chunk.size);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    hr = readFlags->Save(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = readFlags2->Save(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = variables->Write(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = WriteGlobalSaveOther(file, block);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // IGlobalSaveData wants a file object, while only a bare handle is at hand here. The object is
    // made from a duplicate, and the caller keeps its own handle.
    if (data) {
        CRWFile duplicate;
        hr = duplicate.DuplicateFrom(file);
        if (SUCCEEDED(hr)) hr = data->Write(&duplicate);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// The mirror of WriteGlobalSaveStream: a part added, dropped or moved in one has to change in the
// other, since each part is expected right where the one before it ended.
HRESULT ReadGlobalSaveStream(HANDLE file, SGlobalSaveBlock* block, CBitSwitchDynamic* readFlags,
                             CBitSwitchDynamic* readFlags2, CScenarioVariable* variables,
                             IGlobalSaveData* data) {
    if (!block || !readFlags || !readFlags2 || !variables)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = ReadSaveSignature(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    DWORD header[3];
    WORD crc = Crc16Init();
    // Nothing of the caller's is changed until this header has passed its checks, so a file of
    // another kind or version leaves the globals as they were.
    hr = ReadSaveBytes(file, header, sizeof header, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The second value is not checked: files may carry another one.
    if (header[0] != kFileTag || crc != 0 || header[1] != GLOBAL_SAVE_VERSION) {
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"GLBL header error : version=0x%x", header[1]);
    }

    BYTE* bytes = reinterpret_cast<BYTE*>(block);
    for (const SChunk& chunk : kChunks) {
        hr = ReadGlobalSaveChunk(file, chunk.tag, bytes + chunk.offset, chunk.size);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    hr = readFlags->Load(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = readFlags2->Load(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = variables->Read(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = ReadGlobalSaveOther(file, block);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Without a data object, anything behind "OTHR" is left unread and the load still succeeds.
    if (data) {
        CRWFile duplicate;
        hr = duplicate.DuplicateFrom(file);
        if (SUCCEEDED(hr)) hr = data->Read(&duplicate);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Only the path is checked here. A null block or store is refused by the stream function inside
// the callback, whose result WritePlayerDataFile receives.
HRESULT WriteGlobalSaveFile(const WCHAR* path, const SGlobalSaveBlock* block,
                            const CBitSwitchDynamic* readFlags, const CBitSwitchDynamic* readFlags2,
                            const CScenarioVariable* variables, IGlobalSaveData* data) {
    if (!path) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return WritePlayerDataFile(path, [&](HANDLE file) {
        return WriteGlobalSaveStream(file, block, readFlags, readFlags2, variables, data);
    });
}

// The handle is closed before the result is returned, whether reading worked or not. Stream
// failures are not logged again here, as the stream function has done so.
HRESULT ReadGlobalSaveFile(const WCHAR* path, SGlobalSaveBlock* block, CBitSwitchDynamic* readFlags,
                           CBitSwitchDynamic* readFlags2, CScenarioVariable* variables,
                           IGlobalSaveData* data) {
    if (!path) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = OpenFileHandle(&file, path, true, false, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = ReadGlobalSaveStream(file, block, readFlags, readFlags2, variables, data);
    CloseHandle(file);
    return hr;
}

// Saves all the process-wide globals together; there is no way to save only one of them. A path
// that is too long fails before any file is touched.
HRESULT SaveGlobalSave() {
    std::u16string path;
    HRESULT hr = InrPath(&path);
    if (SUCCEEDED(hr)) {
        hr = WriteGlobalSaveFile(path.c_str(), &g_GlobalSaveBlock, &g_ReadTextFlags, &g_ReadTextFlags2,
                                 &g_GlobalVariables, g_globalSaveData);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"SaveGlobalSave : hr=0x%08x", hr);
    return hr;
}

// A file that does not exist yet, as on a first run, also comes back as a failure, and the caller
// answers it with ResetGlobalSave.
HRESULT LoadGlobalSave() {
    std::u16string path;
    HRESULT hr = InrPath(&path);
    if (SUCCEEDED(hr)) {
        hr = ReadGlobalSaveFile(path.c_str(), &g_GlobalSaveBlock, &g_ReadTextFlags, &g_ReadTextFlags2,
                                &g_GlobalVariables, g_globalSaveData);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"LoadGlobalSave : hr=0x%08x", hr);
    return hr;
}

// Works in memory only, so the file keeps its old content until the next SaveGlobalSave.
void ResetGlobalSave() {
    g_GlobalSaveBlock = SGlobalSaveBlock{};
    // InrSetName writes just the two dashes and the zero. The units behind them are 0 because the
    // block was cleared first.
    InrSetName(g_GlobalSaveBlock.name1, u"--");
    InrSetName(g_GlobalSaveBlock.name2, u"--");
    // One bit for each speaker: (1 << 16) - 1 = 0xFFFF sets bits 0 to 15 and leaves the upper half
    // clear.
    g_GlobalSaveBlock.speakerKnown = (1u << GLOBAL_SAVE_SPEAKER_COUNT) - 1;
    g_GlobalVariables.Clear();
    if (g_globalSaveData) {
        const HRESULT hr = g_globalSaveData->Reset();
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
}

// The 384 bits fill the 12 words exactly (12 x 32), so the index limit is also the array's bound.
// Raising the count means enlarging the arrays, and with them the file's chunks.
bool IsCgOpened(DWORD n) {
    return InrTestBit(g_GlobalSaveBlock.cgOpened, GLOBAL_SAVE_CG_COUNT, n, SRC_LOC);
}

void SetCgOpened(DWORD n) {
    InrSetBit(g_GlobalSaveBlock.cgOpened, GLOBAL_SAVE_CG_COUNT, n, SRC_LOC);
}

bool IsCgViewed(DWORD n) {
    return InrTestBit(g_GlobalSaveBlock.cgViewed, GLOBAL_SAVE_CG_COUNT, n, SRC_LOC);
}

void SetCgViewed(DWORD n) {
    InrSetBit(g_GlobalSaveBlock.cgViewed, GLOBAL_SAVE_CG_COUNT, n, SRC_LOC);
}

// Recollections and songs have 64 bits in two words each, again with none to spare.
bool IsRecollectionOpened(DWORD n) {
    return InrTestBit(g_GlobalSaveBlock.recollectionOpened, GLOBAL_SAVE_RECOLLECTION_COUNT, n, SRC_LOC);
}

void SetRecollectionOpened(DWORD n) {
    InrSetBit(g_GlobalSaveBlock.recollectionOpened, GLOBAL_SAVE_RECOLLECTION_COUNT, n, SRC_LOC);
}

bool IsRecollectionViewed(DWORD n) {
    return InrTestBit(g_GlobalSaveBlock.recollectionViewed, GLOBAL_SAVE_RECOLLECTION_COUNT, n, SRC_LOC);
}

void SetRecollectionViewed(DWORD n) {
    InrSetBit(g_GlobalSaveBlock.recollectionViewed, GLOBAL_SAVE_RECOLLECTION_COUNT, n, SRC_LOC);
}

bool IsSongOpened(DWORD n) {
    return InrTestBit(g_GlobalSaveBlock.songOpened, GLOBAL_SAVE_SONG_COUNT, n, SRC_LOC);
}

void SetSongOpened(DWORD n) {
    InrSetBit(g_GlobalSaveBlock.songOpened, GLOBAL_SAVE_SONG_COUNT, n, SRC_LOC);
}

// A single DWORD is passed by address as a set of one word, of which the lower 16 bits are used.
bool IsSpeakerKnown(DWORD n) {
    return InrTestBit(&g_GlobalSaveBlock.speakerKnown, GLOBAL_SAVE_SPEAKER_COUNT, n, SRC_LOC);
}

void SetSpeakerKnown(DWORD n) {
    InrSetBit(&g_GlobalSaveBlock.speakerKnown, GLOBAL_SAVE_SPEAKER_COUNT, n, SRC_LOC);
}

// The limit 2 admits bits 0 and 1 only.
bool IsGlobalSaveFlag(DWORD n) {
    return InrTestBit(&g_GlobalSaveBlock.globalFlags, 2, n, SRC_LOC);
}

void SetGlobalSaveFlag(DWORD n) {
    InrSetBit(&g_GlobalSaveBlock.globalFlags, 2, n, SRC_LOC);
}

DWORD GetCompletionFlags() {
    return g_GlobalSaveBlock.completionFlags;
}

// Replaces the whole value, unlike the setters above. To add a flag and keep the others, OR it
// into GetCompletionFlags first.
void SetCompletionFlags(DWORD flags) {
    g_GlobalSaveBlock.completionFlags = flags;
}

bool IsCompletionFlag(DWORD) {
    return (g_GlobalSaveBlock.completionFlags & 4) != 0;
}

// Cut to three units by InrSetName. Null answers false without a log line and keeps the old name.
bool SetGlobalSaveName1(const WCHAR* name) {
    return InrSetName(g_GlobalSaveBlock.name1, name);
}

bool SetGlobalSaveName2(const WCHAR* name) {
    return InrSetName(g_GlobalSaveBlock.name2, name);
}

// values must have room for two entries; they are copies, so changing them does not change the
// block.
bool GetBootLogoState(LONG* values) {
    if (!values) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    values[0] = g_GlobalSaveBlock.bootLogoState[0];
    values[1] = g_GlobalSaveBlock.bootLogoState[1];
    return true;
}

bool SetBootLogoState(const LONG* values) {
    if (!values) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    g_GlobalSaveBlock.bootLogoState[0] = values[0];
    g_GlobalSaveBlock.bootLogoState[1] = values[1];
    return true;
}
