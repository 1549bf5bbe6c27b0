/*
 * Plays one sound and runs the modules that change it. CreateTask makes the object the work of a
 * task; OnTaskFrame calls Update, which ends the task once the sound is over and advances the
 * modules, and OnTaskEnd asks the manager to remove the object. The playing flag says that the
 * sound is wanted and may stay set while the player is silent, as in a muted bank. An attached
 * module stands in two lists, by key for lookup and saving and by order for updating, and both
 * must change together.
 */
#include "Common/SoundControl/SndObject.h"

#include <algorithm>
#include <cstring>

#include "Common/SaveRecord/SaveSync.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/ErrorMsgBox.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/MessageBox.h"

namespace AdvSound {

namespace {

constexpr DWORD kObjectTag = MakeSaveTag("OBJC");
constexpr DWORD kModuleTag = MakeSaveTag("OMod");
constexpr DWORD kReportChars = 2048;

// The node of a module list that holds the module, or null.
SndModuleList::Node* InrNodeOf(SndModuleList& list, const CSndModule* module) {
    // The list is a ring whose head carries no module, so coming back to the head ends the search.
    for (SndModuleList::Node* n = list.Head()->Next(); n != list.Head(); n = n->Next()) {
        if (n->Value() == module) return n;
    }
    return nullptr;
}

}  // namespace

CSndObject::CSndObject() {
    // The object is its own list node, so a walk over a list of objects gets the object back from
    // the node's value.
    Value() = this;
}

CSndObject::~CSndObject() {
    // The modules go first, while the player and the lists they depend on still exist.
    RemoveAllModules();
    m_State &= ~SND_STATE_PLAYING;
    m_Player.Stop(true);
    m_Player.Close();
    Unlink();
}

void CSndObject::InrStopAndWait() {
    m_State &= ~SND_STATE_PLAYING;
    m_Player.Stop(true);
}

void CSndObject::Stop(bool wait) {
    m_State &= ~SND_STATE_PLAYING;
    m_Player.Stop(wait);
}

void CSndObject::SetSourceId(LONG id) {
    InrStopAndWait();
    m_SourceId = id;
}

void CSndObject::SetVolumeCategory(DWORD category) {
    InrStopAndWait();
    m_Category = category;
}

void CSndObject::SetLoop(bool loop) {
    InrStopAndWait();
    m_Player.Close();
    // The playing flag is already cleared here by InrStopAndWait, so only the loop bit changes;
    // Play must be called again to hear the sound.
    m_State = loop ? (m_State | SND_STATE_LOOP) : (m_State & ~SND_STATE_LOOP);
}

bool CSndObject::SetVolume(LONG volume) {
    m_Volume = std::clamp<LONG>(volume, 0, SND_VOLUME_FULL);
    // The new volume is kept even when this fails for want of a manager, so a later ApplyVolume or
    // Play can still use it.
    return ApplyVolume();
}

void CSndObject::SetPan(LONG pan) {
    m_Pan = pan;
    if (IsPlaying()) m_Player.SetPan(pan);
}

void CSndObject::Reset() {
    InrStopAndWait();
    m_Category = 0;
    m_Volume = 0;
    m_Pan = 0;
    m_SourceId = -1;
}

bool CSndObject::ApplyVolume() {
    if (!m_pManager) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const LONGLONG bank = m_pManager->GetBankVolume(GetBank(), m_Category);
    // A bank volume of 200 and an object volume of 128 give 25600 >> 8 = 100, which
    // VolumeToDecibels turns into -1626. The product is 64 bits wide so that it cannot wrap before
    // the clamp.
    const LONGLONG linear = (bank * m_Volume) >> 8;
    m_AppliedVolume = VolumeToDecibels(static_cast<LONG>(std::clamp<LONGLONG>(linear, -1, 255)));
    if (IsPlaying()) m_Player.SetVolume(m_AppliedVolume);
    return true;
}

// Needs a manager: Play calls it only after its own null check. S_FALSE is a success code, so
// callers that test with FAILED, such as Restart, do not take the muting for an error.
HRESULT CSndObject::InrFailAndMute() {
    ReportError(u"%s をミュートにします。", m_pManager->GetStateInterfaceName(GetBank()));
    m_pManager->SetBankMute(GetBank(), true);
    return S_FALSE;
}

HRESULT CSndObject::Play() {
    if (m_SourceId == -1) return LogHr(SND_E_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error");
    m_State |= SND_STATE_PLAYING;
    ApplyVolume();
    m_Player.SetVolume(m_AppliedVolume);
    m_Player.SetPan(m_Pan);
    if (!m_pManager || m_pManager->IsBankMuted(GetBank())) {
        // Stops the player directly, because the object's own Stop would clear the playing flag
        // and the sound would not come back with its bank.
        if (m_Player.IsPlaying()) m_Player.Stop(false);
        return S_OK;
    }
    // A sound that is already running is not started over; it has only received the current volume
    // and pan above.
    if (m_Player.IsPlaying()) return S_OK;
    m_Player.Stop(true);
    if (FAILED(OpenSource())) return InrFailAndMute();
    // Given again because OpenSource has loaded a source into the player since the first time.
    m_Player.SetVolume(m_AppliedVolume);
    m_Player.SetPan(m_Pan);
    const HRESULT hr = m_Player.Play(IsLooping());
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        ReportError(u"ファイル \"%s\" の再生を開始できませんでした。", m_SourceName);
        return InrFailAndMute();
    }
    return S_OK;
}

HRESULT CSndObject::OpenSource() {
    if (m_SourceId == -1) return LogHr(SND_E_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pManager) return LogHr(SND_E_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    WCHAR name[SND_SOURCE_NAME_CHARS] = {};
    const HRESULT hr = m_pManager->LoadBankSound(static_cast<DWORD>(m_SourceId), &m_Player, name);
    // Stored before the result is checked, since the error text below shows it. The buffer starts
    // zeroed, so a loader that fails before writing a name leaves an empty one.
    m_SourceName = name;
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        ReportError(u"ファイル \"%s\" を開けませんでした。", m_SourceName);
        return hr;
    }
    return hr;
}

HRESULT CSndObject::Restart() {
    // The modules start before the sound: a fade's Start sets its beginning volume, which Play
    // then applies. A module that cannot start ends the restart, whereas a failed Play is only
    // logged.
    for (auto* n = m_ModulesByKey.Head()->Next(); n != m_ModulesByKey.Head(); n = n->Next()) {
        const HRESULT hr = n->Value()->Start();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    if (IsLooping() && IsPlaying()) {
        const HRESULT hr = Play();
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

void CSndObject::Update(DWORD ms) {
    // A looping sound in a muted bank keeps its task although the player is silent, but one that
    // does not loop ends here. The keep flag replaces only the playing flag; it does not hold the
    // task of a non-looping sound whose player is idle. The modules below still run after EndTask,
    // so the object must outlive that call.
    if (!(m_State & (SND_STATE_PLAYING | SND_STATE_KEEP)) || (!m_Player.IsPlaying() && !IsLooping()))
        EndTask();
    for (auto* n = m_ModulesByOrder.Head()->Next(); n != m_ModulesByOrder.Head();) {
        // Taken before the update because RemoveModule frees the current node.
        auto* next = n->Next();
        CSndModule* module = n->Value();
        module->Update(ms);
        if (module->IsFinished()) {
            // Detached before Release, which destroys the module: RemoveModule still writes to it,
            // and no list may keep a pointer to it.
            RemoveModule(module);
            module->Release();
        }
        n = next;
    }
}

CSndModule* CSndObject::AddModule(DWORD key, CSndModule* module) {
    // On refusal the module stays the caller's, to be released there, as SyncModules does.
    if (!module || FindModule(key) || module->m_pOwner == this || InrNodeOf(m_ModulesByKey, module)) {
        Log(SRC_LOC, LOG_ERROR, u"error : key=%u", key);
        return nullptr;
    }
    SndModuleList::Node* byKey = m_ModulesByKey.Insert(key, module);
    if (!byKey) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    // The order is read only here, so it must be set before attaching; changing m_Order later does
    // not move the module. If this second insertion fails, the first is undone so that the module
    // is in both lists or in neither.
    if (!m_ModulesByOrder.Insert(module->m_Order, module)) {
        m_ModulesByKey.FreeNode(byKey);
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    module->m_Key = key;
    module->m_pOwner = this;
    return module;
}

CSndModule* CSndObject::FindModule(DWORD key) const {
    const auto* head = m_ModulesByKey.Head();
    for (const auto* n = head->Next(); n != head; n = n->Next()) {
        if (n->Key() == key) return n->Value();
    }
    return nullptr;
}

// The caller owns the module afterwards and must release it or attach it elsewhere.
bool CSndObject::RemoveModule(CSndModule* module) {
    SndModuleList::Node* byKey = InrNodeOf(m_ModulesByKey, module);
    if (!module || !byKey) return false;
    m_ModulesByKey.FreeNode(byKey);
    m_ModulesByOrder.FreeNode(InrNodeOf(m_ModulesByOrder, module));
    module->m_pOwner = nullptr;
    return true;
}

bool CSndObject::RemoveModuleByKey(DWORD key) {
    CSndModule* module = FindModule(key);
    if (!module) return false;
    RemoveModule(module);
    module->Release();
    return true;
}

void CSndObject::RemoveAllModules() {
    // RemoveModule frees the first node on every pass, so the loop always moves on to a new first
    // module until the list is empty.
    while (!m_ModulesByKey.IsEmpty()) {
        CSndModule* module = m_ModulesByKey.Head()->Next()->Value();
        RemoveModule(module);
        module->Release();
    }
}

HRESULT CSndObject::CreateTask(const WCHAR* name, CTaskController* controller) {
    const SChildTaskDesc desc{
        .what = u"sound", .movePriority = 1, .move = OnTaskFrame, .name = name, .controller = controller};
    STaskWorkSource source;
    // The object is handed over as kept work with OnTaskEnd as its release function, so that the
    // end of the task goes through the manager's RemoveObject.
    source.kept = this;
    source.keptRelease = OnTaskEnd;
    return ::CreateChildTask(
        SRC_LOC, &m_pTask, desc, source,
        [](CTaskInfo* task, ITaskWork*) {
            task->Hide();
            task->SetStateFlag(TASK_KEEP, true);
            return S_OK;
        },
        nullptr);
}

bool CSndObject::EndTask() {
    if (!m_pTask) return false;
    m_pTask->End();
    return true;
}

bool CSndObject::IsPersistent() const {
    if (!(m_State & (SND_STATE_LOOP | SND_STATE_KEEP))) return false;
    const auto* head = m_ModulesByKey.Head();
    for (const auto* n = head->Next(); n != head; n = n->Next()) {
        // A looping sound that is fading out to a stop is therefore not persistent, while the same
        // sound under a plain fade is.
        if (n->Value()->StopsAtEnd()) return false;
    }
    return true;
}

// An object with one fade reserves 98 + 12 + 25 = 135 bytes, one with a null module 98 + 0 + 25 =
// 123.
DWORD CSndObject::GetSaveSize() const {
    DWORD size = SND_OBJECT_RECORD_SIZE;
    const auto* head = m_ModulesByKey.Head();
    for (const auto* n = head->Next(); n != head; n = n->Next())
        size += n->Value()->GetDataSize() + SND_MODULE_ENTRY_OVERHEAD;
    return size;
}

void CSndObject::GetRecord(SSndObjectRecord* record) const {
    *record = {};
    record->id = m_Id;
    record->state = m_State;
    record->sourceId = m_SourceId;
    record->category = m_Category;
    record->volume = m_Volume;
    record->pan = m_Pan;
    std::copy_n(m_Name.begin(), std::min<size_t>(m_Name.size(), SND_RECORD_NAME_CHARS), record->name);
    const auto* head = m_ModulesByKey.Head();
    for (const auto* n = head->Next(); n != head; n = n->Next())
        ++record->moduleCount;
}

// Sets the fields directly, without the setters' stopping, clamping or applying. The state may
// bring back the playing flag while the player is idle; Restart relies on this to start a looping
// sound again.
void CSndObject::SetRecord(const SSndObjectRecord& record) {
    m_Id = record.id;
    m_State = record.state;
    m_SourceId = record.sourceId;
    m_Category = record.category;
    m_Volume = record.volume;
    m_Pan = record.pan;
    // A name cut at 32 characters has no terminator, so the search is bounded by the field and its
    // stopping point gives the length.
    const WCHAR* end = std::find(record.name, record.name + SND_RECORD_NAME_CHARS, u'\0');
    m_Name.assign(record.name, end);
}

HRESULT CSndObject::SyncRecord(CSaveSync& s, DWORD& moduleCount) {
    SSndObjectRecord r{};
    if (!s.IsReading()) {
        GetRecord(&r);
        moduleCount = r.moduleCount;
    }
    s.StartCrc().Tag(kObjectTag, u"object tag").Value(r.id, u"id").Value(r.state, u"state");
    s.Value(r.sourceId, u"source id").Value(r.category, u"category").Value(r.volume, u"volume");
    s.Value(r.pan, u"pan").Value(r.name, u"name").Value(moduleCount, u"module count").Crc(u"object CRC");
    const HRESULT hr = s.Result();
    if (FAILED(hr)) return LogHr(hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) ? SND_E_INVALID_DATA : hr, SRC_LOC, LOG_ERROR, u"error");
    // Taken only after tag and CRC have passed, so a failed read leaves the object as it was;
    // moduleCount may have changed by then and must not be used.
    if (s.IsReading()) SetRecord(r);
    return S_OK;
}

// When writing, count must not exceed the number of attached modules, or the walk runs onto the
// list head; SyncRecord supplies the matching figure. When reading, a failure releases the module
// at hand, but those attached before it stay on the object.
HRESULT CSndObject::SyncModules(CSaveSync& s, DWORD count, CSndManager* factories) {
    if (s.IsReading() && !factories) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const auto* head = m_ModulesByKey.Head();
    const auto* n = head->Next();
    for (DWORD i = 0; i < count; ++i) {
        CSndModule* module = s.IsReading() ? nullptr : n->Value();
        if (module) n = n->Next();
        BYTE kind = module ? module->GetKind() : 0;
        s.StartCrc().Tag(kModuleTag, u"entry tag").Value(kind, u"kind");
        s.Check(kind <= SND_MODULE_KIND_MAX, u"kind", kind).Crc(u"entry CRC");
        if (FAILED(s.Result())) {
            const HRESULT hr = s.Result() == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) ? E_FAIL : s.Result();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : kind=%u", kind);
        }
        // The module is null only when reading, where factories was checked at the top.
        if (!module && !(module = factories->CreateModule(kind)))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : kind=%u", kind);
        HRESULT hr = module->SyncBlock(s);
        if (!s.IsReading()) {
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            continue;
        }
        // Attaching has to follow SyncBlock, which reads the key and the order that place the
        // module in the lists. A key that occurs twice in the data is refused by AddModule and
        // fails the read.
        if (SUCCEEDED(hr) && !AddModule(module->m_Key, module)) hr = E_FAIL;
        if (FAILED(hr)) {
            module->Release();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    return S_OK;
}

void CSndObject::ReportErrorV(const WCHAR* format, Platform::FormatArgs args) {
    WCHAR text[kReportChars];
    FormatStringV(text, kReportChars, format, args);
    // Without a callback the text is dropped.
    if (m_pfnMessage) m_pfnMessage(text, m_UserValue);
}

void CSndObject::SetMessageCallback(SndMessageCallback callback, DWORD user) {
    m_pfnMessage = callback;
    m_UserValue = user;
}

void CSndObject::DefaultMessage(const WCHAR* text, DWORD) {
    SendErrorMsgBox(SRC_LOC, nullptr, MB_ICONERROR, nullptr, u"%s", text);
}

STaskResult CSndObject::OnTaskFrame(CTaskInfo* task) {
    CSndObject* object = nullptr;
    if (FAILED(GetTaskWorkAs(task, &object))) return TASK_ERROR;
    // The frame time is capped, so one very long frame moves a fade on by no more than the cap.
    object->Update(std::min(GetFrameInput().gameDelta, FRAME_GAME_DELTA_MAX));
    return TASK_DONE;
}

STaskResult CSndObject::OnTaskEnd(CTaskInfo* task) {
    CSndObject* object = nullptr;
    if (FAILED(GetTaskWorkAs(task, &object))) return TASK_ERROR;
    CSndManager* manager = object->GetManager();
    // Once RemoveObject has succeeded, object must not be used again; its name is read only on the
    // failure path.
    if (!manager || !manager->RemoveObject(object)) {
        Log(SRC_LOC, LOG_ERROR, u"error : the sound manager does not hold \"%s\"", object->GetName());
        return TASK_ERROR;
    }
    // A task that died in a frame has already left the object's slot, so the object's removal
    // could not take its work back: the work is gone now.
    task->SetWork(nullptr);
    return TASK_DONE;
}

}  // namespace AdvSound
