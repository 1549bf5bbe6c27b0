// The current scene's state that a save keeps: the running script and its position and digest,
// the call stack of scenario calls, the scene title shown in save slots, the message text's style
// and a recovery-point script name. Main thread only.
//
// Saved as the record "LSNP" then the list "CLST":
//   "LSNP"  "LSNP", u32 version 1, title (its first 18 units), scenario name (first 64 units),
//           script offset, task value, digest (16), recovery name (first 64 units), 10 values,
//           bust-up mode, title stack (10 x 37 units), stack depth, CRC-16 of all: 1114 bytes
//   "CLST"  "CLST", u32 0, u32 frame count n, CRC-16; then n frames bottom first, each the file
//           name (first 64 units), the return label (first 64 units), u32 task value, u8 flag
//           and the CRC-16 of those 261 bytes
// Names read back are zeroed first and end at their last stored unit, so a save can't bring an
// unterminated name into a path or a caption.
#pragma once

#include <deque>

#include "Lib/app/File.h"
#include "Platform/win/WinError.h"

constexpr DWORD SCENE_NAME_MAX = 128;
constexpr DWORD SCENE_TITLE_MAX = 36;
constexpr DWORD SCENE_TITLE_STACK_DEPTH = 10;
constexpr DWORD SCENE_VALUE_COUNT = 10;
constexpr DWORD SCENE_DIGEST_SIZE = 16;
constexpr DWORD SCENE_PARAM_RECORD_SIZE = 1114;
constexpr DWORD SCENE_CALL_LIST_HEADER_SIZE = 14;
constexpr DWORD SCENE_CALL_FRAME_RECORD_SIZE = 263;
constexpr HRESULT E_CALL_STACK_EMPTY = MakeHr(0x80070103);  // HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS)

// The indexes of the scene values (value n of the record is index n - 1).
enum ESceneValue : DWORD {
    SCENE_VALUE_SCENE = 1,
    SCENE_VALUE_FONT_SCALE = 4,
    SCENE_VALUE_FONT_COLOR = 5,
    SCENE_VALUE_FONT_SUB_COLOR = 6,
    SCENE_VALUE_FONT_SUB_COLOR2 = 7,
    SCENE_VALUE_TEXT_OUTPUT = 9,
};

// One entry of the script call stack: the calling script, the return point to resume at (a
// name of that script's return-point table), the scenario work's source line at the call, and
// whether the return drops an argument level of the parameter stack.
struct SScriptCallFrame {
    WCHAR scenario[SCENE_NAME_MAX + 1];
    WCHAR label[SCENE_NAME_MAX + 1];
    DWORD sourceLine;
    DWORD popsArguments;
};

// The saved block of the scene, in its stored order.
struct SSceneParamBlock {
    WCHAR title[SCENE_TITLE_MAX + 1];
    WCHAR scenarioName[SCENE_NAME_MAX + 1];
    DWORD scriptOffset;
    DWORD scriptTaskValue;
    BYTE scenarioDigest[SCENE_DIGEST_SIZE];
    WCHAR recoveryName[SCENE_NAME_MAX + 1];
    DWORD values[SCENE_VALUE_COUNT];
    DWORD bustupMode;
    WCHAR titleStack[SCENE_TITLE_STACK_DEPTH][SCENE_TITLE_MAX + 1];
    DWORD titleStackDepth;
};
static_assert(sizeof(SSceneParamBlock) == 1404);

class CLocalSceneParam {
public:
    CLocalSceneParam();
    virtual ~CLocalSceneParam() = default;

    // Zero block, scenario "main", font scale 100, font colour 0xFFFFFF, an empty call stack.
    void Reset();
    // E_INVALIDARG for null; a longer name is cut to 128 characters and 0x8007007A answered.
    HRESULT SetScenarioName(const WCHAR* name);
    const WCHAR* GetScenarioName() const { return m_Block.scenarioName; }
    HRESULT SetRecoveryName(const WCHAR* name);
    const WCHAR* GetRecoveryName() const { return m_Block.recoveryName; }

    // The scene title: at most 36 characters are kept. Get copies the whole title (37 units).
    void SetSceneTitle(const WCHAR* text, DWORD count);
    void GetSceneTitle(WCHAR* buffer) const;
    const WCHAR* GetSceneTitle() const { return m_Block.title; }
    // The current title onto the stack: E_FAIL (logged) when 10 are pushed, the stack unchanged.
    HRESULT PushSceneTitle();
    // The top entry back as the title: 0x80070103 (logged) when the stack is empty.
    HRESULT PopSceneTitle();
    void ClearSceneTitleStack() { m_Block.titleStackDepth = 0; }
    DWORD GetSceneTitleStackDepth() const { return m_Block.titleStackDepth; }

    // The byte offset of the current command in the compiled script, and the scenario work's
    // value kept beside it (its source line).
    void SetScriptOffset(DWORD offset) { m_Block.scriptOffset = offset; }
    DWORD GetScriptOffset() const { return m_Block.scriptOffset; }
    void SetScriptTaskValue(DWORD value) { m_Block.scriptTaskValue = value; }
    DWORD GetScriptTaskValue() const { return m_Block.scriptTaskValue; }
    // The MD5 digest of the running script file (16 bytes); null clears it.
    void SetScenarioDigest(const BYTE* digest);
    const BYTE* GetScenarioDigest() const { return m_Block.scenarioDigest; }

    // The message text's style: size in percent (10..1000, else E_INVALIDARG, logged), colour and
    // sub colours (0xBBGGRR).
    HRESULT SetFontScale(DWORD scale);
    DWORD GetFontScale() const { return m_Block.values[SCENE_VALUE_FONT_SCALE]; }
    void SetFontColor(DWORD colour) { m_Block.values[SCENE_VALUE_FONT_COLOR] = colour; }
    DWORD GetFontColor() const { return m_Block.values[SCENE_VALUE_FONT_COLOR]; }
    void SetFontSubColor(DWORD colour) { m_Block.values[SCENE_VALUE_FONT_SUB_COLOR] = colour; }
    DWORD GetFontSubColor() const { return m_Block.values[SCENE_VALUE_FONT_SUB_COLOR]; }
    void SetFontSubColor2(DWORD colour) { m_Block.values[SCENE_VALUE_FONT_SUB_COLOR2] = colour; }
    // Only 0, the message window, is a destination; others E_INVALIDARG (logged).
    HRESULT SetTextOutput(DWORD output);
    // The message window that text goes to.
    LONG GetWindowIndex() const { return static_cast<LONG>(m_Block.values[SCENE_VALUE_TEXT_OUTPUT]); }
    void SetSceneValue(DWORD value) { m_Block.values[SCENE_VALUE_SCENE] = value; }
    // The low four bits are kept.
    void SetBustupMode(DWORD mode) { m_Block.bustupMode = mode & 0xF; }
    DWORD GetBustupMode() const { return m_Block.bustupMode; }

    // E_INVALIDARG for null; E_OUTOFMEMORY when the stack cannot grow.
    HRESULT PushCallFrame(const SScriptCallFrame* frame);
    // Copies the top frame out and removes it: E_INVALIDARG for null, E_CALL_STACK_EMPTY
    // (logged) when the stack is empty.
    HRESULT PopCallFrame(SScriptCallFrame* frame);
    DWORD GetCallStackDepth() const { return static_cast<DWORD>(m_CallStack.size()); }

    // The other's block and call stack; E_INVALIDARG for null.
    HRESULT CopyFrom(const CLocalSceneParam* other);
    // A block alone; E_INVALIDARG for null.
    HRESULT CopyBlock(const SSceneParamBlock* block);
    const SSceneParamBlock& GetBlock() const { return m_Block; }

    // "LSNP" then "CLST" at the handle's position; E_INVALIDARG for an invalid handle. Read:
    // "LSNP" with another tag, version (logged "invalid format version : %u") or CRC is
    // 0x80040205; "CLST" with another tag or a wrong CRC 0x8007049C; a short file its error.
    // A failed read keeps what was read before it.
    HRESULT Write(HANDLE file) const;
    HRESULT Read(HANDLE file);
    HRESULT WriteCallStack(HANDLE file) const;
    HRESULT ReadCallStack(HANDLE file);

private:
    SSceneParamBlock m_Block;
    std::deque<SScriptCallFrame> m_CallStack;
};
