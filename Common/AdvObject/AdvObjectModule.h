// Modules: small plug-ins kept by a screen object under a key. Filters change the object's picture
// in its cells, motions its placement frame by frame; each reports what it dirties and saves its
// parameters. The manager makes them by kind through registered factories; a module is deleted by
// the factory that made it. Main thread only.
#pragma once

#include <new>
#include <string>

#include "Common/AdvObject/ImageBuffer.h"
#include "Common/SaveRecord/SaveSync.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"

namespace AdvObject {

class CObject;
class CModule;

// Called with null: a new module of its kind (null when out of memory). Called with a module:
// deletes it and answers null.
using ModuleFactory = CModule* (*)(CModule* module);

constexpr DWORD MODULE_STATE_FINISHED = 0x2;  // the owner removes and releases it after its update
constexpr DWORD MODULE_FLAG_NO_SAVE = 0x2;    // the owner must not be saved
constexpr DWORD MODULE_FLAG_NO_DIRTY = 0x4;   // adds no dirty rectangles
// GetDirtyRect answers.
constexpr int MODULE_DIRTY_RECT = 0;
constexpr int MODULE_DIRTY_WHOLE = 1;
constexpr int MODULE_DIRTY_NONE = 2;

constexpr DWORD MODULE_KIND_NULL = 0;
constexpr DWORD MODULE_KIND_PRESET = 1;
constexpr DWORD MODULE_KIND_FILTER_COLOR = 102;
constexpr DWORD MODULE_KIND_KEYFRAME_MOTION = 103;
constexpr DWORD MODULE_RECORD_HEADER_SIZE = 18;  // bytes of a saved module record before its parameters

// The dirty rectangles an object collected, in picture coordinates; null for the whole picture.
struct SModuleDirtyRects {
    const RECT* rects;
    DWORD count;
    RECT bounds;
};

class CModule {
public:
    CModule() = default;
    virtual ~CModule() = default;
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    virtual DWORD GetParamSize() const = 0;
    // The parameters as saved, little-endian, in one walk for both directions. Read, the module
    // takes them only when the whole walk succeeds; a failed walk answers E_FAIL.
    virtual HRESULT SyncParams(CSaveSync& s) = 0;
    // After creation and after a restore, once attached.
    virtual HRESULT Start() = 0;
    virtual bool GetDebugText(std::u16string* text) = 0;
    virtual BYTE GetKind() const = 0;
    virtual const WCHAR* GetName() const = 0;
    virtual DWORD GetFlags() = 0;
    // MODULE_DIRTY_RECT with the rectangle, MODULE_DIRTY_WHOLE or MODULE_DIRTY_NONE.
    virtual int GetDirtyRect(RECT* out) = 0;
    // The kind's parameter record; a wrong size or null is refused (logged, false).
    virtual bool SetParams(const void* record, DWORD size) = 0;
    virtual bool GetParams(void* record, DWORD size) = 0;
    // Works on the owner's cells in the page's system texture; reserved is always null.
    virtual bool ApplyToImage(CImageBuffer::CImage* page, void* reserved, const RECT* cells,
                              const SModuleDirtyRects* dirty);
    virtual bool Update(DWORD elapsed);
    virtual bool IsRunning();
    virtual bool Finish();

    // The factory deletes the module; without a factory nothing happens. Answers 0.
    DWORD Release();
    DWORD SaveSize() const { return GetParamSize() + MODULE_RECORD_HEADER_SIZE; }

    DWORD GetState() const { return m_State; }
    void SetState(DWORD state) { m_State = state; }
    DWORD GetKey() const { return m_Key; }
    void SetKey(DWORD key) { m_Key = key; }
    DWORD GetApplyOrder() const { return m_ApplyOrder; }
    DWORD GetUpdateOrder() const { return m_UpdateOrder; }
    void SetOrders(DWORD apply, DWORD update) {
        m_ApplyOrder = apply;
        m_UpdateOrder = update;
    }
    ModuleFactory GetFactory() const { return m_pFactory; }
    void SetFactory(ModuleFactory factory) { m_pFactory = factory; }
    CObject* GetOwner() const { return m_pOwner; }
    void SetOwner(CObject* owner) { m_pOwner = owner; }

private:
    DWORD m_State = 0;
    DWORD m_Key = 0;
    DWORD m_ApplyOrder = 0;
    DWORD m_UpdateOrder = 0;
    ModuleFactory m_pFactory = nullptr;
    CObject* m_pOwner = nullptr;
};

// Kind 0: does nothing and succeeds at everything.
class CModule_Null : public CModule {
public:
    DWORD GetParamSize() const override { return 0; }
    HRESULT SyncParams(CSaveSync&) override { return S_OK; }
    HRESULT Start() override { return S_OK; }
    bool GetDebugText(std::u16string*) override { return true; }
    BYTE GetKind() const override { return static_cast<BYTE>(MODULE_KIND_NULL); }
    const WCHAR* GetName() const override { return u"null"; }
    DWORD GetFlags() override { return 0; }
    int GetDirtyRect(RECT*) override { return MODULE_DIRTY_NONE; }
    // Any record is taken and ignored.
    bool SetParams(const void*, DWORD) override { return true; }
    bool GetParams(void*, DWORD) override { return true; }
};

// The factory of a module class: a new T, or the given module deleted.
template <class T>
CModule* ModuleFactoryFor(CModule* module) {
    if (module) {
        delete module;
        return nullptr;
    }
    return new (std::nothrow) T();
}

CModule* ModuleFactory_Null(CModule* module);

// The check SetParams and GetParams make: a record of exactly the kind's own size (logged when not).
bool CheckModuleRecord(const CModule* module, const void* record, DWORD size, DWORD expected);

// A kind's parameter record P walked through its field list (its fields in their saved order):
// read whole or not at all. A failed walk answers E_FAIL, logged at the caller's place with the
// kind.
template <class P, size_t N>
HRESULT SyncParamRecord(P* params, void (*fields)(P&, SBufferItem (&)[N]), CSaveSync& s, const SSrcLoc* where,
                        const WCHAR* kind) {
    P walked = *params;
    SBufferItem items[N];
    fields(walked, items);
    for (const SBufferItem& item : items)
        s.Bytes(item.data, item.size, kind);
    if (FAILED(s.Result())) return LogHr(E_FAIL, where, LOG_ERROR, u"error : %s parameters", kind);
    *params = walked;
    return S_OK;
}

// SetParams and GetParams of a kind whose parameter record is P.
template <class P>
bool SetParamRecord(const CModule* module, P* params, const void* record, DWORD size) {
    if (!CheckModuleRecord(module, record, size, sizeof(P))) return false;
    *params = *static_cast<const P*>(record);
    return true;
}

template <class P>
bool GetParamRecord(const CModule* module, const P& params, void* record, DWORD size) {
    if (!CheckModuleRecord(module, record, size, sizeof(P))) return false;
    *static_cast<P*>(record) = params;
    return true;
}

}  // namespace AdvObject
