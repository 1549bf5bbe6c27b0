#include "Common/AdvObject/AdvObjectModule.h"

#include <new>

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
    m_pFactory = nullptr;
    factory(this);
    return 0;
}

CModule* ModuleFactory_Null(CModule* module) {
    if (module) {
        delete module;
        return nullptr;
    }
    return new (std::nothrow) CModule_Null();
}

}  // namespace AdvObject
