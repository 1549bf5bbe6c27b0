// The sound manager owns every sound that plays or is held: background music, effects, voices
// and CG voices, each a sound object (SndObject.h). The live manager is one global object;
// other instances stay detached and only hold a saved state (the sound stack keeps ten, the
// status windows one). An attached manager runs each object as a task of the task controller.
//
// It keeps three registries that the start-up job fills before the main thread uses them: the
// banks (where a sound number is loaded from), the banks' state interfaces (volume and mute from
// the settings) and the module factories. Presets (module sets) come only from saved data.
// Everything else runs on the main thread; the manager takes no lock.
//
// Saved states: a preset block ("AdPr") and an object block ("AdvO") of object records with
// their modules; an "AdvM" save block wraps one state with CRCs. Restoring can merge a state
// into the live one through a callback. Every failure is logged and returned.
#pragma once

#include <atomic>
#include <vector>

#include "Common/SoundControl/SndObject.h"

class CTaskController;
class CDsBaseBuffer;
class CSaveSync;

namespace AdvSound {

// Loads sound index (id & 0xFFFFFF) of the bank into the buffer and writes a display name for
// messages into the name buffer (SND_SOURCE_NAME_CHARS) when one is given.
using SoundBankLoader = HRESULT (*)(DWORD index, CDsBaseBuffer* buffer, WCHAR* name);
// op 0: the bank's volume 0..255 for the category in arg; op 1: nonzero while the bank's playback
// is off; op 2: switches playback off (arg nonzero) or on (arg 0).
using SoundStateCallback = LONG (*)(LONG op, LONG arg);
constexpr LONG SND_STATE_OP_VOLUME = 0;
constexpr LONG SND_STATE_OP_IS_OFF = 1;
constexpr LONG SND_STATE_OP_SET_OFF = 2;

constexpr DWORD SND_REGISTRY_NAME_CHARS = 16;  // with the terminator
constexpr DWORD SND_BANK_COUNT = 256;

struct SImageBankInfo {
    WCHAR name[SND_REGISTRY_NAME_CHARS];
    SoundBankLoader loader;
};

struct SSysStateInterfaceInfo {
    WCHAR name[SND_REGISTRY_NAME_CHARS];
    SoundStateCallback callback;
};

// CreateObject: an object with the id that has a task is renamed and answered instead of refused.
constexpr DWORD SND_CREATE_RENAME = 0x200;

// The merge callback of a restore: kind 0 for presets, 1 for sound objects; current is the live
// item with the id (or null), restored the one read (or null, never both). Answers the one to
// keep, or null for neither.
constexpr DWORD SND_MERGE_PRESET = 0;
constexpr DWORD SND_MERGE_OBJECT = 1;
class CSndManager;
using SndMergeCallback = CSndObject* (*)(CSndManager* manager, DWORD kind, CSndObject* current,
                                         CSndObject* restored, void* user);

// An empty state: the two block headers with count 0.
constexpr DWORD SND_EMPTY_STATE_SIZE = 20;

// Every block of sound states begins with the save files' state-block header (SaveDataChunk.h).

class CSndManager {
public:
    CSndManager() = default;
    // Clear, then the lists go.
    virtual ~CSndManager();
    CSndManager(const CSndManager&) = delete;
    CSndManager& operator=(const CSndManager&) = delete;

    // Attach: registers the null and fade module factories and runs the objects under the
    // controller (E_INVALIDARG without one). Detach: forgets the controller and holds the state
    // of an empty manager.
    HRESULT Attach(CTaskController* controller, bool attach);
    // Any thread may ask; the attach itself happens on the start-up job's worker.
    bool IsAttached() const { return m_pController != nullptr; }
    CTaskController* GetController() const { return m_pController; }

    // Refused: bank 256 or above, no loader, a name of 16 or more characters, a bank already
    // registered. A null name is "Bank%u" ("Type%u" for state interfaces).
    bool RegisterBank(DWORD bank, const WCHAR* name, SoundBankLoader loader);
    bool RegisterStateInterface(DWORD bank, const WCHAR* name, SoundStateCallback callback);
    // Refused: no factory, a kind that has one.
    bool RegisterModuleFactory(DWORD kind, SoundModuleFactory factory);
    // Null (logged) for a kind without a factory or a factory that fails.
    CSndModule* CreateModule(DWORD kind);
    // The registered names, or "not registered".
    const WCHAR* GetBankName(DWORD bank) const;
    const WCHAR* GetStateInterfaceName(DWORD bank) const;

    // The bank (low 8 bits) is muted while the sound device is off or its state interface says
    // so; a bank without a state interface never is.
    bool IsBankMuted(DWORD bank) const;
    void SetBankMute(DWORD bank, bool mute);
    // 0 without a state interface.
    DWORD GetBankVolume(DWORD bank, DWORD category) const;
    // Stops the buffer (waiting), then loads the source through its bank's loader. 0x80070490
    // for a bank that is not registered.
    HRESULT LoadBankSound(DWORD sourceId, CDsBaseBuffer* buffer, WCHAR* name);

    // A new object with the id and name (null: "unknown"), added and running. Null (logged) when
    // detached or when the id is taken (unless SND_CREATE_RENAME finds it with a task).
    CSndObject* CreateObject(DWORD id, DWORD flags, const WCHAR* name);
    // Takes the object over: its task, hidden, kept across scene changes, at the top of the
    // current scene.
    HRESULT AddObject(CSndObject* object);
    CSndObject* FindObject(DWORD id) const;
    // An iteration over all objects; NextObject answers null at the end. Creating an object
    // ends a running iteration.
    CSndObject* FirstObject();
    CSndObject* NextObject();
    // Deletes the object when it is one of this manager's.
    bool RemoveObject(CSndObject* object);
    // Ends the object's task without letting it release the object, then destroys the object.
    bool DeleteObject(CSndObject* object);
    void DeleteAllObjects();
    // Presets are kept by id; E_INVALIDARG for null.
    HRESULT AddPreset(CSndObject* preset);
    CSndObject* FindPreset(DWORD id) const;
    bool DeletePreset(CSndObject* preset);
    void DeleteAllPresets();
    bool HasObjects() const { return !m_Objects.IsEmpty(); }

    // After a restore: restarts every object and lets its task run again; the first failure is
    // logged and returned.
    HRESULT RestartAll();
    // The volumes again (the settings or the ducking changed); false at the first failure.
    bool ApplyAllVolumes();
    // Plays again every object whose playing flag is set (a bank was switched on).
    bool ReplayAll();
    // Every preset and object, and the saved state.
    void ReleaseObjects();
    // ReleaseObjects, then every registration.
    void Clear();

    // "AdvSound-%u[\"%s\"]" with the id and the name; false (logged) for a null name.
    static bool FormatTaskName(const WCHAR* name, WCHAR* output, DWORD count, DWORD id);
    bool RenameObjectTask(CSndObject* object);

    // Saved states.
    // Detached: the bytes held. Attached: the presets and persistent objects serialised.
    HRESULT SaveState(std::vector<BYTE>* out) const;
    // Detached: keeps a copy. Attached: at least 10 bytes, the preset block then the object block,
    // each merged through the callback (replacing everything without one). Restored objects wait,
    // suspended, for RestartAll.
    HRESULT RestoreState(const std::vector<BYTE>* state, SndMergeCallback callback, void* user);
    HRESULT ReadPresetsBlock(CSaveSync& s, SndMergeCallback callback, void* user);
    HRESULT ReadObjectsBlock(CSaveSync& s, SndMergeCallback callback, void* user);
    // Detached only (0x80040203 attached): the state of an empty manager.
    HRESULT ResetSavedState();
    // Attached: restores the detached other's state through the callback. Detached: takes the
    // other's state (no callback).
    HRESULT CopyState(CSndManager* other, SndMergeCallback callback, void* user);
    // One "AdvM" block at the handle's position; a size beyond the bytes left in the file is
    // refused before anything is sized for it.
    HRESULT ReadSaveBlock(HANDLE file, SndMergeCallback callback, void* user);
    HRESULT WriteSaveBlock(HANDLE file) const;
    const std::vector<BYTE>& GetSavedState() const { return m_SavedState; }

private:
    HRESULT InrReadListBlock(CSaveSync& s, SndMergeCallback callback, void* user, DWORD kind);
    HRESULT InrTake(DWORD kind, CSndObject* object);
    void InrDelete(DWORD kind, CSndObject* object);
    CSndObject* InrFind(DWORD kind, DWORD id) const;
    SndObjectList& InrList(DWORD kind) { return kind == SND_MERGE_PRESET ? m_Presets : m_Objects; }
    // Calls the function on every object, in list order, until it answers false (so answered).
    // Leaves the iteration cursor alone.
    template <class F>
    bool InrForEachObject(F function) {
        for (SndObjectNode* n = m_Objects.Head()->Next(); n != m_Objects.Head();) {
            SndObjectNode* next = n->Next();
            if (!function(static_cast<CSndObject*>(n))) return false;
            n = next;
        }
        return true;
    }
    // Marks the item matched and holds its task until RestartAll.
    static void InrMark(CSndObject* object);

    // Set by the start-up job on the worker, read by the main thread.
    std::atomic<CTaskController*> m_pController{nullptr};
    SndObjectList m_Objects;  // keyed by address
    CLinkList<DWORD, SoundModuleFactory> m_ModuleFactories;
    CLinkList<DWORD, SImageBankInfo> m_Banks;
    CLinkList<DWORD, SSysStateInterfaceInfo> m_StateInterfaces;
    std::vector<BYTE> m_SavedState;
    SndObjectList m_Presets;  // keyed by id
    SndObjectNode* m_pCursor = nullptr;
};

}  // namespace AdvSound

// The live manager.
extern AdvSound::CSndManager g_SndManager;
