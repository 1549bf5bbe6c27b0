/*
 * Lists the save slots for the save screen, reads the numbered ones in the background and fills
 * the ten contents that show a page. Prepare must come first: it resets the records and takes the
 * rotation saves from the deques in memory. ShowPage then shows the records that are ready and
 * posts a job for each numbered one that still needs reading. A job fills its record on the
 * worker, Poll collects it, and Show turns the record into textures and text fields.
 * m_NeedsReading, m_ReadPosted and the two job tables carry this state between the calls.
 */
#include "Common/SaveScreen/SaveDataInfo.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/GameRes/GameLabels.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveRecord/PlayTime.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"
#include "Platform/win/Format.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinTime.h"

namespace {

constexpr UINT kPictureSide = 128;
constexpr UINT kGlyphSide = 256;
constexpr DWORD kReadBoostMs = 1000;
// The HRESULT form of the Win32 error ERROR_CANCELLED (0x4C7). InrPollEntry tells a cancelled read
// from a failed one by it.
constexpr HRESULT E_JOB_CANCELLED = MakeHr(0x800704C7);
constexpr WORD kTextSize = 12;
constexpr DWORD kTextFlags = 0x20000;
constexpr INT kFieldWidth = 220;
constexpr INT kFieldHeight = 72;
constexpr DWORD kCaptionLayout = 0x300;
constexpr DWORD kTimeLayout = 0x200;
constexpr COLORREF kRotationColour = 0xB4FFB4;

// Class 0 gives white, 1 and every other value the two tints; as a COLORREF is 0x00BBGGRR, these
// are yellow and orange.
COLORREF InrClassColour(WORD colourClass) {
    return colourClass == 0 ? 0xFFFFFF : colourClass == 1 ? 0x00FFFF : 0x0080FF;
}

}  // namespace

// Clears m_ReadPosted without asking the worker, so no job may still be writing the record;
// Prepare cancels the reads of an earlier use first. When the thumbnail cannot be made, slot,
// label and function keep their former values.
HRESULT CSaveDataInfo2::Reset(DWORD slot, SaveSelectableFunc selectability) {
    m_Header = {};
    m_ReadTexts = {};
    for (CTextFieldPreparedText& text : m_ReadFields)
        text.Clear();
    m_HasReadTexts = false;
    m_Exists = m_Loaded = m_ReadOnly = m_NeedsReading = m_ReadPosted = false;
    m_Selectable = true;
    const HRESULT hr = CreateThumbnailSurface(&m_Thumbnail);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : slot %u : no thumbnail", slot);
    m_Slot = slot;
    // A rotation's places take their labels from the list that places them.
    m_Label = slot <= SAVE_NUMBERED_SLOTS ? slot : 0;
    m_pSelectability = selectability;
    return S_OK;
}

bool CSaveDataInfo2::AskSelectable(const SLocalSaveHeader* header) const {
    return m_pSelectability ? m_pSelectability(header) : true;
}

// A null record leaves m_PathMade false. The slot number is turned into a path here, so a later
// change of the record's slot does not move a job already made.
CThreadJob_SaveDataInfoLoad::CThreadJob_SaveDataInfoLoad(CSaveDataInfo2* record, BYTE quality)
    : m_pRecord(record), m_Quality(quality) {
    if (record) m_PathMade = MakeLocalSavePath(m_Path, record->m_Slot);
}

// Reads the file through InrRead, then lays the texts out and rasterises them on the worker. A
// file that is missing or cannot be read also counts as success, so its "はじめから" caption is
// prepared too.
DWORD CThreadJob_SaveDataInfoLoad::Run(IThreadJobHandlerInterface* handler) {
    CSaveDataInfo2& record = *m_pRecord;
    record.m_HasReadTexts = false;
    const DWORD result = InrRead(handler);
    // The texts as a numbered page shows them; without them the screen lays them out itself.
    if (result != TJR_SUCCESS || handler->IsCancelRequested() || record.m_Slot == 0) return result;
    // The inverse of the list's numbering: slot 57 gives page 56 / 10 = 5 and position 56 % 10 =
    // 6.
    const DWORD page = (record.m_Slot - 1) / SAVE_PAGE_SLOTS, position = (record.m_Slot - 1) % SAVE_PAGE_SLOTS;
    record.m_ReadTexts = MakeSaveSlotTexts(record, page, position);
    const std::u16string* texts[SAVE_SLOT_TEXT_COUNT] = {&record.m_ReadTexts.caption, &record.m_ReadTexts.playTime,
                                                         &record.m_ReadTexts.saveTime};
    for (DWORD n = 0; n < SAVE_SLOT_TEXT_COUNT; ++n) {
        CTextFieldPreparedText& text = record.m_ReadFields[n];
        text.Clear();
        // An empty slot has no play time and no save time. Their prepared texts stay cleared, and
        // Show skips the same empty strings.
        if (texts[n]->empty()) continue;
        const STextFieldStyle style = SaveSlotTextStyle(n, *texts[n], record.m_ReadTexts.colour, m_Quality);
        // Failing here costs only the preparation: m_HasReadTexts is still false, so Show lays the
        // texts out on the main thread.
        if (FAILED(text.Rasterise(&style, SaveSlotTextLayout(n)))) {
            Log(SRC_LOC, LOG_WARNING, u"save screen : slot %u text %u not made ready", record.m_Slot, n);
            return TJR_SUCCESS;
        }
    }
    record.m_ReadQuality = m_Quality;
    // Set last, after all three texts are ready, so a record stopped half way is not taken for a
    // prepared one.
    record.m_HasReadTexts = true;
    return TJR_SUCCESS;
}

// The flags are cleared first and raised step by step, so each early return leaves a true partial
// state. A file that cannot be opened or parsed ends as m_Exists without m_Loaded and still
// answers success; otherwise one damaged save would make Poll fail for the whole screen.
DWORD CThreadJob_SaveDataInfoLoad::InrRead(IThreadJobHandlerInterface* handler) {
    CSaveDataInfo2& record = *m_pRecord;
    record.m_Exists = record.m_Loaded = record.m_ReadOnly = false;
    // The answer for an empty slot stands until a header has been read.
    record.m_Selectable = record.AskSelectable(nullptr);
    if (handler->IsCancelRequested()) return TJR_CANCELLED;
    // A missing file's attributes have the directory bit too.
    const DWORD attributes = m_PathMade ? GetFileAttributesW(m_Path) : INVALID_FILE_ATTRIBUTES;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TJR_SUCCESS;
    record.m_Exists = true;
    record.m_ReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (handler->IsCancelRequested()) return TJR_CANCELLED;
    CRWFile file;
    HRESULT hr = file.Open(m_Path, true, false, false);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"save screen : slot %u not opened : hr=0x%08x", record.m_Slot, hr);
        return TJR_SUCCESS;
    }
    if (handler->IsCancelRequested()) return TJR_CANCELLED;
    hr = ReadLocalSaveHeader(file.GetHandle(), &record.m_Header, true, &record.m_Thumbnail, nullptr);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"save screen : slot %u header not read : hr=0x%08x", record.m_Slot, hr);
        return TJR_SUCCESS;
    }
    // Set only after header and thumbnail are both in; the texts and the comment offered for a new
    // save rely on it.
    record.m_Loaded = true;
    record.m_Selectable = record.AskSelectable(&record.m_Header);
    return TJR_SUCCESS;
}

const WCHAR* SaveSlotLabelWord(DWORD page) {
    return page == SAVE_PAGE_AUTO ? u"auto" : page == SAVE_PAGE_QUICK ? u"quick" : u"no";
}

std::u16string FormatSaveSlotLabel(const WCHAR* word, DWORD number) {
    return Platform::Format(u"%s.%02u", word, number);
}

std::u16string SaveSlotLabelOnPage(DWORD page, DWORD position) {
    // Page 3, position 4 gives 3 * 10 + 4 + 1 = 35, so no.35; on the automatic page the same
    // position gives auto.05.
    const DWORD number = page < SAVE_PAGE_AUTO ? page * SAVE_PAGE_SLOTS + position + 1 : position + 1;
    return FormatSaveSlotLabel(SaveSlotLabelWord(page), number);
}

std::u16string SaveSlotLabel(const CSaveDataInfo2& record, DWORD page, DWORD position) {
    if (record.m_Label == 0) return SaveSlotLabelOnPage(page, position);
    return FormatSaveSlotLabel(SaveSlotLabelWord(page), record.m_Label);
}

// Called by the read job on the worker and by Show on the main thread, so it works from the record
// alone and changes nothing in it.
SSaveSlotTexts MakeSaveSlotTexts(const CSaveDataInfo2& record, DWORD page, DWORD position) {
    SSaveSlotTexts texts;
    const WCHAR* word = SaveSlotLabelWord(page);
    // A rotation place without a label number falls back to its position, as SaveSlotLabelOnPage
    // does.
    const DWORD number = record.m_Label != 0 ? record.m_Label : page < SAVE_PAGE_AUTO ? record.m_Slot : position + 1;
    const SLocalSaveHeader& header = record.m_Header;
    texts.colour = page >= SAVE_PAGE_AUTO ? kRotationColour : InrClassColour(header.colourClass);
    // A file that exists but could not be read looks like an empty slot here. Play time and save
    // time stay empty strings, which the callers skip.
    if (!record.m_Exists || !record.m_Loaded) {
        texts.caption = Platform::Format(u"%s.%02u - はじめから", word, number);
        return texts;
    }
    // Fields read from a file end inside their buffers; a terminator is forced all the same.
    WCHAR title[SLOT_TITLE_UNITS], comment[SLOT_COMMENT_UNITS];
    // The terminators go into local copies because the record is const.
    std::copy(std::begin(header.title), std::end(header.title), title);
    std::copy(std::begin(header.comment), std::end(header.comment), comment);
    title[SLOT_TITLE_UNITS - 1] = comment[SLOT_COMMENT_UNITS - 1] = 0;
    if (header.flagWord != 0)
        texts.caption = Platform::Format(u"%s.%02u [%s]\n%s\n%s", word, number, GetSaveKindLetter(header.sceneKind),
                                         title, comment);
    else
        texts.caption = Platform::Format(u"%s.%02u\n%s\n%s", word, number, title, comment);
    DWORD hours = 0, minutes = 0, seconds = 0;
    SplitTimeMs(header.playTime, &hours, &minutes, &seconds, nullptr);
    texts.playTime = Platform::Format(u"%4u時間 %2u分 %2u秒", hours, minutes, seconds);
    // The 64-bit stamp is cut into the two halves of a FILETIME: the cast keeps the low 32 bits,
    // the shift brings down the high ones. The conversion below applies no time zone.
    const FILETIME stamp{static_cast<DWORD>(header.saveTime), static_cast<DWORD>(header.saveTime >> 32)};
    SYSTEMTIME t{};
    // A stamp that does not convert leaves the save time empty, and the line is simply not shown.
    if (FileTimeToSystemTime(&stamp, &t))
        texts.saveTime = Platform::Format(u"%4u年 %2u月 %2u日  %2u時 %2u分 %2u秒", t.wYear, t.wMonth, t.wDay, t.wHour,
                                          t.wMinute, t.wSecond);
    return texts;
}

// Each step runs only when the ones before it succeeded. After a failure the parts already made
// stay until Release, which the list's Release or the destructor calls.
HRESULT CSaveDataContent::Create() {
    Release();
    HRESULT hr = m_System.CreateSystemMemory(&g_Graphics, kPictureSide, -1);
    if (SUCCEEDED(hr)) hr = g_Graphics.CreateTexture(&m_pVideo, kPictureSide, 1, -1, false, nullptr);
    // The video texture uploads from m_System: Show writes the picture there and then calls
    // Upload.
    if (SUCCEEDED(hr)) hr = m_pVideo->SetSource(&m_System);
    if (SUCCEEDED(hr)) hr = m_Glyphs.Create(&g_Graphics, 1, &kGlyphSide);
    for (CTextField& field : m_Fields) {
        if (SUCCEEDED(hr)) hr = field.Init(&g_Graphics, nullptr, nullptr, 0);
        if (SUCCEEDED(hr)) hr = m_Glyphs.Register(&field);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : slot content not made : hr=0x%08x", hr);
    return S_OK;
}

// Fields leave the glyph buffer before they and its textures are released, and the video texture
// goes before m_System, its source. m_pVideo is nulled so that a second call, such as the
// destructor's, skips it.
void CSaveDataContent::Release() {
    for (CTextField& field : m_Fields) {
        m_Glyphs.Unregister(&field);
        field.Release();
    }
    m_Glyphs.ReleaseTextures();
    if (m_pVideo) g_Graphics.ReleaseTexture(m_pVideo);
    m_pVideo = nullptr;
    m_System.Release();
    m_Shown = false;
}

// The picture stays in its texture; m_Shown is what marks the content as blank until Show has
// succeeded again.
void CSaveDataContent::ClearTexts() {
    for (CTextField& field : m_Fields)
        field.Clear();
    m_Texts = {};
    m_Shown = false;
}

// The style keeps a pointer into the text, so the string must outlive its use; both callers pass
// strings held in members. Run and Show both take the style and the layout from here, so a
// prepared text looks the same as one laid out directly.
STextFieldStyle SaveSlotTextStyle(DWORD index, const std::u16string& text, COLORREF colour, BYTE quality) {
    STextFieldStyle style{};
    InitDefaultTextStyle(&style, 0);
    // The play time shares the caption's first line: it ends at the field's right edge, clear of
    // the slot label at its start.
    if (index == 1) style.placement = TEXT_PLACE_ALIGN | 2;
    style.text = text.c_str();
    style.size = kTextSize;
    style.charStyle.colour = colour;
    style.charStyle.flags = kTextFlags;
    style.charStyle.quality = quality;
    return style;
}

DWORD SaveSlotTextLayout(DWORD index) {
    return index == 0 ? kCaptionLayout : kTimeLayout;
}

// Needs a content that Create has made and a record with no read posted. It uses up the record's
// prepared texts, so showing the same record again lays them out afresh. m_Shown is set only when
// picture, fields and glyphs have all succeeded.
HRESULT CSaveDataContent::Show(CSaveDataInfo2& record, DWORD page, DWORD position, BYTE quality) {
    if (!m_pVideo) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save screen : slot content not made");
    // Only the picture's corner is copied, so only it goes up; the rest of the texture is never drawn.
    const RECT whole{0, 0, static_cast<LONG>(SAVE_THUMBNAIL_WIDTH), static_cast<LONG>(SAVE_THUMBNAIL_HEIGHT)};
    HRESULT hr = CopySurfaceToTexture(m_System.GetTexture(), 0, 0, record.m_Thumbnail.GetSurface(), &whole);
    if (SUCCEEDED(hr)) hr = m_pVideo->Upload(false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : slot %u picture : hr=0x%08x", record.m_Slot, hr);
    // Rotation pages are not prepared by a job, and texts rasterised at another quality do not
    // match; both cases go through SetText.
    const bool ready = page < SAVE_PAGE_AUTO && record.m_HasReadTexts && record.m_ReadQuality == quality;
    // Cleared before the strings are moved out, since m_ReadTexts no longer holds them afterwards.
    record.m_HasReadTexts = false;
    m_Texts = ready ? std::move(record.m_ReadTexts) : MakeSaveSlotTexts(record, page, position);
    const std::u16string* texts[SAVE_SLOT_TEXT_COUNT] = {&m_Texts.caption, &m_Texts.playTime, &m_Texts.saveTime};
    for (DWORD n = 0; n < SAVE_SLOT_TEXT_COUNT; ++n) {
        CTextField& field = m_Fields[n];
        // Cleared even when the new text is empty, or the former slot's play time would remain on
        // an empty slot.
        field.Clear();
        const STextFieldStyle style = SaveSlotTextStyle(n, *texts[n], m_Texts.colour, quality);
        hr = field.SetSize(kFieldWidth, kFieldHeight);
        if (SUCCEEDED(hr)) hr = field.SetLayoutFlags(SaveSlotTextLayout(n));
        if (SUCCEEDED(hr) && !texts[n]->empty())
            hr = ready ? field.SetPreparedText(&record.m_ReadFields[n]) : field.SetText(&style);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : slot %u text %u : hr=0x%08x", record.m_Slot, n, hr);
    }
    // The prepared rasters are freed whether or not they were used, as the flag above no longer
    // offers them.
    for (CTextFieldPreparedText& text : record.m_ReadFields)
        text.Clear();
    // Runs once, after all three fields are set, because they share one glyph buffer.
    hr = RefreshCharTextureBuffer(&m_Glyphs);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : slot %u glyphs : hr=0x%08x", record.m_Slot, hr);
    m_Shown = true;
    return S_OK;
}

// The job tables have no initial values, so Release walks them only while m_Prepared is set, and
// they are filled with SAVE_NO_JOB before anything reads them. A failure on the way leaves
// m_Prepared false; Release still frees the contents and thumbnails.
HRESULT CSaveSlotList::Prepare(SaveSelectableFunc selectability) {
    Release();
    std::fill(std::begin(m_PageJobs), std::end(m_PageJobs), SAVE_NO_JOB);
    std::fill(std::begin(m_AllJobs), std::end(m_AllJobs), SAVE_NO_JOB);
    for (DWORD n = 0; n < SAVE_LIST_RECORDS; ++n) {
        CSaveDataInfo2& record = m_Records[n];
        // Records 0 to 99 become slots 1 to 100; records 100 to 119 are rotation places and start
        // with slot 0.
        HRESULT hr = record.Reset(n < SAVE_NUMBERED_SLOTS ? n + 1 : 0, selectability);
        if (FAILED(hr)) return hr;
        record.m_Selectable = record.AskSelectable(nullptr);
        record.m_NeedsReading = n < SAVE_NUMBERED_SLOTS;
    }
    for (CSaveDataContent& content : m_Contents) {
        const HRESULT hr = content.Create();
        if (FAILED(hr)) return hr;
    }
    CLocalSaveDeque* groups[2] = {&g_AutoSaveDeque, &g_QuickSaveDeque};
    for (DWORD g = 0; g < 2; ++g) {
        // Valid saves fill the places, while all files of the rotation, damaged or free ones
        // included, count for the labels. Both are cut to one page.
        const DWORD valid = std::min(groups[g]->GetValidCount(), SAVE_PAGE_SLOTS);
        const DWORD first = groups[g]->GetFirst();
        const DWORD files = std::min(groups[g]->GetCount(), SAVE_PAGE_SLOTS);
        bool labelled[SAVE_PAGE_SLOTS] = {};
        for (DWORD k = 0; k < valid; ++k) {
            CLocalSaveInfo* entry = groups[g]->GetAt(k);
            if (!entry) continue;
            // The quick group (g = 1) at k = 3 lands in record 100 + 10 + 3 = 113.
            CSaveDataInfo2& record = m_Records[SAVE_NUMBERED_SLOTS + g * SAVE_PAGE_SLOTS + k];
            record.m_Exists = record.m_Loaded = true;
            record.m_Slot = entry->GetSlot();
            // The first test keeps the unsigned subtraction from wrapping. Were the first file
            // slot 101, slot 104 would get label 4. A slot outside the range keeps label 0 and
            // shows its position instead.
            if (record.m_Slot >= first && record.m_Slot - first < files) {
                record.m_Label = record.m_Slot - first + 1;
                labelled[record.m_Label - 1] = true;
            }
            record.m_Header = entry->GetHeader();
            record.m_Selectable = record.AskSelectable(&record.m_Header);
            // A picture that cannot be copied is only logged; the blank thumbnail from Reset
            // stays.
            const HRESULT hr = CopyThumbnailPixels(&record.m_Thumbnail, entry->GetThumbnail());
            if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"save screen : slot %u picture not copied", record.m_Slot);
        }
        // The empty places take the labels of the free files, in file order.
        DWORD label = 0;
        // With 5 files and labels 2 and 4 taken by saves, the places k = 2, 3 and 4 get labels 1,
        // 3 and 5, and the loop ends there.
        for (DWORD k = valid; k < SAVE_PAGE_SLOTS; ++k) {
            while (label < files && labelled[label])
                ++label;
            if (label >= files) break;
            m_Records[SAVE_NUMBERED_SLOTS + g * SAVE_PAGE_SLOTS + k].m_Label = ++label;
        }
    }
    m_Prepared = true;
    return S_OK;
}

// The reads are cancelled first because a running job writes into the thumbnails released below.
void CSaveSlotList::Release() {
    if (m_Prepared) CancelAllReads();
    m_Prepared = false;
    for (CSaveDataContent& content : m_Contents)
        content.Release();
    for (CSaveDataInfo2& record : m_Records)
        record.m_Thumbnail.Release();
}

// Out-of-range input is folded back: the position wraps and an unknown page becomes page 0, so the
// highest index is 11 * 10 + 9 = 119.
CSaveDataInfo2& CSaveSlotList::Record(DWORD page, DWORD position) {
    position %= SAVE_PAGE_SLOTS;
    if (page >= SAVE_LOAD_PAGE_COUNT) page = 0;
    return m_Records[page * SAVE_PAGE_SLOTS + position];
}

DWORD CSaveSlotList::PostedReads() const {
    DWORD count = 0;
    for (const DWORD id : m_PageJobs)
        count += id != SAVE_NO_JOB;
    for (const DWORD id : m_AllJobs)
        count += id != SAVE_NO_JOB;
    return count;
}

// The worker owns the job once it is posted; when posting fails the job is deleted here and the id
// is emptied, so that no poll asks for it.
HRESULT CSaveSlotList::InrPost(DWORD* id, CSaveDataInfo2& record) {
    auto* job = new (std::nothrow) CThreadJob_SaveDataInfoLoad(&record, m_Quality);
    if (!job) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"save screen : no read job for slot %u", record.m_Slot);
    const HRESULT hr = PostThreadJob(id, job, kReadBoostMs);
    if (FAILED(hr)) {
        delete job;
        *id = SAVE_NO_JOB;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : read of slot %u not posted : hr=0x%08x", record.m_Slot, hr);
    }
    record.m_ReadPosted = true;
    return S_OK;
}

HRESULT CSaveSlotList::InrShow(DWORD position) {
    return m_Contents[position].Show(RecordOnPage(position), m_Page, position, m_Quality);
}

// S_FALSE means the read has not ended, and its entry stays. Otherwise the entry is emptied before
// the result is judged, so an error is answered once and not again every frame.
HRESULT CSaveSlotList::InrPollEntry(DWORD* ids, DWORD n, bool page) {
    const HRESULT hr = QueryThreadJob(ids[n]);
    if (hr == S_FALSE) return S_OK;
    // A page entry names its record through m_Page, which is why reads are cancelled before the
    // page changes.
    CSaveDataInfo2& record = page ? RecordOnPage(n) : m_Records[n];
    ids[n] = SAVE_NO_JOB;
    record.m_ReadPosted = false;
    if (hr == E_JOB_CANCELLED) return S_OK;  // posted again when its page is shown
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : read of slot %u failed : hr=0x%08x", record.m_Slot, hr);
    record.m_NeedsReading = false;
    return page ? InrShow(n) : S_OK;
}

HRESULT CSaveSlotList::InrPollTable(DWORD* ids, DWORD count, bool page) {
    for (DWORD n = 0; n < count; ++n) {
        if (ids[n] == SAVE_NO_JOB) continue;
        const HRESULT hr = InrPollEntry(ids, n, page);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Searches both tables for the id and hands the entry to InrPollEntry, which empties it.
HRESULT CSaveSlotList::InrPollEnded(DWORD id) {
    for (DWORD n = 0; n < SAVE_PAGE_SLOTS; ++n)
        if (m_PageJobs[n] == id) return InrPollEntry(m_PageJobs, n, true);
    for (DWORD n = 0; n < SAVE_NUMBERED_SLOTS; ++n)
        if (m_AllJobs[n] == id) return InrPollEntry(m_AllJobs, n, false);
    return S_OK;  // another owner's job, or one of ours collected already
}

HRESULT CSaveSlotList::Poll() {
    // While nothing has ended on the worker every read still runs: the tables need no walk. Once
    // something has, only the jobs that finished are asked, unless the worker no longer knows them all.
    const DWORD ends = g_ThreadWorker.GetEndCount();
    // The end count is read before the tables are looked at. A read that ends during the walk
    // raises the count past m_PolledEnds and is found by the next call.
    if (m_PollCurrent && ends == m_PolledEnds) return S_OK;
    DWORD reached = ends;
    HRESULT hr = S_OK;
    if (m_PollCurrent && g_ThreadWorker.GetEndedSince(m_PolledEnds, &m_Ended, &reached)) {
        for (size_t k = 0; k < m_Ended.size() && SUCCEEDED(hr); ++k)
            hr = InrPollEnded(m_Ended[k]);
    } else {
        reached = ends;
        hr = InrPollTable(m_PageJobs, SAVE_PAGE_SLOTS, true);
        if (SUCCEEDED(hr)) hr = InrPollTable(m_AllJobs, SAVE_NUMBERED_SLOTS, false);
    }
    m_PolledEnds = reached;
    // After an error some ended reads may not have been asked; the next call then walks both
    // tables in full.
    m_PollCurrent = SUCCEEDED(hr);
    return hr;
}

// Hands each record back to the main thread. m_NeedsReading stays set, so the next ShowPage posts
// the read again.
void CSaveSlotList::InrCancelTable(DWORD* ids, DWORD count, bool page) {
    for (DWORD n = 0; n < count; ++n) {
        if (ids[n] == SAVE_NO_JOB) continue;
        RemoveThreadJob(ids[n]);
        ids[n] = SAVE_NO_JOB;
        (page ? RecordOnPage(n) : m_Records[n]).m_ReadPosted = false;
    }
}

void CSaveSlotList::CancelAllReads() {
    const bool paused = g_ThreadWorker.IsPaused();
    g_ThreadWorker.Pause();
    InrCancelTable(m_PageJobs, SAVE_PAGE_SLOTS, true);
    InrCancelTable(m_AllJobs, SAVE_NUMBERED_SLOTS, false);
    if (!paused) g_ThreadWorker.Resume();
}

// Shows what is ready, then posts the page's reads, then those of the other numbered slots. Before
// a change of page the caller must cancel the posted reads.
HRESULT CSaveSlotList::ShowPage(DWORD page) {
    if (page >= SAVE_LOAD_PAGE_COUNT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save screen : page %u", page);
    m_Page = page;
    for (CSaveDataContent& content : m_Contents)
        content.ClearTexts();
    HRESULT hr = S_OK;
    for (DWORD k = 0; k < SAVE_PAGE_SLOTS && SUCCEEDED(hr); ++k) {
        CSaveDataInfo2& record = RecordOnPage(k);
        // Rotation records live in memory and have no read job. The flag can still be set here
        // after a damaged save was refused on loading; clearing it lets the slot be shown as not
        // loaded.
        if (page >= SAVE_PAGE_AUTO) record.m_NeedsReading = false;
        if (!record.m_NeedsReading && !record.m_ReadPosted) hr = InrShow(k);
    }
    for (DWORD k = 0; k < SAVE_PAGE_SLOTS && SUCCEEDED(hr) && page < SAVE_PAGE_AUTO; ++k) {
        CSaveDataInfo2& record = RecordOnPage(k);
        if (record.m_NeedsReading && !record.m_ReadPosted && m_PageJobs[k] == SAVE_NO_JOB)
            hr = InrPost(&m_PageJobs[k], record);
    }
    // Reads posted just above are skipped through m_ReadPosted, so a slot is not read twice. This
    // pass also runs on the rotation pages.
    for (DWORD n = 0; n < SAVE_NUMBERED_SLOTS && SUCCEEDED(hr); ++n) {
        CSaveDataInfo2& record = m_Records[n];
        if (record.m_NeedsReading && !record.m_ReadPosted) hr = InrPost(&m_AllJobs[n], record);
    }
    return hr;
}
