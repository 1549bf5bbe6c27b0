/*
 * Keeps the scene state of a save in two members: m_Block, a plain block cleared and copied as a
 * whole, and m_CallStack, a deque whose back is the newest frame. Write and Read pass the block
 * through one field list, InrBlockFields, with a CSaveSync set to write or to read, so both
 * directions share one order and one set of widths; InrFrameFields does the same for a call frame.
 * The two records follow each other on one handle, and the call stack's is reached once the
 * block's has succeeded. Changing the order or width of a field changes the stored format.
 */
#include "Common/SaveControl/LocalSceneParam.h"

#include <cstring>
#include <new>

#include "Common/SaveRecord/SaveSyncName.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kRecordTag = MakeSaveTag("LSNP");
constexpr DWORD kRecordVersion = 1;
constexpr DWORD kListTag = MakeSaveTag("CLST");
// The record holds 18 units of the current title although 36 characters are kept in memory, while
// the entries of the title stack are stored at their full 37 units.
constexpr DWORD kTitleStoredUnits = 18;
constexpr DWORD kNameStoredUnits = 64;

// The destination must hold SCENE_NAME_MAX + 1 units. A name of 130 characters stops the loop at n
// = 128, gets its terminator there and then fails because name[128] isn't zero, so the cut name
// stays stored along with the error.
HRESULT InrCopyName(WCHAR* destination, const WCHAR* name) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    DWORD n = 0;
    for (; n < SCENE_NAME_MAX && name[n]; ++n)
        destination[n] = name[n];
    destination[n] = 0;
    if (name[n]) return LogHr(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// The record's fields after the version, in file order.
void InrBlockFields(CSaveSync& s, SSceneParamBlock& b) {
    SyncStoredName(s, b.title, SCENE_TITLE_MAX + 1, kTitleStoredUnits, u"title");
    SyncStoredName(s, b.scenarioName, SCENE_NAME_MAX + 1, kNameStoredUnits, u"scenario name");
    s.Value(b.scriptOffset, u"script offset").Value(b.scriptTaskValue, u"script task value");
    s.Value(b.scenarioDigest, u"scenario digest");
    SyncStoredName(s, b.recoveryName, SCENE_NAME_MAX + 1, kNameStoredUnits, u"recovery name");
    s.Value(b.values, u"values").Value(b.bustupMode, u"bust-up mode");
    for (DWORD i = 0; i < SCENE_TITLE_STACK_DEPTH; ++i) {
        s.SetEntry(i);
        SyncStoredName(s, b.titleStack[i], SCENE_TITLE_MAX + 1, SCENE_TITLE_MAX + 1, u"title stack");
    }
    // Takes the last index, 9, off again before a field that belongs to no entry.
    s.SetEntry(CSaveSync::NO_ENTRY);
    s.Value(b.titleStackDepth, u"title stack depth");
}

void InrFrameFields(CSaveSync& s, SScriptCallFrame& f) {
    SyncStoredName(s, f.scenario, SCENE_NAME_MAX + 1, kNameStoredUnits, u"file name");
    SyncStoredName(s, f.label, SCENE_NAME_MAX + 1, kNameStoredUnits, u"return label");
    s.Value(f.sourceLine, u"task value");
    // The stored flag is one byte while popsArguments is a DWORD: on writing, a non-zero value
    // becomes 1; on reading, Value fills flag and the assignment at the end carries it back.
    BYTE flag = f.popsArguments ? 1 : 0;
    s.Value(flag, u"parameter-stack flag");
    f.popsArguments = flag;
}

// Answers S_OK for a usable handle, in spite of the name.
HRESULT InrBadHandle(HANDLE file) {
    return IsValidFileHandle(file) ? S_OK : LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no file");
}

}  // namespace

CLocalSceneParam::CLocalSceneParam() {
    Reset();
}

void CLocalSceneParam::Reset() {
    std::memset(&m_Block, 0, sizeof m_Block);
    InrCopyName(m_Block.scenarioName, u"main");
    // The zero left by the clearing would be a scale outside the 10..1000 that SetFontScale
    // accepts.
    m_Block.values[SCENE_VALUE_FONT_SCALE] = 100;
    m_Block.values[SCENE_VALUE_FONT_COLOR] = 0xFFFFFF;
    m_CallStack.clear();
}

HRESULT CLocalSceneParam::SetScenarioName(const WCHAR* name) {
    return InrCopyName(m_Block.scenarioName, name);
}

HRESULT CLocalSceneParam::SetRecoveryName(const WCHAR* name) {
    return InrCopyName(m_Block.recoveryName, name);
}

void CLocalSceneParam::SetSceneTitle(const WCHAR* text, DWORD count) {
    DWORD n = 0;
    if (text) {
        for (; n < count && n < SCENE_TITLE_MAX && text[n]; ++n)
            m_Block.title[n] = text[n];
    }
    m_Block.title[n] = 0;
}

void CLocalSceneParam::GetSceneTitle(WCHAR* buffer) const {
    if (buffer) std::memcpy(buffer, m_Block.title, sizeof m_Block.title);
}

HRESULT CLocalSceneParam::PushSceneTitle() {
    // The test is >= because Read doesn't check the depth it takes from a save; one beyond the
    // stack is refused here before it can index titleStack.
    if (m_Block.titleStackDepth >= SCENE_TITLE_STACK_DEPTH)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : scene title stack full (%u)", m_Block.titleStackDepth);
    std::memcpy(m_Block.titleStack[m_Block.titleStackDepth++], m_Block.title, sizeof m_Block.title);
    return S_OK;
}

HRESULT CLocalSceneParam::PopSceneTitle() {
    // A depth from a save beyond the stack counts as full.
    if (m_Block.titleStackDepth > SCENE_TITLE_STACK_DEPTH) m_Block.titleStackDepth = SCENE_TITLE_STACK_DEPTH;
    if (m_Block.titleStackDepth == 0)
        return LogHr(E_CALL_STACK_EMPTY, SRC_LOC, LOG_ERROR, u"error : scene title stack empty");
    // Counts down before indexing: a depth of 3 restores entry 2 and leaves depth 2.
    WCHAR* top = m_Block.titleStack[--m_Block.titleStackDepth];
    std::memcpy(m_Block.title, top, sizeof m_Block.title);
    m_Block.title[SCENE_TITLE_MAX] = 0;
    // top is a pointer, so the size comes from the title array, which has the type of an entry.
    std::memset(top, 0, sizeof m_Block.title);
    return S_OK;
}

void CLocalSceneParam::SetScenarioDigest(const BYTE* digest) {
    if (digest)
        std::memcpy(m_Block.scenarioDigest, digest, SCENE_DIGEST_SIZE);
    else
        std::memset(m_Block.scenarioDigest, 0, SCENE_DIGEST_SIZE);
}

HRESULT CLocalSceneParam::SetFontScale(DWORD scale) {
    if (scale < 10 || scale > 1000)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : font scale %u outside 10..1000", scale);
    m_Block.values[SCENE_VALUE_FONT_SCALE] = scale;
    return S_OK;
}

HRESULT CLocalSceneParam::SetTextOutput(DWORD output) {
    if (output != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : text output %u", output);
    m_Block.values[SCENE_VALUE_TEXT_OUTPUT] = output;
    return S_OK;
}

HRESULT CLocalSceneParam::PushCallFrame(const SScriptCallFrame* frame) {
    if (!frame) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // A push_back that throws leaves the deque as it was, so the caller gets a result code and an
    // unchanged stack.
    try {
        m_CallStack.push_back(*frame);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CLocalSceneParam::PopCallFrame(SScriptCallFrame* frame) {
    if (!frame) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_CallStack.empty()) return LogHr(E_CALL_STACK_EMPTY, SRC_LOC, LOG_ERROR, u"error");
    *frame = m_CallStack.back();
    m_CallStack.pop_back();
    return S_OK;
}

HRESULT CLocalSceneParam::CopyFrom(const CLocalSceneParam* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // For the same object, clearing the call stack below would empty the source itself.
    if (other == this) return S_OK;
    m_Block = other->m_Block;
    m_CallStack.clear();
    for (const SScriptCallFrame& frame : other->m_CallStack) {
        const HRESULT hr = PushCallFrame(&frame);
        // A failure midway leaves the new block in place with the lower part of the other's stack.
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CLocalSceneParam::CopyBlock(const SSceneParamBlock* block) {
    if (!block) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_Block = *block;
    return S_OK;
}

HRESULT CLocalSceneParam::Write(HANDLE file) const {
    HRESULT hr = InrBadHandle(file);
    if (FAILED(hr)) return hr;
    // The field list takes the block by non-const reference for both directions, so this const
    // method hands it a copy.
    SSceneParamBlock copy = m_Block;
    DWORD version = kRecordVersion;
    CSaveSync s(file, SAVE_SYNC_WRITE, u"scene parameters LSNP");
    s.StartCrc().Tag(kRecordTag, u"tag").Value(version, u"version");
    InrBlockFields(s, copy);
    s.Crc(u"CRC");
    if (FAILED(s.Result())) return s.Result();
    return WriteCallStack(file);
}

HRESULT CLocalSceneParam::Read(HANDLE file) {
    HRESULT hr = InrBadHandle(file);
    if (FAILED(hr)) return hr;
    std::memset(m_Block.title, 0, sizeof m_Block.title);
    DWORD version = 0;
    CSaveSync s(file, SAVE_SYNC_READ, u"scene parameters LSNP");
    s.StartCrc().Tag(kRecordTag, u"tag").Value(version, u"version");
    // Tested after a successful read, else a short file's error would be hidden behind version 0,
    // and before the fields, whose layout is that of version 1.
    if (SUCCEEDED(s.Result()) && version != kRecordVersion)
        return LogHr(E_SAVE_BAD_CHUNK, SRC_LOC, LOG_ERROR, u"invalid format version : %u", version);
    InrBlockFields(s, m_Block);
    s.Crc(u"CRC");
    // Every fault of this record, tag and CRC included, is a bad record.
    hr = s.Result();
    if (hr == E_SAVE_CORRUPT) hr = E_SAVE_BAD_CHUNK;
    if (FAILED(hr)) return hr;
    return ReadCallStack(file);
}

// Three frames take 14 + 3 x 263 = 803 bytes. The 14-byte head has a CRC of its own, so a reader
// can check the count before using it.
HRESULT CLocalSceneParam::WriteCallStack(HANDLE file) const {
    DWORD reserved = 0;
    DWORD count = static_cast<DWORD>(m_CallStack.size());
    CSaveSync s(file, SAVE_SYNC_WRITE, u"call stack CLST");
    s.StartCrc().Tag(kListTag, u"tag").Value(reserved, u"reserved").Value(count, u"count").Crc(u"CRC");
    for (DWORD i = 0; i < count && SUCCEEDED(s.Result()); ++i) {
        SScriptCallFrame frame = m_CallStack[i];
        s.SetEntry(i);
        s.StartCrc();
        InrFrameFields(s, frame);
        s.Crc(u"CRC");
    }
    return s.Result();
}

HRESULT CLocalSceneParam::ReadCallStack(HANDLE file) {
    m_CallStack.clear();
    DWORD reserved = 0;
    DWORD count = 0;
    CSaveSync s(file, SAVE_SYNC_READ, u"call stack CLST");
    s.StartCrc().Tag(kListTag, u"tag").Value(reserved, u"reserved").Value(count, u"count").Crc(u"CRC");
    // The count only drives the loop: each frame is read whole before it is kept, so the
    // file's end stops a count larger than the file.
    for (DWORD i = 0; i < count && SUCCEEDED(s.Result()); ++i) {
        SScriptCallFrame frame{};
        s.SetEntry(i);
        s.StartCrc();
        InrFrameFields(s, frame);
        s.Crc(u"CRC");
        // Leaves before the push, so a frame with a wrong CRC isn't kept while the good ones below
        // it stay.
        if (FAILED(s.Result())) break;
        const HRESULT hr = PushCallFrame(&frame);
        if (FAILED(hr)) return hr;
    }
    return s.Result();
}
