/*
 * Gives modules their default behaviour: the optional hooks succeed without doing anything,
 * IsRunning answers false, and Release hands the module back to the factory that deletes it.
 */
#include "Common/AdvObject/AdvObjectModule.h"

#include "Lib/app/Log.h"

namespace AdvObject {

bool CModule::ApplyToImage(CImageBuffer::CImage*, void*, const RECT*, const SModuleDirtyRects*) {
    return true;
}

bool CModule::Update(DWORD) {
    return true;
}

bool CModule::IsRunning() {
    return false;
}

bool CModule::Finish() {
    return true;
}

DWORD CModule::Release() {
    ModuleFactory factory = m_pFactory;
    if (!factory) return 0;
    // Cleared before the call, because the factory deletes this module and no member may be
    // touched afterwards.
    m_pFactory = nullptr;
    factory(this);
    return 0;
}

CModule* ModuleFactory_Null(CModule* module) {
    return ModuleFactoryFor<CModule_Null>(module);
}

// The size must match exactly; a longer record is refused like a shorter one.
bool CheckModuleRecord(const CModule* module, const void* record, DWORD size, DWORD expected) {
    if (record && size == expected) return true;
    Log(SRC_LOC, LOG_ERROR, u"error : %s parameters of %u bytes%s, %u expected", module->GetName(), size,
        record ? u"" : u" (none given)", expected);
    return false;
}

}  // namespace AdvObject
