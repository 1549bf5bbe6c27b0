// The boot settings dialog: before the device starts, it lets the player choose the adapter,
// the screen mode and the drawing options, offering only what the machine can run, unless the
// settings say it need not open and the stored choice can still start. Main thread only.
#pragma once

#include "Platform/ui/DialogState.h"
#include "Platform/win/WinTypes.h"

class IDirect3D9;
struct SBootParam;
class CDeviceInfoList;

// False (logged) for a null window, parameter record or Direct3D object, and when the dialog
// ends otherwise than with OK (cancel, no usable device); true with the parameters filled and,
// when position is given, the centre of the dialog's window. A null device list: a local one.
bool RunBootSettingDialog(HINSTANCE instance, HWND owner, IDirect3D9* d3d, SBootParam* params,
                          CDeviceInfoList* devices, POINT* position);

// The control table of the dialog.
const Platform::Ui::SDialogTemplate& BootSettingDialogTemplate();

// The centre of a window rectangle, odd sizes rounded up to even first.
POINT BootDialogCentre(const RECT& window);

// The dialog's logic, driven by control id; RunBootSettingDialog hosts it, tests drive it
// through a dialog state alone.
class CBootSettingDialog final : public Platform::Ui::IDialogHandler {
public:
    CBootSettingDialog(IDirect3D9* d3d, SBootParam* params, CDeviceInfoList* devices, POINT* position);

    void OnInitDialog(Platform::Ui::CDialogState& dialog) override;
    void OnCommand(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnSelectionChange(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnMouseMove(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnTimer(Platform::Ui::CDialogState& dialog, UINT_PTR timer) override;

private:
    enum EFill : int { FILL_DEVICE_TYPE, FILL_CHECKS, FILL_SCREEN_MODE, FILL_COLOURS, FILL_FILTER, FILL_MULTISAMPLE };

    void InrFillMonitors(Platform::Ui::CDialogState& dialog, DWORD_PTR want);
    // Refills the lists from the stage on, each keeping its value when still offered.
    void InrFillFrom(Platform::Ui::CDialogState& dialog, int first, int last);
    bool InrFillList(Platform::Ui::CDialogState& dialog, WORD id, DWORD_PTR want);
    void InrUpdateChecks(Platform::Ui::CDialogState& dialog);
    bool InrSelected(const Platform::Ui::CDialogState& dialog, WORD id, DWORD_PTR* data) const;
    class CDeviceInfo* InrAdapter(const Platform::Ui::CDialogState& dialog) const;
    const class CDeviceModeInfo* InrMode(const Platform::Ui::CDialogState& dialog) const;
    bool InrValidate(const Platform::Ui::CDialogState& dialog) const;
    void InrEnableOk(Platform::Ui::CDialogState& dialog);
    void InrOk(Platform::Ui::CDialogState& dialog);

    IDirect3D9* m_d3d;
    SBootParam* m_params;
    CDeviceInfoList* m_devices;
    POINT* m_position;
    bool m_openedWithSwitchOn = true;
    bool m_storedFound = true;  // every stored value was offered when the lists were first filled
    bool m_filling = false;
};
