// The choice commands: up to ten answers in the choice window, the pick stored 1-based in the
// scenario variable "rv" for the script to branch on. Choice lists texts; ChoiceEx gives each
// answer a condition (0 shown, 1 shown greyed, 2 left out). The answer count is the command
// record's word. While the window waits the bar and the system screens stay available; once
// picked, a choice point saves automatically when saving is allowed. Main thread only.
#pragma once

#include "Common/DirectGraphics/Surface.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/WindowControl/Dest.h"

constexpr DWORD CHOICE_TEXT_CHARS = 60;
constexpr UINT CHOICE_GLYPH_TEXTURE = 512;

class CQavWork_Dest : public IScriptCommandWork {
public:
    CQavWork_Dest();
    ~CQavWork_Dest() override;

    DWORD m_ParamCount = 0;
    SDestChoice m_Items[DEST_MAX_CHOICES];
    DWORD m_Count = 0;
    INT m_Picked = -1;  // written by the choice window
    CTextFieldCharTextureBuffer m_Glyphs;
    CSSurface m_Thumbnail;  // the choice point's save thumbnail
};

void SetChoiceScriptCommands(ScriptCommandHandler* table, DWORD count);
