/*
 * Keeps the registries of bank loaders, state callbacks and module factories, and creates,
 * iterates and destroys the sound objects and presets. A source number picks its bank loader by
 * its top byte, while volume and mute questions go to the state callback registered for the bank.
 * Attach has to come before CreateObject and AddObject, since both refuse without a controller to
 * run the object's task. One cursor, m_pCursor, serves the FirstObject and NextObject iteration,
 * so a second iteration restarts the first, and the methods that add or delete objects reset or
 * move it. Teardown runs from presets and objects down to the registries.
 */
#include "Common/SoundControl/SndManager.h"

#include <new>

#include "Common/SoundControl/SoundDevice.h"
#include "Common/TaskSystem/TaskController.h"
#include "Lib/app/Log.h"
#include "Lib/dx/DirectSound.h"
#include "Lib/user/FormatString.h"

namespace AdvSound {

namespace {

// The fixed text takes 13 characters and the largest id 10, so with the terminator 276 are left
// for the object's name.
constexpr DWORD kTaskNameChars = 300;
constexpr const WCHAR* kNotRegistered = u"not registered";

// The node of a registry list under the key, or null.
template <class V>
const typename CLinkList<DWORD, V>::Node* InrFindKey(const CLinkList<DWORD, V>& list, DWORD key) {
    // The list is a ring closed by its head node: in an empty list Head()->Next() is the head
    // itself and the loop body does not run.
    for (const auto* n = list.Head()->Next(); n != list.Head(); n = n->Next()) {
        if (n->Key() == key) return n;
    }
    return nullptr;
}

// Registers a named entry: the name checks and the default name are those of banks and state
// interfaces alike.
template <class Info, class Fn>
bool InrRegisterNamed(CLinkList<DWORD, Info>& list, DWORD bank, const WCHAR* name, const WCHAR* defaultFormat,
                      Fn function, Fn Info::*field) {
    // A bank comes from one byte of a source id, so 255 is the highest usable number. A second
    // registration is refused and the first stays in force.
    if (bank >= SND_BANK_COUNT || !function || InrFindKey(list, bank)) {
        Log(SRC_LOC, LOG_ERROR, u"error : bank=%u", bank);
        return false;
    }
    // The braces zero the whole entry, which also terminates the name: the copy below writes the
    // characters without a terminator.
    Info info{};
    if (name) {
        const std::u16string_view text(name);
        // The text may have 15 characters; one of 16 would leave no room for the terminator and is
        // refused, not shortened.
        if (text.size() >= SND_REGISTRY_NAME_CHARS) {
            Log(SRC_LOC, LOG_ERROR, u"error : name \"%s\" too long", name);
            return false;
        }
        std::copy(text.begin(), text.end(), info.name);
    } else {
        FormatString(info.name, SND_REGISTRY_NAME_CHARS, defaultFormat, bank);
    }
    // The member pointer lets one function fill either the loader of a bank or the callback of a
    // state interface.
    info.*field = function;
    if (!list.Insert(bank, info)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return true;
}

CSndObject* InrObjectOf(SndObjectNode* node) {
    return static_cast<CSndObject*>(node);
}

}  // namespace

CSndManager::~CSndManager() {
    Clear();
}

HRESULT CSndManager::Attach(CTaskController* controller, bool attach) {
    m_pCursor = nullptr;
    if (!attach) {
        // Must be cleared before ResetSavedState, which refuses while a controller is set.
        m_pController = nullptr;
        return ResetSavedState();
    }
    if (!controller) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // On a repeated attach both kinds are already registered; the calls then answer false and
    // change nothing, so the result is not checked.
    RegisterModuleFactory(SND_MODULE_KIND_NULL, SndModuleFactory_Null);
    RegisterModuleFactory(SND_MODULE_KIND_FADE, SndModuleFactory_FX_Fade);
    // Stored last, so a thread that sees IsAttached turn true also finds the two factories
    // registered.
    m_pController = controller;
    return S_OK;
}

bool CSndManager::RegisterBank(DWORD bank, const WCHAR* name, SoundBankLoader loader) {
    return InrRegisterNamed(m_Banks, bank, name, u"Bank%u", loader, &SImageBankInfo::loader);
}

bool CSndManager::RegisterStateInterface(DWORD bank, const WCHAR* name, SoundStateCallback callback) {
    return InrRegisterNamed(m_StateInterfaces, bank, name, u"Type%u", callback,
                            &SSysStateInterfaceInfo::callback);
}

bool CSndManager::RegisterModuleFactory(DWORD kind, SoundModuleFactory factory) {
    if (!factory || InrFindKey(m_ModuleFactories, kind)) return false;
    return m_ModuleFactories.Insert(kind, factory) != nullptr;
}

CSndModule* CSndManager::CreateModule(DWORD kind) {
    const auto* node = InrFindKey(m_ModuleFactories, kind);
    if (!node) {
        Log(SRC_LOC, LOG_ERROR, u"error : no module kind %u", kind);
        return nullptr;
    }
    SoundModuleFactory factory = node->Value();
    // Given null, the factory makes a new module. The same function is kept in the module as its
    // release function, so a module goes back to the factory it came from.
    CSndModule* module = factory(nullptr);
    if (!module) {
        Log(SRC_LOC, LOG_ERROR, u"error : module kind %u", kind);
        return nullptr;
    }
    module->m_pfnRelease = factory;
    return module;
}

// The pointer leads into the registry entry itself and stays valid until Clear empties the
// registry.
const WCHAR* CSndManager::GetBankName(DWORD bank) const {
    const auto* node = InrFindKey(m_Banks, bank);
    return node ? node->Value().name : kNotRegistered;
}

const WCHAR* CSndManager::GetStateInterfaceName(DWORD bank) const {
    const auto* node = InrFindKey(m_StateInterfaces, bank);
    return node ? node->Value().name : kNotRegistered;
}

bool CSndManager::IsBankMuted(DWORD bank) const {
    // Only the low byte counts here: 0x102 asks about bank 2. SetBankMute and GetBankVolume look
    // the number up unmasked.
    const auto* node = InrFindKey(m_StateInterfaces, bank & 0xFF);
    if (!node) return false;
    if (!IsSoundOn()) return true;
    return node->Value().callback(SND_STATE_OP_IS_OFF, 0) != 0;
}

// The manager keeps no mute flag of its own; the callback gets 1 or 0 and has to remember it for
// IsBankMuted. Without a state interface nothing happens.
void CSndManager::SetBankMute(DWORD bank, bool mute) {
    if (const auto* node = InrFindKey(m_StateInterfaces, bank))
        node->Value().callback(SND_STATE_OP_SET_OFF, mute);
}

DWORD CSndManager::GetBankVolume(DWORD bank, DWORD category) const {
    const auto* node = InrFindKey(m_StateInterfaces, bank);
    return node ? static_cast<DWORD>(node->Value().callback(SND_STATE_OP_VOLUME, static_cast<LONG>(category)))
                : 0;
}

HRESULT CSndManager::LoadBankSound(DWORD sourceId, CDsBaseBuffer* buffer, WCHAR* name) {
    // Written first, so the caller has a printable name even when the call fails before the loader
    // runs.
    if (name) FormatString(name, SND_SOURCE_NAME_CHARS, u"???");
    if (!buffer) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The sound has to be silent before the loader refills its buffer. This also happens when the
    // bank then turns out to be unregistered.
    if (buffer->IsPlaying()) buffer->Stop(true);
    // For 0x02000005 the bank is 2 and the loader gets index 5.
    const DWORD bank = sourceId >> 24;
    const auto* node = InrFindKey(m_Banks, bank);
    if (!node)
        return LogHr(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), SRC_LOC, LOG_ERROR, u"error : bank=%u", bank);
    const HRESULT hr = node->Value().loader(sourceId & 0xFFFFFF, buffer, name);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : id=0x%08x", sourceId);
    return hr;
}

CSndObject* CSndManager::CreateObject(DWORD id, DWORD flags, const WCHAR* name) {
    if (!m_pController) {
        Log(SRC_LOC, LOG_ERROR, u"error : detached");
        return nullptr;
    }
    m_pCursor = nullptr;
    if (CSndObject* found = FindObject(id)) {
        if ((flags & SND_CREATE_RENAME) && found->GetTask()) {
            RenameObjectTask(found);
            return found;
        }
        Log(SRC_LOC, LOG_ERROR, u"error : id 0x%08x in use", id);
        return nullptr;
    }
    auto* object = new (std::nothrow) CSndObject;
    if (!object) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    object->SetId(id);
    object->SetName(name ? name : u"unknown");
    // AddObject links the object only after its task exists, so after a failure it is in no list
    // and still belongs to this method.
    if (FAILED(AddObject(object))) {
        delete object;
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    return object;
}

HRESULT CSndManager::AddObject(CSndObject* object) {
    if (!object) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pController) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : detached");
    m_pCursor = nullptr;
    object->SetManager(this);
    WCHAR name[kTaskNameChars];
    FormatTaskName(object->GetName().c_str(), name, kTaskNameChars, object->GetId());
    // A task that could not join is gone again, and the object stays the caller's.
    const HRESULT hr = object->CreateTask(name, m_pController.load());
    if (FAILED(hr)) return hr;
    // The address is the key, so the list itself does not keep ids unique; CreateObject checks
    // that beforehand, and a direct caller of AddObject has to do so too.
    m_Objects.InsertNode(reinterpret_cast<DWORD_PTR>(object), object);
    return S_OK;
}

// The keys are addresses, so the id of each object is compared in turn; the first match in list
// order wins.
CSndObject* CSndManager::FindObject(DWORD id) const {
    for (const auto* n = m_Objects.Head()->Next(); n != m_Objects.Head(); n = n->Next()) {
        auto* object = static_cast<CSndObject*>(const_cast<SndObjectNode*>(n));
        if (object->GetId() == id) return object;
    }
    return nullptr;
}

CSndObject* CSndManager::FirstObject() {
    m_pCursor = m_Objects.Head()->Next();
    return NextObject();
}

CSndObject* CSndManager::NextObject() {
    if (!m_pCursor || m_pCursor == m_Objects.Head()) {
        m_pCursor = nullptr;
        return nullptr;
    }
    CSndObject* object = InrObjectOf(m_pCursor);
    // The cursor moves on before the object is handed out, so the caller may delete that object
    // and go on iterating.
    m_pCursor = m_pCursor->Next();
    return object;
}

bool CSndManager::RemoveObject(CSndObject* object) {
    // Comparing list heads tells membership without a walk; a preset is refused here because it
    // hangs in the other list.
    if (!object || object->Head() != m_Objects.Head()) return false;
    return DeleteObject(object);
}

bool CSndManager::DeleteObject(CSndObject* object) {
    if (!object) return false;
    // With A, B, C in the list and A just handed out, the cursor stands on B; deleting B moves it
    // to C instead of leaving it on a destroyed node.
    if (m_pCursor == object) m_pCursor = object->Next();
    if (CTaskInfo* task = object->GetTask()) {
        // Both steps must come before EndTask. Otherwise the ending task could release the object,
        // and the delete below would destroy it a second time.
        task->SetReleaseFunc(NoWorkReleaseFunc);
        task->SetWork(nullptr);
        ::EndTask(task);  // also forgets the object's slot
        object->DetachTask();
    }
    delete object;
    return true;
}

void CSndManager::DeleteAllObjects() {
    m_pCursor = nullptr;
    // The loop takes the first node each time and relies on the delete to unlink it.
    while (!m_Objects.IsEmpty())
        DeleteObject(InrObjectOf(m_Objects.Head()->Next()));
}

// A preset gets no task and needs no controller. The id is read once as the key, so it must be set
// before this call.
HRESULT CSndManager::AddPreset(CSndObject* preset) {
    if (!preset) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    preset->SetManager(this);
    m_Presets.InsertNode(preset->GetId(), preset);
    return S_OK;
}

CSndObject* CSndManager::FindPreset(DWORD id) const {
    for (const auto* n = m_Presets.Head()->Next(); n != m_Presets.Head(); n = n->Next()) {
        if (n->Key() == id) return static_cast<CSndObject*>(const_cast<SndObjectNode*>(n));
    }
    return nullptr;
}

bool CSndManager::DeletePreset(CSndObject* preset) {
    if (!preset || preset->Head() != m_Presets.Head()) return false;
    delete preset;
    return true;
}

void CSndManager::DeleteAllPresets() {
    while (!m_Presets.IsEmpty())
        delete InrObjectOf(m_Presets.Head()->Next());
}

HRESULT CSndManager::RestartAll() {
    HRESULT result = S_OK;
    // The function always answers true, so one failing object does not stop the others. If the
    // second and fourth fail, the second's code is logged and returned. The suspension is lifted
    // even after a failure.
    InrForEachObject([&result](CSndObject* object) {
        const HRESULT hr = object->Restart();
        if (FAILED(hr) && SUCCEEDED(result)) result = LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        if (CTaskInfo* task = object->GetTask()) task->SetStateFlag(TASK_SUSPENDED, false);
        return true;
    });
    return result;
}

bool CSndManager::ApplyAllVolumes() {
    return InrForEachObject([](CSndObject* object) { return object->ApplyVolume(); });
}

bool CSndManager::ReplayAll() {
    // An object that is not playing counts as a success; the first Play that fails ends the walk,
    // and the objects behind it are not replayed.
    return InrForEachObject(
        [](CSndObject* object) { return !object->IsPlaying() || SUCCEEDED(object->Play()); });
}

void CSndManager::ReleaseObjects() {
    DeleteAllPresets();
    DeleteAllObjects();
    // Leaves zero bytes, not the empty state with two headers that ResetSavedState builds.
    m_SavedState.clear();
    m_pCursor = nullptr;
}

// The registries go last, so a bank or module kind looked up while objects are being destroyed is
// still registered.
void CSndManager::Clear() {
    ReleaseObjects();
    m_StateInterfaces.DeleteAll();
    m_Banks.DeleteAll();
    m_ModuleFactories.DeleteAll();
}

bool CSndManager::FormatTaskName(const WCHAR* name, WCHAR* output, DWORD count, DWORD id) {
    if (!name || !output) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    FormatString(output, count, u"AdvSound-%u[\"%s\"]", id, name);
    return true;
}

// The title is built from the name and id the object holds now, so a new name must be set on the
// object before this call.
bool CSndManager::RenameObjectTask(CSndObject* object) {
    if (!object || !object->GetTask()) return false;
    WCHAR name[kTaskNameChars];
    if (!FormatTaskName(object->GetName().c_str(), name, kTaskNameChars, object->GetId())) return false;
    object->GetTask()->SetName(name);
    return true;
}

}  // namespace AdvSound
