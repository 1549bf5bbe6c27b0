// The sheet's dialog forms (its dialog resources) and its page table.
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingListPropProc.h"
#include "Platform/win/MessageBox.h"

using Platform::Ui::EControlKind;
using Platform::Ui::IDC_STATIC;
using Platform::Ui::SDialogTemplate;

namespace {

using K = EControlKind;

// Rectangles in these forms are left, top, right, bottom, not width and height. The
// IDC_SETTING_PAGE area spans 112 to 399 and 4 to 213, which is 287 by 209, the size that most
// page forms below declare. Changing either size means changing the other, and then the
// description box at 216 and the button row at 286 have to move as well. The sheet itself ends at
// 406 by 306, four units past the right and bottom edges of its content.
const SDialogTemplate kSheet{
    u"環境設定",
    {406, 306},
    {
        {IDC_SETTING_TREE, K::Label, u"", {4, 4, 108, 302}},
        {IDC_SETTING_PAGE, K::Label, u"", {112, 4, 399, 213}},
        {IDC_STATIC, K::GroupBox, u"説明", {112, 216, 402, 282}},
        {IDC_SETTING_DESCRIPTION, K::Label, u"", {118, 228, 397, 277}},
        {IDOK, K::DefaultButton, u"OK", {112, 286, 166, 300}},
        {IDCANCEL, K::Button, u"キャンセル", {170, 286, 224, 300}},
        {IDC_SETTING_RESET_ALL, K::Button, u"全て初期化(&X)", {228, 286, 290, 300}},
        {IDC_SETTING_RESET_PAGE, K::Button, u"現在のページを初期化(&U)", {294, 286, 402, 300}},
        {IDC_SETTING_HELP, K::Button, u"ヘルプ(&H)", {360, 270, 402, 284}, true, true},
    }};

// A form with the full page size and no controls. The page table has no row for it, so it is
// reached through FindSettingDialogForm by its own id.
const SDialogTemplate kEmptyPage{u"", {287, 209}, {}};

// Form of the table's key configuration row, number 20, which is the parent of the keyboard and
// the two controller key pages. It holds one sentence sending the user to the list on the left, so
// it has nothing to read, save or reset.
const SDialogTemplate kKeyConfigPage{
    u"",
    {287, 209},
    {{IDC_STATIC, K::Label, u"左の一覧からキー設定を変更したいデバイスの種類を選択してください。", {6, 6, 280, 30}}}};

// A volume column: label, vertical trackbar, value, and the play switch when it has one. The music's
// group holds two columns, the second wide enough for its label; four groups of one follow.
constexpr LONG kFadedColumn = 48;
// The music group box runs from 2 to kFirstGroup - 2 = 102, which leaves two units before the next
// box at 104. Its right edge and the end of the faded label are computed from this value, so
// moving it resizes the music group and shifts the four groups after it together.
constexpr LONG kFirstGroup = 104;
// Distance from one group's left edge to the next. The boxes are 44 wide, leaving a gap of two.
// The last one spans 242 to 286 on a page 287 wide, so neither a wider step nor a fifth group fits
// without laying out the row again.
constexpr LONG kGroup = 46;
// Left edge of the single-column group n, counted from 0 after the music group. Group(2) is 104 +
// 2 * 46 = 196, so the movie trackbar, placed at Group(2) + 10, starts at 206. The page uses n
// from 0 to 3.
constexpr LONG Group(LONG n) {
    return kFirstGroup + n * kGroup;
}

// The last of the three flags on the volume trackbars makes them vertical, matching their 24 by 74
// rectangles; the fade time trackbar is 140 by 12 and goes without it. The faded volume has a
// label, trackbar and value but no play switch, so code that walks the columns can't expect one
// everywhere. The fade time row and the switch about waiting for the fade start at 16 instead of 6
// to show that they belong under the fade switch.
const SDialogTemplate kSoundPage{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"ＢＧＭ", {2, 0, kFirstGroup - 2, 122}},
        {IDC_SOUND_BGM_LABEL, K::Label, u"音量(&B)", {6, 10, 46, 20}},
        {IDC_SOUND_BGM, K::Trackbar, u"", {12, 22, 36, 96}, false, false, true},
        {IDC_SOUND_BGM_VALUE, K::Label, u"", {10, 98, 46, 108}},
        {IDC_SOUND_BGM_PLAY, K::CheckBox, u"再生(&N)", {6, 108, 46, 120}},
        {IDC_SOUND_FADED_LABEL, K::Label, u"フェード後(&D)", {kFadedColumn, 10, kFirstGroup - 4, 20}},
        {IDC_SOUND_FADED, K::Trackbar, u"", {kFadedColumn + 10, 22, kFadedColumn + 34, 96}, false, false, true},
        {IDC_SOUND_FADED_VALUE, K::Label, u"", {kFadedColumn + 8, 98, kFadedColumn + 44, 108}},
        {IDC_STATIC, K::GroupBox, u"効果音", {Group(0), 0, Group(0) + 44, 122}},
        {IDC_SOUND_SE_LABEL, K::Label, u"音量(&S)", {Group(0) + 4, 10, Group(0) + 42, 20}},
        {IDC_SOUND_SE, K::Trackbar, u"", {Group(0) + 10, 22, Group(0) + 34, 96}, false, false, true},
        {IDC_SOUND_SE_VALUE, K::Label, u"", {Group(0) + 8, 98, Group(0) + 42, 108}},
        {IDC_SOUND_SE_PLAY, K::CheckBox, u"再生(&L)", {Group(0) + 2, 108, Group(0) + 42, 120}},
        {IDC_STATIC, K::GroupBox, u"音声", {Group(1), 0, Group(1) + 44, 122}},
        {IDC_SOUND_VOICE_LABEL, K::Label, u"音量(&V)", {Group(1) + 4, 10, Group(1) + 42, 20}},
        {IDC_SOUND_VOICE, K::Trackbar, u"", {Group(1) + 10, 22, Group(1) + 34, 96}, false, false, true},
        {IDC_SOUND_VOICE_VALUE, K::Label, u"", {Group(1) + 8, 98, Group(1) + 42, 108}},
        {IDC_SOUND_VOICE_PLAY, K::CheckBox, u"再生(&K)", {Group(1) + 2, 108, Group(1) + 42, 120}},
        {IDC_STATIC, K::GroupBox, u"ムービー", {Group(2), 0, Group(2) + 44, 122}},
        {IDC_SOUND_MOVIE_LABEL, K::Label, u"音量(&V)", {Group(2) + 4, 10, Group(2) + 42, 20}},
        {IDC_SOUND_MOVIE, K::Trackbar, u"", {Group(2) + 10, 22, Group(2) + 34, 96}, false, false, true},
        {IDC_SOUND_MOVIE_VALUE, K::Label, u"", {Group(2) + 8, 98, Group(2) + 42, 108}},
        {IDC_SOUND_MOVIE_PLAY, K::CheckBox, u"再生(&K)", {Group(2) + 2, 108, Group(2) + 42, 120}},
        {IDC_STATIC, K::GroupBox, u"システム", {Group(3), 0, Group(3) + 44, 122}},
        {IDC_SOUND_SYSTEM_LABEL, K::Label, u"音量(&E)", {Group(3) + 4, 10, Group(3) + 42, 20}},
        {IDC_SOUND_SYSTEM, K::Trackbar, u"", {Group(3) + 10, 22, Group(3) + 34, 96}, false, false, true},
        {IDC_SOUND_SYSTEM_VALUE, K::Label, u"", {Group(3) + 8, 98, Group(3) + 42, 108}},
        {IDC_SOUND_SYSTEM_PLAY, K::CheckBox, u"再生(&J)", {Group(3) + 2, 108, Group(3) + 42, 120}},
        {IDC_SOUND_FADE_ON_VOICE, K::CheckBox, u"音声再生時に BGM をフェード(&F)", {6, 128, 280, 140}},
        {IDC_SOUND_FADE_TIME_LABEL, K::Label, u"フェード時間(&T) :", {16, 146, 88, 156}},
        {IDC_SOUND_FADE_TIME, K::Trackbar, u"", {90, 144, 230, 156}},
        {IDC_SOUND_FADE_TIME_VALUE, K::Label, u"", {234, 146, 282, 156}},
        {IDC_SOUND_VOICE_WAITS_FOR_FADE, K::CheckBox, u"フェードが終わるまで音声を再生しない(&G)", {16, 162, 280, 174}},
        {IDC_SOUND_STOP_VOICE_ON_PAGE, K::CheckBox, u"ページ送りの時に音声を停止(&A)", {6, 180, 280, 192}},
    }};

// The four trackbars share the span 86 to 242, with a word at each end. The speed row reads fast
// on the left and slow on the right, so moving right means slower text, just as moving right in
// the two waiting rows means a longer wait. Keep that direction in mind when turning positions
// into values. The nine check boxes step by 12 from 84, and the last ends at 191, which leaves
// room for one more row at 192 to 203.
const SDialogTemplate kTextPage{
    u"",
    {287, 209},
    {
        {IDC_TEXT_OPACITY_LABEL, K::Label, u"不透明度(&W)", {6, 4, 62, 14}},
        {IDC_TEXT_OPACITY_LOW, K::Label, u"透明", {64, 4, 84, 14}},
        {IDC_TEXT_OPACITY, K::Trackbar, u"", {86, 2, 242, 14}},
        {IDC_TEXT_OPACITY_HIGH, K::Label, u"不透明", {246, 4, 282, 14}},
        {IDC_TEXT_SPEED_LABEL, K::Label, u"速度(&C)", {6, 20, 62, 30}},
        {IDC_TEXT_SPEED_FAST, K::Label, u"速い", {64, 20, 84, 30}},
        {IDC_TEXT_SPEED, K::Trackbar, u"", {86, 18, 242, 30}},
        {IDC_TEXT_SPEED_SLOW, K::Label, u"遅い", {246, 20, 282, 30}},
        {IDC_TEXT_AUTO_WAIT_LABEL, K::Label, u"改頁待ち", {6, 36, 38, 46}},
        {IDC_TEXT_AUTO_BASE_LABEL, K::Label, u"基本(&P)", {38, 36, 66, 46}},
        {IDC_TEXT_AUTO_BASE_SHORT, K::Label, u"短い", {66, 36, 84, 46}},
        {IDC_TEXT_AUTO_BASE, K::Trackbar, u"", {86, 34, 242, 46}},
        {IDC_TEXT_AUTO_BASE_LONG, K::Label, u"長い", {246, 36, 282, 46}},
        {IDC_TEXT_AUTO_PER_CHAR_LABEL, K::Label, u"文字単位(&O)", {6, 52, 62, 62}},
        {IDC_TEXT_AUTO_PER_CHAR_SHORT, K::Label, u"短い", {64, 52, 84, 62}},
        {IDC_TEXT_AUTO_PER_CHAR, K::Trackbar, u"", {86, 50, 242, 62}},
        {IDC_TEXT_AUTO_PER_CHAR_LONG, K::Label, u"長い", {246, 52, 282, 62}},
        {IDC_TEXT_PREVIEW, K::Label, u"", {6, 68, 282, 80}},
        {IDC_TEXT_DECORATION, K::CheckBox, u"文字装飾(&S)", {6, 84, 280, 95}},
        {IDC_TEXT_CHARACTER_COLOUR, K::CheckBox, u"キャラクター毎にセリフの色を変える(&R)", {6, 96, 280, 107}},
        {IDC_TEXT_CHOICE_STOPS_SKIP, K::CheckBox, u"選択でスキップモードを解除する(&K)", {6, 108, 280, 119}},
        {IDC_TEXT_CLICK_STOPS_SKIP, K::CheckBox, u"クリックでスキップモードを解除する(&L)", {6, 120, 280, 131}},
        {IDC_TEXT_CHOICE_STOPS_AUTO, K::CheckBox, u"選択でオートモードを解除する(&G)", {6, 132, 280, 143}},
        {IDC_TEXT_CLICK_STOPS_AUTO, K::CheckBox, u"クリックでオートモードを解除する(&H)", {6, 144, 280, 155}},
        {IDC_TEXT_SKIP_UNREAD, K::CheckBox, u"未読テキストもスキップする(&S)", {6, 156, 280, 167}},
        {IDC_TEXT_FAST_FORWARD_SIMPLE, K::CheckBox, u"早送り時は文字を簡易表示する(&U)", {6, 168, 280, 179}},
        {IDC_TEXT_ANTI_ALIAS, K::CheckBox, u"アンチエイリアス(&A)", {6, 180, 280, 191}, true, true},
    }};

// Rows are 12 high and step by 16, so a fourth check box would start at 54. A new one also needs
// its text in kOthersDescriptions and handling in the page's procedure.
const SDialogTemplate kOthersPage{
    u"",
    {287, 209},
    {
        {IDC_OTHERS_BOOT_DIALOG, K::CheckBox, u"起動設定ダイアログを表示(&B)", {6, 6, 280, 18}},
        {IDC_OTHERS_SAVE_COMMENT, K::CheckBox, u"セーブファイルのコメントを入力する(&N)", {6, 22, 280, 34}},
        {IDC_OTHERS_STOP_WHEN_INACTIVE, K::CheckBox, u"非アクティブ時は動作を停止する(&I)", {6, 38, 280, 50}},
    }};

// First half of the confirmation switches. Both halves use the same procedure and the same
// description table, so a control id has to stay distinct across the two forms, not just within
// one. The group boxes can share IDC_STATIC because nothing can single them out by that id anyway.
// A full-width switch ends at 280, while a paired row splits into 8 to 140 and 144 to 280.
const SDialogTemplate kConfirmPage1{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"セーブ・ロード", {2, 0, 285, 76}},
        {IDC_CONFIRM_SAVE, K::CheckBox, u"セーブ確認(&1)", {8, 10, 140, 22}},
        {IDC_CONFIRM_LOAD, K::CheckBox, u"ロード確認(&2)", {144, 10, 280, 22}},
        {IDC_CONFIRM_DELETE, K::CheckBox, u"セーブデータの削除確認(&3)", {8, 26, 280, 38}},
        {IDC_CONFIRM_QUICK_SAVE, K::CheckBox, u"クイックセーブ確認(&4)", {8, 42, 140, 54}},
        {IDC_CONFIRM_QUICK_LOAD, K::CheckBox, u"クイックロード確認(&5)", {144, 42, 280, 54}},
        {IDC_STATIC, K::GroupBox, u"環境設定", {2, 80, 285, 112}},
        {IDC_CONFIRM_APPLY, K::CheckBox, u"設定の適用確認(&7)", {8, 92, 140, 104}},
        {IDC_CONFIRM_CANCEL, K::CheckBox, u"設定のキャンセル確認(&8)", {144, 92, 280, 104}},
        {IDC_STATIC, K::GroupBox, u"メッセージウィンドウ", {2, 116, 285, 148}},
        {IDC_CONFIRM_SKIP_UNREAD, K::CheckBox, u"未読テキストのスキップ警告(&9)", {8, 128, 280, 140}},
        {IDC_STATIC, K::GroupBox, u"終了確認", {2, 152, 285, 184}},
        {IDC_CONFIRM_TITLE, K::CheckBox, u"タイトルに戻る確認(&0)", {8, 164, 140, 176}},
        {IDC_CONFIRM_QUIT, K::CheckBox, u"ゲーム終了確認(&Q)", {144, 164, 280, 176}},
    }};

// Second half of the confirmation switches, handled by the same procedure as the first. The access
// keys are distinct within this form but repeat digits used in the first one, so moving a switch
// between the halves means checking its key again. The first box runs to 160 while its last row
// ends at 134, so one more row at 138 to 150 fits without moving the box below.
const SDialogTemplate kConfirmPage2{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"メニュー", {2, 0, 285, 160}},
        {IDC_CONFIRM_EMPTY_APP, K::CheckBox, u"アプリに空欄がある時の警告(&7)", {8, 10, 280, 22}},
        {IDC_CONFIRM_DECK_WRITE, K::CheckBox, u"デッキ書込時の確認(&5)", {8, 26, 140, 38}},
        {IDC_CONFIRM_DECK_READ, K::CheckBox, u"デッキ読込時の確認(&6)", {144, 26, 280, 38}},
        {IDC_CONFIRM_EQUIPPED_APP, K::CheckBox, u"装備済みのアプリ選択時の確認(&8)", {8, 42, 280, 54}},
        {IDC_CONFIRM_EQUIPPED_MEMORY, K::CheckBox, u"装備済みのメモリ選択時確認(&9)", {8, 58, 280, 70}},
        {IDC_CONFIRM_SCREEN_MODE, K::CheckBox, u"スクリーンモード切り替えの確認(&1)", {8, 74, 280, 86}},
        {IDC_CONFIRM_BATTLE, K::CheckBox, u"戦闘開始の確認(&2)", {8, 90, 280, 102}},
        {IDC_CONFIRM_TUTORIAL_START, K::CheckBox, u"チュートリアル開始の確認(&3)", {8, 106, 280, 118}},
        {IDC_CONFIRM_TUTORIAL_END, K::CheckBox, u"チュートリアル終了の確認(&4)", {8, 122, 280, 134}},
        {IDC_STATIC, K::GroupBox, u"その他", {2, 164, 285, 200}},
        {IDC_CONFIRM_TRAINING, K::CheckBox, u"トレーニング開始時の確認(&A)", {8, 174, 140, 186}},
        {IDC_CONFIRM_RECOMMEND, K::CheckBox, u"おすすめボタンの確認(&B)", {144, 174, 280, 186}},
    }};

// Five cursor choices step by 54 units, each a radio button followed by a 22 by 22 picture that
// starts 26 units to the right of the button. Choice three starts at 6 + 2 * 54 = 114 and its
// picture at 140. The button text is just an access key, so the picture is what tells the choices
// apart. A sixth would start at 276 and run off the page. The last three choices carry flags that
// the first two lack, on button and picture alike, so both controls of a pair have to be treated
// together.
const SDialogTemplate kMousePage{
    u"",
    {287, 209},
    {
        {IDC_MOUSE_CURSOR_SYSTEM, K::RadioButton, u"(&1)", {6, 6, 30, 18}},
        {IDC_MOUSE_CURSOR_SYSTEM_PICTURE, K::Label, u"", {32, 2, 54, 24}},
        {IDC_MOUSE_CURSOR_MONO, K::RadioButton, u"(&2)", {60, 6, 84, 18}},
        {IDC_MOUSE_CURSOR_MONO_PICTURE, K::Label, u"", {86, 2, 108, 24}},
        {IDC_MOUSE_CURSOR_COLOUR, K::RadioButton, u"(&3)", {114, 6, 138, 18}, true, true},
        {IDC_MOUSE_CURSOR_COLOUR_PICTURE, K::Label, u"", {140, 2, 162, 24}, true},
        {IDC_MOUSE_CURSOR_COLOUR_2, K::RadioButton, u"(&4)", {168, 6, 192, 18}, true, true},
        {IDC_MOUSE_CURSOR_COLOUR_2_PICTURE, K::Label, u"", {194, 2, 216, 24}, true},
        {IDC_MOUSE_CURSOR_COLOUR_3, K::RadioButton, u"(&5)", {222, 6, 246, 18}, true, true},
        {IDC_MOUSE_CURSOR_COLOUR_3_PICTURE, K::Label, u"", {248, 2, 270, 24}, true},
        {IDC_MOUSE_WHEEL_ADVANCES_TEXT, K::CheckBox, u"マウスホイールでテキストを進める(&B)", {6, 30, 280, 42}},
        {IDC_MOUSE_WHEEL_OPENS_LOG, K::CheckBox, u"マウスホイールで履歴を開く(&O)", {6, 44, 280, 56}},
        {IDC_MOUSE_WHEEL_CLOSES_LOG, K::CheckBox, u"マウスホイールで履歴を閉じる(&D)", {6, 58, 280, 70}},
        {IDC_MOUSE_AUTO_MOVE, K::CheckBox, u"マウスカーソルをデフォルトのボタンの上に移動する(&M)", {6, 76, 280, 88}},
        {IDC_MOUSE_MOVE_TIME_LABEL, K::Label, u"移動時間(&V) :", {16, 92, 80, 102}},
        {IDC_MOUSE_MOVE_TIME, K::Trackbar, u"", {82, 90, 230, 102}},
        {IDC_MOUSE_MOVE_TIME_VALUE, K::Label, u"", {234, 92, 282, 102}},
        {IDC_MOUSE_MOVE_CANCEL, K::CheckBox, u"マウスが移動したら、自動移動をキャンセルする(&C)", {16, 106, 280, 118}},
        {IDC_MOUSE_AUTO_HIDE, K::CheckBox, u"マウスカーソルを自動的に隠す(&A)", {6, 124, 280, 136}},
        {IDC_MOUSE_HIDE_DELAY_LABEL, K::Label, u"隠すまでの待ち時間(&T)", {16, 140, 100, 150}},
        {IDC_MOUSE_HIDE_DELAY, K::Trackbar, u"", {102, 138, 230, 150}},
        {IDC_MOUSE_HIDE_DELAY_VALUE, K::Label, u"", {234, 140, 282, 150}},
    }};

// The frame rate box has an id of its own instead of IDC_STATIC, so code can address it apart from
// other boxes. The four radio buttons form one exclusive choice and stay next to each other in the
// list, since Win32 radio groups follow control order. They step by 66 units, and the last is
// wider to hold its longer text.
const SDialogTemplate kScreenPage{
    u"",
    {287, 209},
    {
        {IDC_SCREEN_EFFECT, K::CheckBox, u"画面エフェクトを使用する(&E)", {6, 6, 280, 18}},
        {IDC_SCREEN_BLUR, K::CheckBox, u"ボカシ効果を使用する(&S)", {6, 22, 280, 34}},
        {IDC_SCREEN_INTERFACE_ANIMATION, K::CheckBox, u"ゲームインターフェースのアニメーションを行う(&G)", {6, 38, 280, 50}},
        {IDC_SCREEN_FRAME_RATE_GROUP, K::GroupBox, u"フレームレート制限", {2, 56, 285, 90}},
        {IDC_SCREEN_FPS_15, K::RadioButton, u"15 fps(&1)", {8, 70, 70, 82}},
        {IDC_SCREEN_FPS_30, K::RadioButton, u"30 fps(&2)", {74, 70, 136, 82}},
        {IDC_SCREEN_FPS_60, K::RadioButton, u"60 fps(&3)", {140, 70, 202, 82}},
        {IDC_SCREEN_FPS_FREE, K::RadioButton, u"制限無し(&4)", {206, 70, 280, 82}},
    }};

// One form serves three table rows: keyboard, DirectInput and XInput, told apart by the last value
// of the row. The page is 221 high rather than 209 because the notice line about a disabled
// controller takes 211 to 221, below the delete button that ends at 210. A change made for one
// device shows up on all three pages.
const SDialogTemplate kKeyPage{
    u"",
    {287, 221},
    {
        {IDC_KEY_PAD, K::DropDownList, u"", {6, 4, 160, 16}},
        {IDC_KEY_LIST, K::ListView, u"", {6, 20, 281, 140}},
        {IDC_STATIC, K::GroupBox, u"操作/機能の説明", {6, 142, 281, 174}},
        {IDC_KEY_HELP, K::Label, u"説明", {12, 153, 276, 171}},
        {IDC_KEY_EDIT_LABEL, K::Label, u"キー(&K) :", {6, 180, 50, 190}},
        {IDC_KEY_EDIT, K::Edit, u"", {52, 178, 200, 192}},
        {IDC_KEY_ASSIGN, K::Button, u"割り当て(&A)", {206, 178, 281, 192}},
        {IDC_KEY_HOLDER_LABEL, K::Label, u"割り当て済み操作/機能 :", {6, 198, 100, 208}},
        {IDC_KEY_HOLDER, K::Label, u"xxx", {102, 198, 200, 208}},
        {IDC_KEY_DELETE, K::Button, u"削除(&D)", {206, 196, 281, 210}},
        {IDC_KEY_NOTICE_ICON, K::Label, u"", {6, 211, 16, 221}, true},
        {IDC_KEY_NOTICE, K::Label, u"このゲームコントローラは無効になっています。", {18, 211, 281, 221}, true},
    }};

// The list on the left ends at 132 and the settings for a character start at 140. Colour and
// volume controls are indented to 150 under the check box each belongs to. The colour button has
// no caption, so its text or picture has to come from code at run time. The words for lowest and
// highest sit under the two ends of the volume trackbar.
const SDialogTemplate kCharacterPage{
    u"",
    {287, 209},
    {
        {IDC_CHARACTER_LIST_LABEL, K::Label, u"キャラクター(&C)", {6, 4, 100, 14}},
        {IDC_CHARACTER_LIST, K::ListView, u"", {6, 16, 132, 204}},
        {IDC_CHARACTER_COLOUR_ON, K::CheckBox, u"セリフの色を変える(&S)", {140, 16, 285, 28}},
        {IDC_CHARACTER_COLOUR_LABEL, K::Label, u"色(&F)", {150, 34, 176, 44}},
        {IDC_CHARACTER_COLOUR, K::Button, u"", {178, 32, 220, 46}},
        {IDC_CHARACTER_VOICE_ON, K::CheckBox, u"音声を再生する(&P)", {140, 56, 285, 68}},
        {IDC_CHARACTER_VOLUME_LABEL, K::Label, u"音量(&V)", {150, 72, 200, 82}},
        {IDC_CHARACTER_VOLUME, K::Trackbar, u"", {150, 84, 282, 96}},
        {IDC_CHARACTER_VOLUME_MIN, K::Label, u"最小", {150, 98, 172, 108}},
        {IDC_CHARACTER_VOLUME_MAX, K::Label, u"最大", {262, 98, 284, 108}},
    }};

// The character page's pop-up volume slider.
const SDialogTemplate kPopupVolume{u"", {91, 17}, {{IDC_POPUP_VOLUME, K::Trackbar, u"", {2, 2, 89, 15}}}};

// The three radio buttons are one exclusive choice: no controller, DirectInput or XInput. In the
// page table this page is the parent of the DirectInput and XInput pages, which in turn hold the
// analog pages.
const SDialogTemplate kPadTypePage{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"使用するゲームコントローラの種類", {6, 4, 281, 62}},
        {IDC_PAD_NONE, K::RadioButton, u"使用しない(&N)", {14, 16, 200, 28}},
        {IDC_PAD_DIRECTINPUT, K::RadioButton, u"DirectInput(&T)", {14, 30, 200, 42}},
        {IDC_PAD_XINPUT, K::RadioButton, u"XInput(&X)", {14, 44, 200, 56}},
        {IDC_PAD_FOCUS_VIBRATION, K::CheckBox, u"選択肢・ボタンにフォーカスした時に振動する(&F)", {6, 68, 281, 80}, true, true},
    }};

// The two strength trackbars have no label of their own. The upper one is high frequency and the
// lower one low frequency, the same order as the two effect lists above, so swapping rows in one
// box without the other would mislead the user. The notice uses the same ids as on the XInput and
// analog pages, which lets one piece of code find it on any of the three.
const SDialogTemplate kDInputVibrationPage{
    u"",
    {287, 209},
    {
        {IDC_PAD_NOTICE_ICON, K::Label, u"", {6, 4, 16, 14}, true},
        {IDC_PAD_NOTICE, K::Label, u"このゲームコントローラは無効になっています。", {18, 4, 281, 14}, true},
        {IDC_DI_SLIDER_INPUT, K::CheckBox, u"スライダーからの入力を受け付ける(&S)", {6, 18, 281, 30}},
        {IDC_DI_FORCE_PAD_LABEL, K::Label, u"振動(A):", {6, 36, 50, 46}},
        {IDC_DI_FORCE_PAD, K::DropDownList, u"", {52, 34, 281, 46}},
        {IDC_DI_EFFECT_GROUP, K::GroupBox, u"フォースエフェクト", {6, 52, 281, 96}},
        {IDC_DI_HIGH_EFFECT_LABEL, K::Label, u"高周波振動(&H)", {12, 64, 80, 74}},
        {IDC_DI_HIGH_EFFECT, K::DropDownList, u"", {82, 62, 275, 74}},
        {IDC_DI_LOW_EFFECT_LABEL, K::Label, u"低周波振動(&L):", {12, 80, 80, 90}},
        {IDC_DI_LOW_EFFECT, K::DropDownList, u"", {82, 78, 275, 90}},
        {IDC_DI_STRENGTH_GROUP, K::GroupBox, u"強さ", {6, 100, 281, 150}},
        {IDC_DI_HIGH_STRENGTH, K::Trackbar, u"", {12, 112, 200, 124}},
        {IDC_DI_HIGH_STRENGTH_VALUE, K::Label, u"", {204, 114, 240, 124}},
        {IDC_DI_TEST_HIGH, K::Button, u"テスト", {242, 110, 278, 124}},
        {IDC_DI_LOW_STRENGTH, K::Trackbar, u"", {12, 130, 200, 142}},
        {IDC_DI_LOW_STRENGTH_VALUE, K::Label, u"", {204, 132, 240, 142}},
        {IDC_DI_TEST_LOW, K::Button, u"テスト", {242, 128, 278, 142}},
    }};

// Simpler than the DirectInput page, with one switch, one strength and one test button for the
// whole controller and no choice of effect. The strength row is indented under the vibration
// switch it depends on. The notice sits at the same place and under the same ids as on the
// DirectInput page.
const SDialogTemplate kXInputVibrationPage{
    u"",
    {287, 209},
    {
        {IDC_PAD_NOTICE_ICON, K::Label, u"", {6, 4, 16, 14}, true},
        {IDC_PAD_NOTICE, K::Label, u"このゲームコントローラは無効になっています。", {18, 4, 281, 14}, true},
        {IDC_XI_VIBRATION, K::CheckBox, u"振動(&V)", {6, 18, 281, 30}},
        {IDC_XI_STRENGTH_LABEL, K::Label, u"強さ:", {16, 36, 50, 46}},
        {IDC_XI_STRENGTH, K::Trackbar, u"", {52, 34, 200, 46}},
        {IDC_XI_STRENGTH_VALUE, K::Label, u"", {204, 36, 240, 46}},
        {IDC_XI_TEST, K::Button, u"テスト", {242, 32, 278, 46}},
    }};

// Eight axis rows: the label, the minus trackbar (far end to centre) and the plus trackbar (centre
// to far end).
#define TVX_ANALOG_ROW(i, text)                                                                  \
    {AnalogAxisLabel(i), K::Label, text, {6, 32 + (i)*20, 96, 42 + (i)*20}},                      \
        {AnalogMinusTrackbar(i), K::Trackbar, u"", {98, 30 + (i)*20, 188, 42 + (i)*20}},          \
        {AnalogPlusTrackbar(i), K::Trackbar, u"", {190, 30 + (i)*20, 280, 42 + (i)*20}}
// Each macro call expands to three controls, and row i starts 20 * i units below the first. Row 7
// has its label at 172 to 182 and its trackbars at 170 to 182; a ninth row would reach 202 and run
// into the line at 194. The minus trackbar ends at 188 and the plus one starts at 190, so the
// centre heading, 174 to 204, is centred on the gap. The control ids come from the row index, so
// code can go from axis to control with the same helpers. The debug label and the notice start at
// the same spot, so they can't both be readable at once.
const SDialogTemplate kAnalogPage{
    u"",
    {287, 209},
    {
        {IDC_ANALOG_PAD, K::DropDownList, u"", {6, 4, 148, 16}},
        {IDC_ANALOG_RESET, K::Button, u"現在のコントローラをリセット(&R)", {150, 3, 281, 17}},
        {IDC_ANALOG_MAX_LABEL, K::Label, u"最大", {98, 20, 132, 28}},
        {IDC_ANALOG_CENTRE_LABEL, K::Label, u"中心", {174, 20, 204, 28}},
        TVX_ANALOG_ROW(0, u"X軸(&X) :"), TVX_ANALOG_ROW(1, u"Y軸(&Y) :"), TVX_ANALOG_ROW(2, u"Z軸(&Z) :"),
        TVX_ANALOG_ROW(3, u"X回転(&A) :"), TVX_ANALOG_ROW(4, u"Y回転(&B) :"), TVX_ANALOG_ROW(5, u"Z回転(&C) :"),
        TVX_ANALOG_ROW(6, u"トリガー１(&1) :"), TVX_ANALOG_ROW(7, u"トリガー２(&2) :"),
        {IDC_ANALOG_DEBUG_LABEL, K::Label, u"デバッグ用入力値", {6, 194, 100, 204}},
        {IDC_PAD_NOTICE_ICON, K::Label, u"", {6, 194, 16, 204}, true},
        {IDC_PAD_NOTICE, K::Label, u"このゲームコントローラは無効になっています。", {18, 194, 281, 204}, true},
    }};
#undef TVX_ANALOG_ROW

// Help topic inside help.chm shared by the controller, vibration, analog and key configuration
// rows of the page table. Renaming the topic in the help file means changing it here once for all
// of them.
constexpr const WCHAR* kHelpKey = u"/res/Settings/EnvSetting_Key.html";

}  // namespace

// Finds the form for a dialog id and returns a pointer to the constant object itself. The caller
// must not free it, and it stays valid while the program runs. Page rows with the same form id get
// the same pointer, so nothing specific to one page can be kept in the form. A new form needs a
// case here as well as its table row, or the lookup for it yields null.
const SDialogTemplate* FindSettingDialogForm(WORD id) {
    switch (id) {
        // The sheet is the frame around the pages and has no row in the page table; the same holds
        // for the empty page and the pop-up volume slider.
        case IDD_SETTING: return &kSheet;
        case IDD_SETTING_EMPTY: return &kEmptyPage;
        case IDD_SETTING_KEY_CONFIG: return &kKeyConfigPage;
        case IDD_SETTING_SOUND: return &kSoundPage;
        case IDD_SETTING_TEXT: return &kTextPage;
        case IDD_SETTING_OTHERS: return &kOthersPage;
        case IDD_SETTING_CONFIRM_1: return &kConfirmPage1;
        case IDD_SETTING_CONFIRM_2: return &kConfirmPage2;
        case IDD_SETTING_MOUSE: return &kMousePage;
        case IDD_SETTING_SCREEN: return &kScreenPage;
        case IDD_SETTING_KEY: return &kKeyPage;
        case IDD_SETTING_CHARACTER: return &kCharacterPage;
        case IDD_POPUP_VOLUME: return &kPopupVolume;
        case IDD_SETTING_PAD_TYPE: return &kPadTypePage;
        case IDD_SETTING_DI_VIBRATION: return &kDInputVibrationPage;
        case IDD_SETTING_XI_VIBRATION: return &kXInputVibrationPage;
        case IDD_SETTING_ANALOG: return &kAnalogPage;
        // An unknown id gives null instead of some default form, so the caller has to test the
        // result before using it.
        default: return nullptr;
    }
}

// Returns the first row of the page table without a count: walk it until the row whose id is -1. A
// row starts with its own id and its parent's id, where -1 means top level. Row 18 names 16 as
// parent and row 16 names 15, so the DirectInput analog page sits two levels below the controller
// page. Ids are unique but not in order, so look a page up by id and never use the id as an index.
const SSettingPageRow* SettingPageTable() {
    // Set on every page row except 20, which just shows a sentence and has no settings to put
    // back. A new page with settings needs it too.
    constexpr DWORD R = SETTING_ROW_RESETTABLE;
    // Parents come before their children, so a single pass from top to bottom can attach each row
    // to one already made; keep that order when adding rows. Rows with the same form and procedure
    // differ in the last value: 0 for the keyboard, 1 for DirectInput and 2 for XInput, as in rows
    // 5, 21 and 22. Row 20 has no description table, so readers must accept null there. New rows
    // go above the closing -1 row, since a walk stops at it.
    static const SSettingPageRow rows[] = {
        {1, -1, u"サウンド", IDD_SETTING_SOUND, SettingSoundPageProc(), 0, R, kSoundDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Sound.html", 0},
        {11, -1, u"キャラクター", IDD_SETTING_CHARACTER, SettingCharacterPageProc(), 0, R, kCharacterDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Chara.html", 0},
        {2, -1, u"テキスト", IDD_SETTING_TEXT, SettingTextPageProc(), 0, R, kTextDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Text.html", 0},
        {8, -1, u"マウス", IDD_SETTING_MOUSE, SettingMousePageProc(), 0, R, kMouseDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Mouse.html", 0},
        {15, -1, u"ゲームコントローラ", IDD_SETTING_PAD_TYPE, SettingPadTypePageProc(), 0, R, kPadDescriptions, u"help.chm", kHelpKey, 0},
        {16, 15, u"DirectInput", IDD_SETTING_DI_VIBRATION, SettingDInputVibrationPageProc(), 0, R, kPadDescriptions, u"help.chm", kHelpKey, 0},
        {18, 16, u"アナログ入力調整", IDD_SETTING_ANALOG, SettingAnalogPageProc(), 0, R, DInputAnalogDescriptions(), u"help.chm", kHelpKey, 1},
        {17, 15, u"XInput", IDD_SETTING_XI_VIBRATION, SettingXInputVibrationPageProc(), 0, R, kPadDescriptions, u"help.chm", kHelpKey, 0},
        {19, 17, u"アナログ入力調整", IDD_SETTING_ANALOG, SettingAnalogPageProc(), 0, R, XInputAnalogDescriptions(), u"help.chm", kHelpKey, 2},
        {20, -1, u"キーコンフィグ", IDD_SETTING_KEY_CONFIG, SettingNullPageProc(), 0, 0, nullptr, u"help.chm", kHelpKey, 0},
        {5, 20, u"キーボード", IDD_SETTING_KEY, SettingKeyPageProc(), 0, R, kKeyDescriptions, u"help.chm", kHelpKey, 0},
        {21, 20, u"ゲームコントローラ(DI)", IDD_SETTING_KEY, SettingKeyPageProc(), 0, R, kKeyDescriptions, u"help.chm", kHelpKey, 1},
        {22, 20, u"ゲームコントローラ(XI)", IDD_SETTING_KEY, SettingKeyPageProc(), 0, R, kKeyDescriptions, u"help.chm", kHelpKey, 2},
        {12, -1, u"画面", IDD_SETTING_SCREEN, SettingScreenPageProc(), 0, R, kScreenDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Graphics.html", 0},
        {6, -1, u"警告・確認表示１", IDD_SETTING_CONFIRM_1, SettingConfirmPageProc(), 0, R, kConfirmDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Confirmation.html", 0},
        {7, -1, u"警告・確認表示２", IDD_SETTING_CONFIRM_2, SettingConfirmPageProc(), 0, R, kConfirmDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Confirmation.html", 0},
        {3, -1, u"その他", IDD_SETTING_OTHERS, SettingOthersPageProc(), 0, R, kOthersDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Others.html", 0},
        {-1, -1, nullptr, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
    };
    // The array is a local static, so each call returns the same rows and the pointer remains
    // valid after the function ends. The rows are constant and shared by all callers.
    return rows;
}
