// The script commands that put text on the screen: the text command with its name line, lines,
// voice and ruby; lines, pages and ruby of the message; fonts and colours; the message window;
// MultiSpeak voices, the text feed mode and auto-play. A text command hands its text over to the
// wait works of TextWait.h. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/TextControl/TextInfoBuffer.h"
#include "Lib/user/QbtsStream.h"

constexpr HRESULT E_TEXT_COMMAND_CORRUPT = MakeHr(0x8007049C);
// The text command's flags.
constexpr WORD TEXT_FLAG_NAME = 0x01;               // line 1 is the speaker's name
constexpr WORD TEXT_FLAG_SPEAKER_FROM_NAME = 0x10;  // the speaker may be found from the name line
constexpr WORD TEXT_FLAG_SPEAKER_FROM_VOICE = 0x20;
constexpr DWORD TEXT_RUBY_MAX = 1024;

// One text command: what the wait works show, and how many records to pass when the page closes.
class CQavWork_Text : public IScriptCommandWork {
public:
    CQavWork_Text() : m_Stream(1024) {}
    void Clear();

    DWORD m_ParamCount = 0;
    WORD m_Flags = 0;
    DWORD m_VoiceId = 0;
    DWORD m_TextNumber = 0;
    BYTE m_Reserved = 0;
    BYTE m_AutoPlay = 0;
    CQbtsStream m_Stream;             // one record a line
    CTextRubyInfoBuffer m_Ruby;       // 0-based, relative to the text
    bool m_Read = false;              // the text's already-read bit when the command ran
};

// A page break outside automatic line breaks.
class CQavWork_TextBreak : public IScriptCommandWork {
public:
    DWORD m_Window = 0;
    DWORD m_TextNumber = 0;
};

// The wait for the message window's show or hide motion (command 64).
class CQavWork_TextWndAnimWait : public IScriptCommandWork {
public:
    void* m_Reserved = nullptr;
    BYTE m_Skippable = 0;
};

// The text command under the cursor into the work: its parameters set up, its info record (text
// number, voice, name flag), its lines into the stream and its ruby records into the buffer. A
// command whose line and ruby counts with the info record do not make its parameter count is
// corrupt (0x8007049C, logged) before any parameter is read; so is a ruby record ReadRubyRecord
// refuses. Leaves the cursor on the command's last record.
HRESULT ReadTextCommand(CParamAccess3* access, CQavWork_Text* work);
// One ruby record's data block {u16 line, u16 column, u16 base count, u16 type, u32 masked length,
// masked text}: E_INVALIDARG without a value or entry, E_FAIL when the record has no data block,
// 0x8007049C (logged) for a line, column or base count of 0, a length outside 1..1024 or one the
// block does not hold. The entry's text points into `text`.
HRESULT ReadRubyRecord(const SParamValue* value, STextRubyInfo* entry, std::string* text);

// The handlers of this file into the command table.
void SetTextScriptCommands(ScriptCommandHandler* table, DWORD count);
