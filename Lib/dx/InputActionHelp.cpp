/*
 * Looks up the display texts of an input action in a fixed table, comparing the whole mask and
 * answering a reference to static data that stays valid for the whole run.
 */
#include "Lib/dx/InputActionHelp.h"

namespace {

constexpr SInputActionHelp HELP_ROWS[] = {
    {0x1, u"左クリック", u""},
    {0x2, u"右クリック", u""},
    {0x4, u"中クリック", u""},
    {0x8, u"選択/移動 ↑", u"上方向に移動/上の項目を選択します。"},
    {0x10, u"選択/移動 ↓", u"下方向に移動/下の項目を選択します。"},
    {0x20, u"選択/移動 ←", u"左方向に移動/左の項目を選択します。"},
    {0x40, u"選択/移動 →", u"右方向に移動/右の項目を選択します。"},
    {0x80, u"決定", u"決定します。"},
    {0x100, u"キャンセル", u"キャンセルします。"},
    {0x200, u"メニュー", u"メニューを表示します。"},
    {0x400, u"前切替", u"スクロール↑/前のページに切り替え。"},
    {0x800, u"次切替", u"スクロール↓/次のページに切り替え。"},
    {0x1000, u"早送り", u"押している間、テキストを早送りします。"},
    {0x2000, u"スキップモード", u"スキップモードの ON/OFF をします。"},
    {0x4000, u"オートモード", u"オートモードの ON/OFF をします。"},
    {0x8000, u"バックログ", u"バックログを表示します。"},
    {0x10000, u"ウインドウの表示/消去", u"ウインドウ類の表示/消去を行います。"},
    {0x80000, u"設定", u"設定ダイアログを表示します。"},
    {0x100000, u"セーブ", u"セーブ画面を表示します。"},
    {0x200000, u"ロード", u"ロード画面を表示します。"},
    {0x400000, u"クイックセーブ", u"クイックセーブを行います。"},
    {0x800000, u"クイックロード", u"クイックロードを行います。"},
    {0, u"なし", u""},
};
// 22 actions and the row for 0; a row added or removed has to change this number too.
static_assert(sizeof(HELP_ROWS) / sizeof(HELP_ROWS[0]) == 23);

constexpr SInputActionHelp UNKNOWN_ROW{0, u"unknown", u"unknown"};

}  // namespace

const SInputActionHelp& FindInputActionHelp(ULONGLONG mask) {
    // A combined mask such as 0x3 matches no row. Mask 0 finds the table's last row, not
    // UNKNOWN_ROW, although both hold 0.
    for (const SInputActionHelp& row : HELP_ROWS) {
        if (row.mask == mask) return row;
    }
    return UNKNOWN_ROW;
}
