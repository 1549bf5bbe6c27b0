// A sound object: one piece of music, effect or voice of the sound manager, with its id, the
// sound it loads, its loop flag, volume, pan and volume category, the player that plays it and
// the modules that change it over time. While its manager is attached it runs as a task: every
// frame it checks whether its sound has ended (then its task ends and the manager destroys it)
// and updates its modules. Main thread only.
//
// The object is itself its node in the manager's object list (keyed by its address) or preset
// list (keyed by its id).
#pragma once

#include <string>
#include <vector>

#include "Common/SoundControl/SndModule.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/LinkList.h"
#include "Lib/user/LumaviAudio.h"

class CTaskInfo;

namespace AdvSound {

class CSndManager;
class CSndObject;

using SndObjectNode = CLinkListNode<DWORD_PTR, CSndObject*>;
using SndObjectList = CLinkList<DWORD_PTR, CSndObject*>;
using SndModuleList = CLinkList<DWORD, CSndModule*>;

// Receives the object's error texts with its user value.
using SndMessageCallback = void (*)(const WCHAR* text, DWORD user);

// State flags.
constexpr DWORD SND_STATE_LOOP = 0x1;
constexpr DWORD SND_STATE_KEEP = 0x2;  // keeps a held object alive and saved; only saved data sets it
constexpr DWORD SND_STATE_PLAYING = 0x4;

// Sound ids: the bank in the top 8 bits, the sound number - 1 in the low 24.
constexpr DWORD SND_BANK_BGM = 0;
constexpr DWORD SND_BANK_SE = 1;
constexpr DWORD SND_BANK_VOICE = 2;
constexpr DWORD SND_BANK_CGVOICE = 3;
constexpr DWORD MakeSoundId(DWORD bank, LONG number) {
    return (static_cast<DWORD>(number - 1) & 0xFFFFFF) | bank << 24;
}

constexpr LONG SND_VOLUME_FULL = 256;
// The characters a bank loader may write as a display name, with the terminator.
constexpr DWORD SND_SOURCE_NAME_CHARS = 300;

// The object record of saved states: 98 bytes.
constexpr DWORD SND_OBJECT_RECORD_SIZE = 98;
constexpr DWORD SND_RECORD_NAME_CHARS = 32;
// The fixed bytes of one saved module beyond its size figure.
constexpr DWORD SND_MODULE_ENTRY_OVERHEAD = 25;

constexpr HRESULT SND_E_CORRUPT = MakeHr(0x8007049C);
constexpr HRESULT SND_E_INVALID_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
constexpr HRESULT SND_E_NO_WORK = MakeHr(0x80040203);

// The fields of an object record.
struct SSndObjectRecord {
    DWORD id;
    DWORD state;
    LONG sourceId;
    DWORD category;
    LONG volume;
    LONG pan;
    WCHAR name[SND_RECORD_NAME_CHARS];  // zero-filled; a name of 32 or more is cut, unterminated
    DWORD moduleCount;
};

class CSndObject : public SndObjectNode, public ITaskWork {
public:
    // No name, no modules, no manager, no task; id 0, source -1, volume and pan 0.
    CSndObject();
    // Removes the modules, stops (waiting) and closes the player, and leaves its list.
    ~CSndObject() override;

    // Clears the playing flag and stops the player; with wait, until it has stopped.
    void Stop(bool wait);
    bool IsPlaying() const { return (m_State & SND_STATE_PLAYING) != 0; }
    bool IsLooping() const { return (m_State & SND_STATE_LOOP) != 0; }
    bool IsKept() const { return (m_State & SND_STATE_KEEP) != 0; }
    DWORD GetStateFlags() const { return m_State; }
    DWORD GetId() const { return m_Id; }
    void SetId(DWORD id) { m_Id = id; }
    DWORD GetBank() const { return m_Id >> 24; }
    // Both stop the sound (waiting) and clear the playing flag first.
    void SetSourceId(LONG id);
    void SetVolumeCategory(DWORD category);
    LONG GetSourceId() const { return m_SourceId; }
    DWORD GetVolumeCategory() const { return m_Category; }
    LONG GetVolume() const { return m_Volume; }
    LONG GetPan() const { return m_Pan; }
    LONG GetAppliedVolume() const { return m_AppliedVolume; }
    // Stops (waiting), closes the player and sets the flag.
    void SetLoop(bool loop);
    // Clamped to 0..256, then applied.
    bool SetVolume(LONG volume);
    // Hundredths of a decibel; reaches the player while the sound plays.
    void SetPan(LONG pan);
    // Stops (waiting); category, volume and pan 0, no source.
    void Reset();

    // The bank's volume for the category times the object's, in hundredths of a decibel, kept
    // and sent to the player while the playing flag is set. False (logged) without a manager.
    bool ApplyVolume();
    // Sets the playing flag and plays, unless the bank is muted or there is no manager: then
    // the flag stays set, so that the sound starts when the bank is switched on again (ReplayAll).
    // A sound that cannot be opened or started reports why, mutes its bank and answers 1.
    virtual HRESULT Play();
    // Loads the source into the player through the manager's banks.
    HRESULT OpenSource();
    // Starts every module again (in key order), then plays a looping sound that was playing.
    HRESULT Restart();
    // The frame's step: ends the task when the sound is over, then runs the modules in their
    // order and releases those that finished.
    void Update(DWORD ms);

    // Refused (null, logged) for null, a key in use or a module already attached here.
    CSndModule* AddModule(DWORD key, CSndModule* module);
    CSndModule* FindModule(DWORD key) const;
    // Detaches without releasing; false when it is not attached here.
    bool RemoveModule(CSndModule* module);
    bool RemoveModuleByKey(DWORD key);
    void RemoveAllModules();
    const SndModuleList& ModulesByKey() const { return m_ModulesByKey; }

    // Creates the object's task (or renames the one it has) and adds it, hidden, at the top of the
    // controller's scene: its work is this object, it moves every frame and survives scene
    // changes. On failure the object has no task and stays the caller's.
    HRESULT CreateTask(const WCHAR* name, CTaskController* controller);
    // Ends the task; false without one.
    bool EndTask();
    CTaskInfo* GetTask() const { return m_pTask; }
    // Forgets the task without touching it (the manager has taken it over).
    void DetachTask() { m_pTask = nullptr; }

    // Loop or keep set, and no module stops the sound at its end: such an object is saved.
    bool IsPersistent() const;
    // The bytes the object's record and modules reserve.
    DWORD GetSaveSize() const;
    void GetRecord(SSndObjectRecord* record) const;
    void SetRecord(const SSndObjectRecord& record);
    // The 98-byte record and the module entries, each walked once for both directions. Written,
    // the record carries the object's module count and is followed by its modules; read, the
    // count comes back (0x8007000D when short, 0x8007049C for a wrong tag or CRC) and the modules
    // come from the manager's factories.
    HRESULT SyncRecord(CSaveSync& s, DWORD& moduleCount);
    HRESULT SyncModules(CSaveSync& s, DWORD count, CSndManager* factories);

    // At most 2047 characters, to the message callback.
    template <class... A>
    void ReportError(const WCHAR* format, const A&... args) {
        const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
        ReportErrorV(format, Platform::FormatArgs(packed, sizeof...(A)));
    }
    void ReportErrorV(const WCHAR* format, Platform::FormatArgs args);
    void SetMessageCallback(SndMessageCallback callback, DWORD user);
    // Logs the text as an error and has the main window show it in an error box.
    static void DefaultMessage(const WCHAR* text, DWORD user);

    const std::u16string& GetName() const { return m_Name; }
    void SetName(const WCHAR* name) { m_Name = name ? name : u""; }
    const std::u16string& GetSourceName() const { return m_SourceName; }
    CSndManager* GetManager() const { return m_pManager; }
    void SetManager(CSndManager* manager) { m_pManager = manager; }
    bool IsMatched() const { return (m_Matched & 1) != 0; }
    void SetMatched(bool on) { m_Matched = on ? 1 : 0; }
    CLumaviAudioPlayer& Player() { return m_Player; }

    // The task's functions.
    static STaskResult OnTaskFrame(CTaskInfo* task);
    static STaskResult OnTaskEnd(CTaskInfo* task);

private:
    void InrStopAndWait();
    HRESULT InrFailAndMute();

    std::u16string m_Name;
    std::u16string m_SourceName = u"???";
    CSndManager* m_pManager = nullptr;
    SndModuleList m_ModulesByKey;
    SndModuleList m_ModulesByOrder;
    DWORD m_Matched = 0;
    CTaskInfo* m_pTask = nullptr;
    DWORD m_Id = 0;
    DWORD m_State = 0;
    LONG m_SourceId = -1;
    DWORD m_Category = 0;
    LONG m_Volume = 0;
    LONG m_Pan = 0;
    CLumaviAudioPlayer m_Player;
    LONG m_AppliedVolume = 0;
    SndMessageCallback m_pfnMessage = DefaultMessage;
    DWORD m_UserValue = 0;
};

// A named set of modules kept in saved states; its id is the preset id. It never plays.
class CPresetModuleSet final : public CSndObject {
public:
    HRESULT Play() override { return S_OK; }
};

}  // namespace AdvSound
