// The slot list of the save screen: 120 slot records (slots 1 to 100, then the ten places of the
// automatic and of the quick page), the background reads of the numbered slots' headers and
// thumbnails (one job a slot, the current page first), and the ten contents that show a page: a
// slot's picture and its caption, play time and save time. Main thread only, except a posted job,
// which writes only its own record (its texts made ready too, so that showing a finished read only
// places and uploads); the main thread leaves a record alone while its read is posted.
#pragma once

#include <string>
#include <vector>

#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/SaveControl/LocalSaveFile.h"
#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Lib/app/ThreadWorker.h"

// Answers whether a save may be loaded; a null header is an empty slot.
using SaveSelectableFunc = bool (*)(const SLocalSaveHeader* header);

constexpr DWORD SAVE_PAGE_SLOTS = 10;
constexpr DWORD SAVE_NUMBERED_SLOTS = 100;
constexpr DWORD SAVE_LIST_RECORDS = 120;
constexpr DWORD SAVE_PAGE_AUTO = 10;
constexpr DWORD SAVE_PAGE_QUICK = 11;
constexpr DWORD SAVE_LOAD_PAGE_COUNT = 12;
constexpr DWORD SAVE_PAGE_COUNT = 10;
constexpr DWORD SAVE_NO_JOB = 0xFFFFFFFFu;

struct SSaveSlotTexts {
    std::u16string caption;
    std::u16string playTime;
    std::u16string saveTime;
    COLORREF colour = 0xFFFFFF;
};

constexpr DWORD SAVE_SLOT_TEXT_COUNT = 3;  // caption, play time, save time

// One listed slot.
class CSaveDataInfo2 {
public:
    CSaveDataInfo2() = default;
    virtual ~CSaveDataInfo2() = default;
    CSaveDataInfo2(const CSaveDataInfo2&) = delete;
    CSaveDataInfo2& operator=(const CSaveDataInfo2&) = delete;

    // Header and flags cleared (selectable), a blank thumbnail, then the slot and function kept;
    // the thumbnail's creation failure is answered.
    HRESULT Reset(DWORD slot, SaveSelectableFunc selectability);
    // The function's answer for the header (null: an empty slot); true without a function.
    bool AskSelectable(const SLocalSaveHeader* header) const;

    DWORD m_Slot = 0;  // 0: an empty place of the automatic or quick page
    // The number its label shows: the slot on a numbered page; on the automatic and quick pages the
    // place of its file in the rotation (auto.01 is the rotation's first file), so that a label
    // always names the same file, the free files following the saves in file order.
    DWORD m_Label = 0;
    SLocalSaveHeader m_Header{};
    CSSurface m_Thumbnail;  // 100 x 75
    bool m_Exists = false;  // a file of that name that is not a folder
    bool m_Loaded = false;  // header and thumbnail read
    bool m_ReadOnly = false;
    bool m_Selectable = true;
    SaveSelectableFunc m_pSelectability = nullptr;
    bool m_NeedsReading = false;
    // The texts of a numbered page, made ready by the read job for the text quality it was posted
    // with, until a content takes them.
    SSaveSlotTexts m_ReadTexts;
    CTextFieldPreparedText m_ReadFields[SAVE_SLOT_TEXT_COUNT];
    BYTE m_ReadQuality = 0;
    bool m_HasReadTexts = false;
    // While set the read job owns the fields above: the main thread looks at them only when clear.
    bool m_ReadPosted = false;
};

// Reads one numbered slot's header and thumbnail on the worker thread. The path is made when the
// job is, on the main thread.
class CThreadJob_SaveDataInfoLoad : public IThreadJob {
public:
    // The record's texts are made ready at the text quality.
    CThreadJob_SaveDataInfoLoad(CSaveDataInfo2* record, BYTE quality);
    // TJR_SUCCESS, or TJR_CANCELLED when the worker asked it to stop before a step.
    DWORD Run(IThreadJobHandlerInterface* handler) override;

private:
    DWORD InrRead(IThreadJobHandlerInterface* handler);

    CSaveDataInfo2* m_pRecord;
    BYTE m_Quality;
    WCHAR m_Path[MAX_PATH] = {};
    bool m_PathMade = false;
};

// "no", "auto" or "quick" by the page.
const WCHAR* SaveSlotLabelWord(DWORD page);
// "%s.%02u": no.07, no.100, auto.01.
std::u16string FormatSaveSlotLabel(const WCHAR* word, DWORD number);
// The label of a place on a page: the slot number on pages 0 to 9, else the position 1 to 10.
std::u16string SaveSlotLabelOnPage(DWORD page, DWORD position);
// The label of a listed record: its label number, the place's label while it has none.
std::u16string SaveSlotLabel(const CSaveDataInfo2& record, DWORD page, DWORD position);

// What a record shows on a page at a position.
SSaveSlotTexts MakeSaveSlotTexts(const CSaveDataInfo2& record, DWORD page, DWORD position);
// The style of one of the three texts (SAVE_SLOT_TEXT_COUNT) at the text quality, and its field's
// layout flags.
STextFieldStyle SaveSlotTextStyle(DWORD index, const std::u16string& text, COLORREF colour, BYTE quality);
DWORD SaveSlotTextLayout(DWORD index);

// What one slot button of the page shows: the picture and three text fields on one glyph buffer.
class CSaveDataContent {
public:
    CSaveDataContent() = default;
    virtual ~CSaveDataContent() { Release(); }
    CSaveDataContent(const CSaveDataContent&) = delete;
    CSaveDataContent& operator=(const CSaveDataContent&) = delete;

    HRESULT Create();
    void Release();
    void ClearTexts();
    // The record's picture uploaded and its texts laid out; on a numbered page the texts its read
    // made ready are taken when they are of the quality.
    HRESULT Show(CSaveDataInfo2& record, DWORD page, DWORD position, BYTE quality);

    CSTexture m_System;
    CVTexture* m_pVideo = nullptr;
    CTextFieldCharTextureBuffer m_Glyphs;
    CTextField m_Fields[SAVE_SLOT_TEXT_COUNT];  // caption, play time, save time
    SSaveSlotTexts m_Texts;
    bool m_Shown = false;
};

class CSaveSlotList {
public:
    CSaveSlotList() = default;
    ~CSaveSlotList() { Release(); }
    CSaveSlotList(const CSaveSlotList&) = delete;
    CSaveSlotList& operator=(const CSaveSlotList&) = delete;

    // The records reset, the contents made, the automatic and quick places filled from the
    // rotations (newest first); the numbered records wait to be read.
    HRESULT Prepare(SaveSelectableFunc selectability);
    // Every read cancelled, then everything freed.
    void Release();
    // Once a frame: finished reads of the page are shown at once, others wait for their page. An
    // error of a job is answered.
    HRESULT Poll();
    // The page's texts and pictures; then the reads the page and the numbered slots still need.
    HRESULT ShowPage(DWORD page);
    // With the worker paused, every posted read removed; the worker's earlier pause state stays.
    void CancelAllReads();
    // The record shown at a position of a page.
    CSaveDataInfo2& Record(DWORD page, DWORD position);
    CSaveDataInfo2& RecordOnPage(DWORD position) { return Record(m_Page, position); }
    DWORD GetPage() const { return m_Page; }
    DWORD PostedReads() const;

    CSaveDataInfo2 m_Records[SAVE_LIST_RECORDS];
    DWORD m_PageJobs[SAVE_PAGE_SLOTS];
    DWORD m_AllJobs[SAVE_NUMBERED_SLOTS];
    CSaveDataContent m_Contents[SAVE_PAGE_SLOTS];
    BYTE m_Quality = 6;

private:
    HRESULT InrPost(DWORD* id, CSaveDataInfo2& record);
    HRESULT InrShow(DWORD position);
    // One posted read's poll: a finished record is shown when it is of the page table.
    HRESULT InrPollEntry(DWORD* ids, DWORD n, bool page);
    HRESULT InrPollTable(DWORD* ids, DWORD count, bool page);
    // The read of a job id the worker lists as finished, when it is one of ours.
    HRESULT InrPollEnded(DWORD id);
    void InrCancelTable(DWORD* ids, DWORD count, bool page);

    DWORD m_Page = 0;
    bool m_Prepared = false;
    // The worker's end count read before the last whole poll: while it stays, no read has ended.
    DWORD m_PolledEnds = 0;
    bool m_PollCurrent = false;
    std::vector<DWORD> m_Ended;  // kept for its room
};
