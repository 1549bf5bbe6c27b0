/*
 * Turns an input action's mask into its label or help text, and a save kind into its letters. Both
 * text functions search one constant table through FindAction, so the two texts of an action come
 * from the same row. The answers point at string literals, which stay valid throughout and are not
 * to be freed.
 */
#include "Common/GameRes/GameLabels.h"

namespace {

struct SInputActionText {
    DWORD low;
    DWORD high;
    const WCHAR* label;
    const WCHAR* help;
};

// In the order of the action bits, ended by the row of no action.
constexpr SInputActionText kActions[] = {
    {0x1, 0, u"左クリック", u""},
    {0x2, 0, u"右クリック", u""},
    {0x4, 0, u"中クリック", u""},
    {0x8, 0, u"選択/移動 ↑", u"上方向に移動/上の項目を選択します。"},
    {0x10, 0, u"選択/移動 ↓", u"下方向に移動/下の項目を選択します。"},
    {0x20, 0, u"選択/移動 ←", u"左方向に移動/左の項目を選択します。"},
    {0x40, 0, u"選択/移動 →", u"右方向に移動/右の項目を選択します。"},
    {0x80, 0, u"決定", u"決定します。"},
    {0x100, 0, u"キャンセル", u"キャンセルします。"},
    {0x200, 0, u"メニュー", u"メニューを表示します。"},
    {0x400, 0, u"前切替", u"スクロール↑/前のページに切り替え。"},
    {0x800, 0, u"次切替", u"スクロール↓/次のページに切り替え。"},
    {0x1000, 0, u"早送り", u"押している間、テキストを早送りします。"},
    {0x2000, 0, u"スキップモード", u"スキップモードの ON/OFF をします。"},
    {0x4000, 0, u"オートモード", u"オートモードの ON/OFF をします。"},
    {0x8000, 0, u"バックログ", u"バックログを表示します。"},
    {0x10000, 0, u"ウインドウの表示/消去", u"ウインドウ類の表示/消去を行います。"},
    {0x80000, 0, u"設定", u"設定ダイアログを表示します。"},
    {0x100000, 0, u"セーブ", u"セーブ画面を表示します。"},
    {0x200000, 0, u"ロード", u"ロード画面を表示します。"},
    {0x400000, 0, u"クイックセーブ", u"クイックセーブを行います。"},
    {0x800000, 0, u"クイックロード", u"クイックロードを行います。"},
    {0, 0, u"なし", u""},
};

// Compares whole masks, not single bits: a combination such as 0x3 matches no row and gives null,
// while (0, 0) finds the last row as an ordinary match.
const SInputActionText* FindAction(DWORD low, DWORD high) {
    for (const SInputActionText& row : kActions) {
        if (row.low == low && row.high == high) return &row;
    }
    return nullptr;
}

}  // namespace

const WCHAR* GetInputActionLabel(DWORD low, DWORD high) {
    const SInputActionText* row = FindAction(low, high);
    return row ? row->label : u"unknown";
}

const WCHAR* GetInputActionHelp(DWORD low, DWORD high) {
    const SInputActionText* row = FindAction(low, high);
    return row ? row->help : u"unknown";
}

// The kind is unsigned, so a -1 passed in also fails the bound and gives "Un".
const WCHAR* GetSaveKindLetter(DWORD kind) {
    static constexpr const WCHAR* kLetters[] = {u"N", u"H", u"SH", u"Sp"};
    return kind < 4 ? kLetters[kind] : u"Un";
}
