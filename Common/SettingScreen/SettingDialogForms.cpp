// The sheet's dialog forms (its dialog resources) and its page table.
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingListPropProc.h"
#include "Platform/win/MessageBox.h"

using Platform::Ui::EControlKind;
using Platform::Ui::IDC_STATIC;
using Platform::Ui::SDialogTemplate;

namespace {

using K = EControlKind;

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
        {IDC_SETTING_RESET_ALL, K::Button, u"全て初期化(&X)", {228, 286, 306, 300}},
        {IDC_SETTING_RESET_PAGE, K::Button, u"現在のページを初期化(&U)", {310, 286, 402, 300}},
        {IDC_SETTING_HELP, K::Button, u"ヘルプ(&H)", {360, 270, 402, 284}, true, true},
    }};

const SDialogTemplate kEmptyPage{u"", {287, 209}, {}};

const SDialogTemplate kKeyConfigPage{
    u"",
    {287, 209},
    {{IDC_STATIC, K::Label, u"左の一覧からキー設定を変更したいデバイスの種類を選択してください。", {6, 6, 280, 30}}}};

// A volume column: label, vertical trackbar, value, and the play switch when it has one.
constexpr LONG kColumn = 46;

const SDialogTemplate kSoundPage{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"ＢＧＭ", {2, 0, 2 + 2 * kColumn, 122}},
        {1049, K::Label, u"音量(&B)", {6, 10, 46, 20}},
        {1026, K::Trackbar, u"", {12, 22, 36, 96}, false, false, true},
        {1164, K::Label, u"", {10, 98, 46, 108}},
        {1059, K::CheckBox, u"再生(&N)", {6, 108, 46, 120}},
        {1050, K::Label, u"フェード後(&D)", {6 + kColumn, 10, 46 + kColumn + 6, 20}},
        {1030, K::Trackbar, u"", {12 + kColumn, 22, 36 + kColumn, 96}, false, false, true},
        {1163, K::Label, u"", {10 + kColumn, 98, 46 + kColumn, 108}},
        {IDC_STATIC, K::GroupBox, u"効果音", {4 + 2 * kColumn, 0, 2 + 3 * kColumn, 122}},
        {1052, K::Label, u"音量(&S)", {8 + 2 * kColumn, 10, 46 + 2 * kColumn, 20}},
        {1027, K::Trackbar, u"", {12 + 2 * kColumn, 22, 36 + 2 * kColumn, 96}, false, false, true},
        {1165, K::Label, u"", {10 + 2 * kColumn, 98, 46 + 2 * kColumn, 108}},
        {1060, K::CheckBox, u"再生(&L)", {8 + 2 * kColumn, 108, 46 + 2 * kColumn, 120}},
        {IDC_STATIC, K::GroupBox, u"音声", {4 + 3 * kColumn, 0, 2 + 4 * kColumn, 122}},
        {1055, K::Label, u"音量(&V)", {8 + 3 * kColumn, 10, 46 + 3 * kColumn, 20}},
        {1028, K::Trackbar, u"", {12 + 3 * kColumn, 22, 36 + 3 * kColumn, 96}, false, false, true},
        {1166, K::Label, u"", {10 + 3 * kColumn, 98, 46 + 3 * kColumn, 108}},
        {1061, K::CheckBox, u"再生(&K)", {8 + 3 * kColumn, 108, 46 + 3 * kColumn, 120}},
        {IDC_STATIC, K::GroupBox, u"ムービー", {4 + 4 * kColumn, 0, 2 + 5 * kColumn, 122}},
        {1056, K::Label, u"音量(&V)", {8 + 4 * kColumn, 10, 46 + 4 * kColumn, 20}},
        {1032, K::Trackbar, u"", {12 + 4 * kColumn, 22, 36 + 4 * kColumn, 96}, false, false, true},
        {1168, K::Label, u"", {10 + 4 * kColumn, 98, 46 + 4 * kColumn, 108}},
        {1064, K::CheckBox, u"再生(&K)", {8 + 4 * kColumn, 108, 46 + 4 * kColumn, 120}},
        {IDC_STATIC, K::GroupBox, u"システム", {4 + 5 * kColumn, 0, 285, 122}},
        {1062, K::Label, u"音量(&E)", {8 + 5 * kColumn, 10, 46 + 5 * kColumn, 20}},
        {1029, K::Trackbar, u"", {12 + 5 * kColumn, 22, 36 + 5 * kColumn, 96}, false, false, true},
        {1167, K::Label, u"", {10 + 5 * kColumn, 98, 46 + 5 * kColumn, 108}},
        {1063, K::CheckBox, u"再生(&J)", {8 + 5 * kColumn, 108, 46 + 5 * kColumn, 120}},
        {1160, K::CheckBox, u"音声再生時に BGM をフェード(&F)", {6, 128, 280, 140}},
        {1068, K::Label, u"フェード時間(&T) :", {16, 146, 82, 156}},
        {1031, K::Trackbar, u"", {84, 144, 230, 156}},
        {1170, K::Label, u"", {234, 146, 282, 156}},
        {1161, K::CheckBox, u"フェードが終わるまで音声を再生しない(&G)", {16, 162, 280, 174}},
        {1273, K::CheckBox, u"ページ送りの時に音声を停止(&A)", {6, 180, 280, 192}},
    }};

const SDialogTemplate kTextPage{
    u"",
    {287, 209},
    {
        {1149, K::Label, u"不透明度(&W)", {6, 4, 62, 14}},
        {1310, K::Label, u"透明", {64, 4, 84, 14}},
        {1032, K::Trackbar, u"", {86, 2, 242, 14}},
        {1311, K::Label, u"不透明", {246, 4, 282, 14}},
        {1150, K::Label, u"速度(&C)", {6, 20, 62, 30}},
        {1312, K::Label, u"速い", {64, 20, 84, 30}},
        {1034, K::Trackbar, u"", {86, 18, 242, 30}},
        {1313, K::Label, u"遅い", {246, 20, 282, 30}},
        {1152, K::Label, u"改頁待ち", {6, 36, 40, 46}},
        {1153, K::Label, u"基本(&P)", {40, 36, 62, 46}},
        {1314, K::Label, u"短い", {64, 36, 84, 46}},
        {1061, K::Trackbar, u"", {86, 34, 242, 46}},
        {1315, K::Label, u"長い", {246, 36, 282, 46}},
        {1151, K::Label, u"文字単位(&O)", {6, 52, 62, 62}},
        {1316, K::Label, u"短い", {64, 52, 84, 62}},
        {1060, K::Trackbar, u"", {86, 50, 242, 62}},
        {1317, K::Label, u"長い", {246, 52, 282, 62}},
        {1121, K::Label, u"", {6, 68, 282, 80}},
        {1045, K::CheckBox, u"文字装飾(&S)", {6, 84, 280, 95}},
        {1050, K::CheckBox, u"キャラクター毎にセリフの色を変える(&R)", {6, 96, 280, 107}},
        {1046, K::CheckBox, u"選択でスキップモードを解除する(&K)", {6, 108, 280, 119}},
        {1048, K::CheckBox, u"クリックでスキップモードを解除する(&L)", {6, 120, 280, 131}},
        {1047, K::CheckBox, u"選択でオートモードを解除する(&G)", {6, 132, 280, 143}},
        {1049, K::CheckBox, u"クリックでオートモードを解除する(&H)", {6, 144, 280, 155}},
        {1095, K::CheckBox, u"未読テキストもスキップする(&S)", {6, 156, 280, 167}},
        {1051, K::CheckBox, u"早送り時は文字を簡易表示する(&U)", {6, 168, 280, 179}},
        {1043, K::CheckBox, u"アンチエイリアス(&A)", {6, 180, 280, 191}, true, true},
    }};

const SDialogTemplate kOthersPage{
    u"",
    {287, 209},
    {
        {1117, K::CheckBox, u"起動設定ダイアログを表示(&B)", {6, 6, 280, 18}},
        {1123, K::CheckBox, u"セーブファイルのコメントを入力する(&N)", {6, 22, 280, 34}},
        {1122, K::CheckBox, u"非アクティブ時は動作を停止する(&I)", {6, 38, 280, 50}},
    }};

const SDialogTemplate kConfirmPage1{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"セーブ・ロード", {2, 0, 285, 76}},
        {1146, K::CheckBox, u"セーブ確認(&1)", {8, 10, 140, 22}},
        {1050, K::CheckBox, u"ロード確認(&2)", {144, 10, 280, 22}},
        {1060, K::CheckBox, u"セーブデータの削除確認(&3)", {8, 26, 280, 38}},
        {1051, K::CheckBox, u"クイックセーブ確認(&4)", {8, 42, 140, 54}},
        {1054, K::CheckBox, u"クイックロード確認(&5)", {144, 42, 280, 54}},
        {IDC_STATIC, K::GroupBox, u"環境設定", {2, 80, 285, 112}},
        {1056, K::CheckBox, u"設定の適用確認(&7)", {8, 92, 140, 104}},
        {1057, K::CheckBox, u"設定のキャンセル確認(&8)", {144, 92, 280, 104}},
        {IDC_STATIC, K::GroupBox, u"メッセージウィンドウ", {2, 116, 285, 148}},
        {1145, K::CheckBox, u"未読テキストのスキップ警告(&9)", {8, 128, 280, 140}},
        {IDC_STATIC, K::GroupBox, u"終了確認", {2, 152, 285, 184}},
        {1058, K::CheckBox, u"タイトルに戻る確認(&0)", {8, 164, 140, 176}},
        {1059, K::CheckBox, u"ゲーム終了確認(&Q)", {144, 164, 280, 176}},
    }};

const SDialogTemplate kConfirmPage2{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"メニュー", {2, 0, 285, 160}},
        {1147, K::CheckBox, u"アプリに空欄がある時の警告(&7)", {8, 10, 280, 22}},
        {1148, K::CheckBox, u"デッキ書込時の確認(&5)", {8, 26, 140, 38}},
        {1149, K::CheckBox, u"デッキ読込時の確認(&6)", {144, 26, 280, 38}},
        {1150, K::CheckBox, u"装備済みのアプリ選択時の確認(&8)", {8, 42, 280, 54}},
        {1151, K::CheckBox, u"装備済みのメモリ選択時確認(&9)", {8, 58, 280, 70}},
        {1396, K::CheckBox, u"スクリーンモード切り替えの確認(&1)", {8, 74, 280, 86}},
        {1397, K::CheckBox, u"戦闘開始の確認(&2)", {8, 90, 280, 102}},
        {1398, K::CheckBox, u"チュートリアル開始の確認(&3)", {8, 106, 280, 118}},
        {1399, K::CheckBox, u"チュートリアル終了の確認(&4)", {8, 122, 280, 134}},
        {IDC_STATIC, K::GroupBox, u"その他", {2, 164, 285, 200}},
        {1152, K::CheckBox, u"トレーニング開始時の確認(&A)", {8, 174, 140, 186}},
        {1153, K::CheckBox, u"おすすめボタンの確認(&B)", {144, 174, 280, 186}},
    }};

const SDialogTemplate kMousePage{
    u"",
    {287, 209},
    {
        {1276, K::RadioButton, u"(&1)", {6, 6, 30, 18}},
        {1279, K::Label, u"", {32, 2, 54, 24}},
        {1277, K::RadioButton, u"(&2)", {60, 6, 84, 18}},
        {1280, K::Label, u"", {86, 2, 108, 24}},
        {1278, K::RadioButton, u"(&3)", {114, 6, 138, 18}, true, true},
        {1281, K::Label, u"", {140, 2, 162, 24}, true},
        {1283, K::RadioButton, u"(&4)", {168, 6, 192, 18}, true, true},
        {1282, K::Label, u"", {194, 2, 216, 24}, true},
        {1285, K::RadioButton, u"(&5)", {222, 6, 246, 18}, true, true},
        {1284, K::Label, u"", {248, 2, 270, 24}, true},
        {1099, K::CheckBox, u"マウスホイールでテキストを進める(&B)", {6, 30, 280, 42}},
        {1056, K::CheckBox, u"マウスホイールで履歴を開く(&O)", {6, 44, 280, 56}},
        {1053, K::CheckBox, u"マウスホイールで履歴を閉じる(&D)", {6, 58, 280, 70}},
        {1059, K::CheckBox, u"マウスカーソルをデフォルトのボタンの上に移動する(&M)", {6, 76, 280, 88}},
        {1326, K::Label, u"移動時間(&V) :", {16, 92, 80, 102}},
        {1327, K::Trackbar, u"", {82, 90, 230, 102}},
        {1328, K::Label, u"", {234, 92, 282, 102}},
        {1060, K::CheckBox, u"マウスが移動したら、自動移動をキャンセルする(&C)", {16, 106, 280, 118}},
        {1058, K::CheckBox, u"マウスカーソルを自動的に隠す(&A)", {6, 124, 280, 136}},
        {1092, K::Label, u"隠すまでの待ち時間(&T)", {16, 140, 100, 150}},
        {1093, K::Trackbar, u"", {102, 138, 230, 150}},
        {1159, K::Label, u"", {234, 140, 282, 150}},
    }};

const SDialogTemplate kScreenPage{
    u"",
    {287, 209},
    {
        {1044, K::CheckBox, u"画面エフェクトを使用する(&E)", {6, 6, 280, 18}},
        {1045, K::CheckBox, u"ボカシ効果を使用する(&S)", {6, 22, 280, 34}},
        {1053, K::CheckBox, u"ゲームインターフェースのアニメーションを行う(&G)", {6, 38, 280, 50}},
        {1304, K::GroupBox, u"フレームレート制限", {2, 56, 285, 90}},
        {1117, K::RadioButton, u"15 fps(&1)", {8, 70, 70, 82}},
        {1118, K::RadioButton, u"30 fps(&2)", {74, 70, 136, 82}},
        {1119, K::RadioButton, u"60 fps(&3)", {140, 70, 202, 82}},
        {1120, K::RadioButton, u"制限無し(&4)", {206, 70, 280, 82}},
    }};

const SDialogTemplate kKeyPage{
    u"",
    {287, 221},
    {
        {1180, K::DropDownList, u"", {6, 4, 160, 16}},
        {1117, K::ListView, u"", {6, 20, 281, 140}},
        {IDC_STATIC, K::GroupBox, u"操作/機能の説明", {6, 142, 281, 174}},
        {1119, K::Label, u"説明", {12, 153, 276, 171}},
        {1158, K::Label, u"キー(&K) :", {6, 180, 50, 190}},
        {1153, K::Edit, u"", {52, 178, 200, 192}},
        {1120, K::Button, u"割り当て(&A)", {206, 178, 281, 192}},
        {1325, K::Label, u"割り当て済み操作/機能 :", {6, 198, 100, 208}},
        {1157, K::Label, u"xxx", {102, 198, 200, 208}},
        {1154, K::Button, u"削除(&D)", {206, 196, 281, 210}},
        {1395, K::Label, u"", {6, 211, 16, 221}, true},
        {1394, K::Label, u"このゲームコントローラは無効になっています。", {18, 211, 281, 221}, true},
    }};

const SDialogTemplate kCharacterPage{
    u"",
    {287, 209},
    {
        {1309, K::Label, u"キャラクター(&C)", {6, 4, 100, 14}},
        {1266, K::ListView, u"", {6, 16, 132, 204}},
        {1268, K::CheckBox, u"セリフの色を変える(&S)", {140, 16, 285, 28}},
        {1270, K::Label, u"色(&F)", {150, 34, 176, 44}},
        {1267, K::Button, u"", {178, 32, 220, 46}},
        {1269, K::CheckBox, u"音声を再生する(&P)", {140, 56, 285, 68}},
        {1271, K::Label, u"音量(&V)", {150, 72, 200, 82}},
        {1028, K::Trackbar, u"", {150, 84, 282, 96}},
        {1272, K::Label, u"最小", {150, 98, 172, 108}},
        {1273, K::Label, u"最大", {262, 98, 284, 108}},
    }};

// The character page's pop-up volume slider.
const SDialogTemplate kPopupVolume{u"", {91, 17}, {{IDC_POPUP_VOLUME, K::Trackbar, u"", {2, 2, 89, 15}}}};

const SDialogTemplate kPadTypePage{
    u"",
    {287, 209},
    {
        {IDC_STATIC, K::GroupBox, u"使用するゲームコントローラの種類", {6, 4, 281, 62}},
        {1318, K::RadioButton, u"使用しない(&N)", {14, 16, 200, 28}},
        {1319, K::RadioButton, u"DirectInput(&T)", {14, 30, 200, 42}},
        {1320, K::RadioButton, u"XInput(&X)", {14, 44, 200, 56}},
        {1188, K::CheckBox, u"選択肢・ボタンにフォーカスした時に振動する(&F)", {6, 68, 281, 80}, true, true},
    }};

const SDialogTemplate kDInputVibrationPage{
    u"",
    {287, 209},
    {
        {1395, K::Label, u"", {6, 4, 16, 14}, true},
        {1394, K::Label, u"このゲームコントローラは無効になっています。", {18, 4, 281, 14}, true},
        {1323, K::CheckBox, u"スライダーからの入力を受け付ける(&S)", {6, 18, 281, 30}},
        {1342, K::Label, u"振動(A):", {6, 36, 50, 46}},
        {1182, K::DropDownList, u"", {52, 34, 281, 46}},
        {1334, K::GroupBox, u"フォースエフェクト", {6, 52, 281, 96}},
        {1332, K::Label, u"高周波振動(&H)", {12, 64, 80, 74}},
        {1180, K::DropDownList, u"", {82, 62, 275, 74}},
        {1333, K::Label, u"低周波振動(&L):", {12, 80, 80, 90}},
        {1181, K::DropDownList, u"", {82, 78, 275, 90}},
        {1335, K::GroupBox, u"強さ", {6, 100, 281, 150}},
        {1337, K::Trackbar, u"", {12, 112, 200, 124}},
        {1338, K::Label, u"", {204, 114, 240, 124}},
        {1341, K::Button, u"テスト", {242, 110, 278, 124}},
        {1339, K::Trackbar, u"", {12, 130, 200, 142}},
        {1340, K::Label, u"", {204, 132, 240, 142}},
        {1298, K::Button, u"テスト", {242, 128, 278, 142}},
    }};

const SDialogTemplate kXInputVibrationPage{
    u"",
    {287, 209},
    {
        {1395, K::Label, u"", {6, 4, 16, 14}, true},
        {1394, K::Label, u"このゲームコントローラは無効になっています。", {18, 4, 281, 14}, true},
        {1321, K::CheckBox, u"振動(&V)", {6, 18, 281, 30}},
        {1336, K::Label, u"強さ:", {16, 36, 50, 46}},
        {1343, K::Trackbar, u"", {52, 34, 200, 46}},
        {1344, K::Label, u"", {204, 36, 240, 46}},
        {1289, K::Button, u"テスト", {242, 32, 278, 46}},
    }};

// Eight axis rows: the label 1360 + i, the minus trackbar 1345 + 2i (far end to centre) and the
// plus trackbar 1344 + 2i (centre to far end).
#define TVX_ANALOG_ROW(i, text)                                                                      \
    {static_cast<WORD>(1360 + (i)), K::Label, text, {6, 32 + (i)*20, 84, 42 + (i)*20}},               \
        {static_cast<WORD>(1345 + 2 * (i)), K::Trackbar, u"", {86, 30 + (i)*20, 182, 42 + (i)*20}},   \
        {static_cast<WORD>(1344 + 2 * (i)), K::Trackbar, u"", {184, 30 + (i)*20, 280, 42 + (i)*20}}
const SDialogTemplate kAnalogPage{
    u"",
    {287, 209},
    {
        {1180, K::DropDownList, u"", {6, 4, 160, 16}},
        {1289, K::Button, u"現在のコントローラをリセット(&R)", {164, 3, 281, 17}},
        {1368, K::Label, u"最大", {86, 20, 120, 28}},
        {1369, K::Label, u"中心", {170, 20, 200, 28}},
        TVX_ANALOG_ROW(0, u"X軸(&X) :"), TVX_ANALOG_ROW(1, u"Y軸(&Y) :"), TVX_ANALOG_ROW(2, u"Z軸(&Z) :"),
        TVX_ANALOG_ROW(3, u"X回転(&A) :"), TVX_ANALOG_ROW(4, u"Y回転(&B) :"), TVX_ANALOG_ROW(5, u"Z回転(&C) :"),
        TVX_ANALOG_ROW(6, u"トリガー１(&1) :"), TVX_ANALOG_ROW(7, u"トリガー２(&2) :"),
        {1370, K::Label, u"デバッグ用入力値", {6, 194, 100, 204}},
        {1395, K::Label, u"", {110, 194, 120, 204}, true},
        {1394, K::Label, u"このゲームコントローラは無効になっています。", {122, 194, 281, 204}, true},
    }};
#undef TVX_ANALOG_ROW

constexpr const WCHAR* kHelpKey = u"/res/Settings/EnvSetting_Key.html";

}  // namespace

const SDialogTemplate* FindSettingDialogForm(WORD id) {
    switch (id) {
        case IDD_SETTING: return &kSheet;
        case IDD_SETTING_EMPTY: return &kEmptyPage;
        case 219: return &kKeyConfigPage;
        case 138: return &kSoundPage;
        case 141: return &kTextPage;
        case 151: return &kOthersPage;
        case 172: return &kConfirmPage1;
        case 229: return &kConfirmPage2;
        case 174: return &kMousePage;
        case 206: return &kScreenPage;
        case 165: return &kKeyPage;
        case 197: return &kCharacterPage;
        case IDD_POPUP_VOLUME: return &kPopupVolume;
        case 216: return &kPadTypePage;
        case 220: return &kDInputVibrationPage;
        case 221: return &kXInputVibrationPage;
        case 222: return &kAnalogPage;
        default: return nullptr;
    }
}

const SSettingPageRow* SettingPageTable() {
    constexpr DWORD R = SETTING_ROW_RESETTABLE;
    static const SSettingPageRow rows[] = {
        {1, -1, u"サウンド", 138, SettingSoundPageProc(), 0, R, kSoundDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Sound.html", 0},
        {11, -1, u"キャラクター", 197, SettingCharacterPageProc(), 0, R, kCharacterDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Chara.html", 0},
        {2, -1, u"テキスト", 141, SettingTextPageProc(), 0, R, kTextDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Text.html", 0},
        {8, -1, u"マウス", 174, SettingMousePageProc(), 0, R, kMouseDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Mouse.html", 0},
        {15, -1, u"ゲームコントローラ", 216, SettingPadTypePageProc(), 0, R, kPadDescriptions, u"help.chm", kHelpKey, 0},
        {16, 15, u"DirectInput", 220, SettingDInputVibrationPageProc(), 0, R, kPadDescriptions, u"help.chm", kHelpKey, 0},
        {18, 16, u"アナログ入力調整", 222, SettingAnalogPageProc(), 0, R, DInputAnalogDescriptions(), u"help.chm", kHelpKey, 1},
        {17, 15, u"XInput", 221, SettingXInputVibrationPageProc(), 0, R, kPadDescriptions, u"help.chm", kHelpKey, 0},
        {19, 17, u"アナログ入力調整", 222, SettingAnalogPageProc(), 0, R, XInputAnalogDescriptions(), u"help.chm", kHelpKey, 2},
        {20, -1, u"キーコンフィグ", 219, SettingNullPageProc(), 0, 0, nullptr, u"help.chm", kHelpKey, 0},
        {5, 20, u"キーボード", 165, SettingKeyPageProc(), 0, R, kKeyDescriptions, u"help.chm", kHelpKey, 0},
        {21, 20, u"ゲームコントローラ(DI)", 165, SettingKeyPageProc(), 0, R, kKeyDescriptions, u"help.chm", kHelpKey, 1},
        {22, 20, u"ゲームコントローラ(XI)", 165, SettingKeyPageProc(), 0, R, kKeyDescriptions, u"help.chm", kHelpKey, 2},
        {12, -1, u"画面", 206, SettingScreenPageProc(), 0, R, kScreenDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Graphics.html", 0},
        {6, -1, u"警告・確認表示１", 172, SettingConfirmPageProc(), 0, R, kConfirmDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Confirmation.html", 0},
        {7, -1, u"警告・確認表示２", 229, SettingConfirmPageProc(), 0, R, kConfirmDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Confirmation.html", 0},
        {3, -1, u"その他", 151, SettingOthersPageProc(), 0, R, kOthersDescriptions, u"help.chm",
         u"/res/Settings/EnvSetting_Others.html", 0},
        {-1, -1, nullptr, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
    };
    return rows;
}
