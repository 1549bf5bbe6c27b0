#include "Common/SettingScreen/SettingListPropProc.h"

#include "Common/SettingScreen/KeyEditBox.h"
#include "Common/SettingScreen/SettingPageProc.h"
#include "Lib/app/Log.h"
#include "Platform/win/Format.h"

// What every page shares; each page or small group of pages lives in a file of its own
// (SettingSoundPage.cpp, SettingTextPage.cpp, SettingGeneralPages.cpp, SettingKeyPage.cpp,
// SettingCharacterPage.cpp, SettingPadPages.cpp).

const SSettingDescRow kNoDescriptions[] = {{{}, nullptr}};

void ValueToSlider(CDialogState& page, WORD id, LONG min, LONG max, LONG value, LONG steps) {
    if (min == max) {
        Log(SRC_LOC, LOG_ERROR, u"setting page : slider %u : empty range %d", id, min);
        return;
    }
    const double position = static_cast<double>(value - min) * steps / (max - min) + 0.5;
    page.SetTrackbarPos(id, static_cast<int>(position));
}

void SetSlider(CDialogState& page, WORD id, LONG min, LONG max, LONG value, LONG steps) {
    page.SetTrackbarRange(id, 0, steps);
    ValueToSlider(page, id, min, max, value, steps);
}

LONG SliderToValue(const CDialogState& page, WORD id, LONG min, LONG max, LONG steps) {
    if (steps <= 0) {
        Log(SRC_LOC, LOG_ERROR, u"setting page : slider %u : %d steps", id, steps);
        return 0;
    }
    return min + (max - min) * page.GetTrackbarPos(id) / steps;
}

const WCHAR* InrDescription(const SSettingDescRow* table, WORD id) {
    for (const SSettingDescRow* row = table; row && row->text; ++row)
        for (WORD c : row->ids)
            if (c != 0 && c == id) return row->text;
    return nullptr;
}

std::u16string InrSeconds(DWORD ms) {
    return Platform::Format(u"%.1f 秒", static_cast<double>(ms) / 1000.0);
}

// The pads of a pad list: "なし" first when asked, then the 16 pads by their own pad objects. A
// listed pad is taken over by the settings window (the window the sheet is drawn in), exclusively
// and in the background; its next poll acquires it again.
void InrFillPadList(CDialogState& page, WORD id, CSettingWork& work, bool none) {
    if (none) page.AddListEntry(id, u"なし", 0);
    const CDialogState* sheet = work.m_frame ? work.m_frame->GetDialog() : nullptr;
    const HWND sheetWindow = sheet ? sheet->Owner() : nullptr;
    for (DWORD n = 0; n < KEY_EDIT_PADS; ++n) {
        IDirectInputDevice8* device = work.m_pads[n].GetDevice();
        DIDEVICEINSTANCEW instance{};
        instance.dwSize = sizeof(instance);
        if (device) {
            device->Unacquire();
            const HRESULT hr = device->SetCooperativeLevel(sheetWindow, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
            if (FAILED(hr))
                Log(SRC_LOC, LOG_ERROR,
                    u"setting : game controller %u : its cooperative level on the settings window could not be set : hr=0x%08X",
                    n + 1, static_cast<unsigned>(hr));
        }
        if (device && SUCCEEDED(device->GetDeviceInfo(&instance)))
            page.AddListEntry(id, Platform::Format(u"ゲームコントローラ %u - %s", n + 1,
                                                   static_cast<const WCHAR*>(instance.tszInstanceName)), n + 1);
        else
            page.AddListEntry(id, Platform::Format(u"ゲームコントローラ %u", n + 1), n + 1);
    }
}

void InrShowPadNotice(CDialogState& page, bool off) {
    page.ShowItem(IDC_PAD_NOTICE, off);
    page.ShowItem(IDC_PAD_NOTICE_ICON, off);
}

namespace {

class CNullPage final : public IListPropPageProc {
public:
    void OnInitDialog(CDialogState&, void*, LPARAM) override {}
    void OnDestroy(CDialogState&, void*) override {}
};

}  // namespace

IListPropPageProc* SettingNullPageProc() { return InrPageProc<CNullPage>(); }
