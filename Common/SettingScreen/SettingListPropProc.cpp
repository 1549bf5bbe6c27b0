#include "Common/SettingScreen/SettingListPropProc.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/GameRes/GameLabels.h"
#include "Common/GameRes/SpeakerCategory.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Lib/dx/360Controller.h"
#include "Platform/win/WindowFocus.h"
#include "Common/SettingScreen/KeyEditBox.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/Log.h"
#include "Platform/ui/ColourChooser.h"
#include "Platform/win/WinError.h"
#include "Platform/win/Format.h"

using Platform::Ui::CDialogState;

// ---------------------------------------------------------------------------------------------
// Description tables.

const SSettingDescRow kSoundDescriptions[] = {
    {{1026, 1049}, u"ＢＧＭの音量を設定します。"},
    {{1030, 1050}, u"音声再生時のＢＧＭフェード機能が有効な場合のＢＧＭフェード後の音量を、フェード前の音量に対する割合で設定します。"},
    {{1027, 1052}, u"効果音の音量を設定します。"},
    {{1028, 1055}, u"音声の音量を設定します。"},
    {{1032, 1056}, u"ムービーの音量を設定します。"},
    {{1029, 1062}, u"選択や決定操作の効果音の音量を設定します。"},
    {{1059}, u"ＢＧＭを再生します。"},
    {{1060}, u"効果音を再生します。"},
    {{1061}, u"音声を再生します。"},
    {{1064}, u"ムービーの音を再生します。"},
    {{1063}, u"システム関係の効果音を再生します。"},
    {{1160}, u"音声再生時にＢＧＭの音量を下げるようにします。"},
    {{1068, 1031}, u"フェードにかける時間を設定します。"},
    {{1161}, u"フェードが終了するまで音声を再生しないようにします。"},
    {{1273}, u"ページ送りと同時に再生中の音声を停止するようにします。"},
    {{}, nullptr},
};

const SSettingDescRow kTextDescriptions[] = {
    {{1032, 1149}, u"メッセージウインドウ内部の不透明度を設定します。"},
    {{1034, 1150}, u"次の文字を表示するまでの時間を設定します。"},
    {{1061, 1152}, u"オートモードが有効になっている時に、改ページを行うまでの基本待ち時間を設定します。\n※改頁待ち時間 ＝ 基本 ＋ 文字数 × 文字単位"},
    {{1060, 1151}, u"オートモードが有効になっている時に、改ページを行うまでの文字単位での待ち時間を設定します。\n※改頁待ち時間 ＝ 基本 ＋ 文字数 × 文字単位"},
    {{1121}, u"文字送りと改ページの速度のプレビューです。"},
    {{1051}, u"スキップモードや早送りの際に、アンチエイリアス無し、文字装飾無しでテキストを表示することで早送りを高速化します。"},
    {{1045}, u"文字に影や縁を付けて表示します。"},
    {{1050}, u"キャラクターの台詞の文字をキャラクター毎に設定した色で表示します。"},
    {{1046}, u"選択肢が表示された時に、スキップモードを解除します。"},
    {{1047}, u"選択肢が表示された時に、オートモードを解除します。"},
    {{1048}, u"スキップモードを skip ボタン以外をクリックしても解除できるようにします。"},
    {{1049}, u"オートモードを auto ボタン以外をクリックしても解除できるようにします。"},
    {{1095}, u"未読テキストもスキップするようにします。"},
    {{}, nullptr},
};

const SSettingDescRow kOthersDescriptions[] = {
    {{1123}, u"セーブ時にコメントを入力できるようにします。"},
    {{1052}, u"選択肢が表示されたり、別の画面に切り替わった際に自動的にデフォルトの選択肢やボタンを選択します。\nただし、直前の操作がマウスによるものだった場合は、この機能はキャンセルされます。"},
    {{1122}, u"ゲームのウインドウが非アクティブになったら動作を停止させます。\n※ＢＧＭ等のサウンドは停止しません。"},
    {{1117}, u"ゲーム起動時に起動設定ダイアログを表示するようにします。\n起動設定ダイアログではゲームの Direct3D に関係する詳細な設定を行えます。"},
    {{}, nullptr},
};

const SSettingDescRow kConfirmDescriptions[] = {
    {{1145}, u"未読状態のテキストをスキップしようとした際に警告を表示します。\n\n※未読テキストをスキップできる設定にしている場合は、この設定は無視されます。"},
    {{1146}, u"セーブデータを上書きする際に確認をとります。"},
    {{1050}, u"セーブデータをロードする際に確認をとります。"},
    {{1051}, u"クイックセーブする際に確認をとります。"},
    {{1054}, u"クリックロードする際に確認をとります。"},
    {{1060}, u"セーブデータを削除する際に確認をとります。"},
    {{1056}, u"設定を確定する際に確認をとります。"},
    {{1057}, u"設定を確定せずにダイアログを閉じる際に確認をとります。"},
    {{1058}, u"タイトルに戻る際に確認をとります。"},
    {{1059}, u"ゲームを終了させる際に確認をとります。"},
    {{1064}, u"シナリオ上で途中経過のセーブの確認を行います。"},
    {{1147}, u"アプリセット画面で、キャラクターのアプリセットのうち、何もセットされていない所があった時に警告を出します。"},
    {{1148}, u"デッキを上書きする際に確認を取ります。"},
    {{1149}, u"デッキを読込む時や、構築済みデッキを選択した場合に確認を取ります。"},
    {{1150}, u"既に装備済みのアプリを選択した時に確認を取ります。"},
    {{1151}, u"既に装備済みのメモリを選択した時に確認を取ります。"},
    {{1396}, u"メニューからスクリーンモードの切り替えを行う際に確認をとります。"},
    {{1397}, u"メニューから戦闘を開始する際に確認をとります。"},
    {{1398}, u"メニューからチュートリアルを開始する際に確認をとります。"},
    {{1399}, u"メニューからチュートリアルを終了する際に確認をとります。"},
    {{1152}, u"トレーニングを選択した時に、確認を取ります。"},
    {{1153}, u"おすすめボタンを押した時に、確認を取ります。"},
    {{}, nullptr},
};

const SSettingDescRow kMouseDescriptions[] = {
    {{1099}, u"マウスホイールを下回転（手前に回転）させることでテキストを進められるようにします。"},
    {{1056}, u"テキスト表示中にマウスホイールを上（奥）に回転させることで履歴を開くようにします。"},
    {{1053}, u"履歴表示中、スクロールバーが下端にあるときに\n更にマウスホイールを下（手前）に回転させることで履歴を閉じられるようにします。"},
    {{1059}, u"マウスカーソルを自動的にデフォルトのボタンの上に移動するようにします。\nただし、直前の操作がマウス以外のものだった場合はこの機能はキャンセルされます。"},
    {{1326, 1327}, u"マウスカーソルを自動的に移動する際の移動時間です。"},
    {{1060}, u"マウスカーソルが自動的にデフォルトのボタンの上に移動している最中に、マウスを移動することで自動移動を中断できるようにします。"},
    {{1092, 1093}, u"マウスカーソルを隠すまでの待ち時間を設定します。"},
    {{1159}, u"マウスカーソルを隠すまでの時間です。"},
    {{1058}, u"一定時間マウスを動かさなかった際にマウスカーソルを自動的に隠すようにします。"},
    {{1276, 1279}, u"OS で設定した標準のカーソルを使用します。"},
    {{1277, 1280}, u"モノクロカーソルを使用します。"},
    {{1278, 1281}, u"カラーカーソルを使用します。"},
    {{1283, 1282}, u"カラーカーソルを使用します。"},
    {{1285, 1284}, u"カラーカーソルを使用します。"},
    {{}, nullptr},
};

const SSettingDescRow kScreenDescriptions[] = {
    {{1044}, u"トランジションやフラッシュ等の画面エフェクトを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{1045}, u"ボカシ等の処理の負荷が高い画像エフェクトを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{1094}, u"効果アニメーションを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{1053}, u"ゲームのインターフェースをアニメーションさせます。"},
    {{1304}, u"フレームレートを調整します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{1117}, u"フレームレートを 15 fps に制限します。\nCPU の負荷を軽減したい場合に有効です。\n※垂直同期が有効になっている場合は無視されます。"},
    {{1118}, u"フレームレートを 30 fps に制限します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{1119}, u"フレームレートを 60 fps に制限します。（推奨）\n※垂直同期が有効になっている場合は無視されます。"},
    {{1120}, u"フレームレートを制限せず、フルパワーで動作します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{}, nullptr},
};

const SSettingDescRow kKeyDescriptions[] = {
    {{1180}, u"設定を行うゲームコントローラです。"},
    {{1117}, u"キー設定の一覧です。\n\n新しくキーを割り当てる場合は、割り当て先の操作/機能を選択し、「キー」テキストボックスをクリックてください。\n割り当てているキーを削除する場合は、削除したいキーを選択した後に「削除」ボタンをクリックしてください。"},
    {{1153, 1158}, u"一覧で選択した操作/機能に新しく割り当てるキー/ボタンをここに入力してください。\n\nこのテキストボックスをクリックしてから直接キーボードのキーやゲームコントローラのボタンを押すことでキーの名前が入力されます。\n名前が入力されている状態で「割り当て」ボタンをクリックすることで新しく割り当てされます。\n既に割り当て済みのキーは新しく割り当てる事はできません。"},
    {{1120}, u"「キー」テキストボックスに表示されているキーを一覧で選択している操作/機能に追加で割り当てます。"},
    {{1157, 1325}, u"「キー」テキストボックスに表示されているキーに既に割り当てられている操作/機能の名前です。"},
    {{1154}, u"一覧で選択しているキーの割り当てを削除します。"},
    {{}, nullptr},
};

const SSettingDescRow kCharacterDescriptions[] = {
    {{1266, 1309}, u"設定の一覧です。\n設定を変更するキャラクターをこの一覧から選んでください。"},
    {{1268}, u"指定した色でキャラクターのセリフの文字を表示するようにします。\n\n「テキスト」ページの「キャラクター毎にセリフの色を変える」のチェックマークが外れている場合この設定は無視されます。"},
    {{1267, 1270}, u"セリフの文字の色を設定します。"},
    {{1269}, u"キャラクターの音声を再生するようにします。\n\n「サウンド」ページの音声設定で音声を再生しない設定になっている場合、この設定は無視されます。"},
    {{1271, 1272, 1273, 1028}, u"キャラクターの音声の音量を設定します。\n\n「サウンド」ページの音声設定に対する割合で音量を指定します。"},
    {{}, nullptr},
};

const SSettingDescRow kPadDescriptions[] = {
    {{1318}, u"ゲームコントローラを使用しません。\n"},
    {{1319}, u"DirectInput に対応したゲームコントローラを使用します。\n\n標準的なゲームコントローラはこのタイプです。"},
    {{1320}, u"XInput に対応したゲームコントローラを使用します。\n\n振動機能が利用できます。\n\nXbox 360 controller for Windows が使用できます。"},
    {{1188}, u"選択肢やボタンを選択（フォーカス）した際にゲームコントローラを振動させます。\n"},
    {{1323}, u"スライダーからの入力を受け付けるようにします。\n"},
    {{1342, 1182}, u"振動機能（フォースフィードバック）を使用するコントローラを設定します。\n\n振動機能（フォースフィードバック）の無いゲームコントローラの場合は、この設定は無視されます。"},
    {{1332}, u"ゲーム内での高周波振動（小モーターの回転）を再現するために使用するフォースフィードバック機能の設定です。\n"},
    {{1333}, u"ゲーム内での低周波振動（大モーターの回転）を再現するために使用するフォースフィードバック機能の設定です。\n"},
    {{1334}, u"ゲームコントローラの振動制御を行う為に使用するフォースフィードバック機能のフォースエフェクトを設定します。\n\nコントローラを振動させる為に、ここで設定したフォースエフェクトをゲームコントローラに送信します。\n"},
    {{1180}, u"高周波振動用のフォースエフェクトを設定します。\n"},
    {{1181}, u"低周波振動用のフォースエフェクトを設定します。\n"},
    {{1335}, u"振動の強さを設定します。\n"},
    {{1337, 1338}, u"高周波振動の強さを設定します。\n"},
    {{1339, 1340}, u"低周波振動の強さを設定します。\n"},
    {{1341, 1298}, u"振動機能（フォースフィードバック）が実際に動作するかテストします。"},
    {{1321}, u"振動機能（バイブレーションフィードバック）を使用するようにします。\n\n振動機能（バイブレーションフィードバック）の無いゲームコントローラの場合は、この設定は無視されます。"},
    {{1289}, u"振動機能（バイブレーションフィードバック）が実際に動作するかテストします。"},
    {{1336, 1343, 1344}, u"振動の強さを設定します。\n"},
    {{}, nullptr},
};

namespace {

// An analog page's table: for each row its label, then its plus and minus trackbars (a trigger of
// the XInput page has one trackbar and the trigger texts); the pad list and reset last.
struct SAnalogRowText {
    WORD label, plus, minus;  // minus 0: a trigger with one trackbar
    const WCHAR* name;
    bool trigger;
};

class CAnalogDescriptions {
public:
    template <size_t N>
    explicit CAnalogDescriptions(const SAnalogRowText (&rows)[N]) {
        for (const SAnalogRowText& r : rows) {
            const std::u16string a = r.name;
            Add({r.label}, a + (r.trigger ? u"のデッドゾーン（トリガーの中心付近の入力を無視する範囲）を設定します。"
                                           : u"のデッドゾーン（軸の中心付近の入力を無視する範囲）を設定します。"));
            if (r.minus == 0) {
                Add({r.plus}, a + u"のデッドゾーンを設定します。\nゲームコントローラの" + a +
                                  u"を入力した後にゆっくり手を離し、その状態で表示されているバーの外側にくるようにツマミを移動してください。\n");
                continue;
            }
            for (const auto& [id, d] : {std::pair{r.plus, u"プラス"}, std::pair{r.minus, u"マイナス"}})
                Add({id}, a + u"の" + d + u"方向のデッドゾーンを設定します。\nゲームコントローラの" + a + u"を" + d +
                              u"方向に入力した後にゆっくり手を離し、その状態で表示されているバーの外側にくるようにツマミを移動してください。\n");
        }
        Add({1180}, u"設定を行うゲームコントローラを選択します。");
        Add({1289}, u"設定を行っているゲームコントローラの設定を初期状態に戻します。");
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_rows.push_back({{m_ids[i]}, m_texts[i].c_str()});
        m_rows.push_back({{}, nullptr});
    }
    const SSettingDescRow* Rows() const { return m_rows.data(); }

private:
    void Add(std::initializer_list<WORD> ids, std::u16string text) {
        m_ids.push_back(*ids.begin());
        m_texts.push_back(std::move(text));
    }
    std::vector<WORD> m_ids;
    std::vector<std::u16string> m_texts;
    std::vector<SSettingDescRow> m_rows;
};

}  // namespace

const SSettingDescRow* DInputAnalogDescriptions() {
    static const SAnalogRowText rows[] = {
        {1360, 1344, 1345, u"Ｘ軸", false},      {1361, 1346, 1347, u"Ｙ軸", false},
        {1362, 1348, 1349, u"Ｚ軸", false},      {1363, 1350, 1351, u"Ｘ回転", false},
        {1364, 1352, 1353, u"Ｙ回転", false},    {1365, 1354, 1355, u"Ｚ回転", false},
        {1366, 1356, 1357, u"トリガー１", true}, {1367, 1358, 1359, u"トリガー２", true},
    };
    static const CAnalogDescriptions table(rows);
    return table.Rows();
}

const SSettingDescRow* XInputAnalogDescriptions() {
    static const SAnalogRowText rows[] = {
        {1360, 1344, 1345, u"左スティックのＸ軸", false}, {1361, 1346, 1347, u"左スティックのＹ軸", false},
        {1363, 1350, 1351, u"右スティックのＸ軸", false}, {1364, 1352, 1353, u"右スティックのＹ軸", false},
        {1366, 1356, 0, u"ＬＴ（左トリガー）", true},     {1367, 1358, 0, u"ＲＴ（右トリガー）", true},
    };
    static const CAnalogDescriptions table(rows);
    return table.Rows();
}

const SSettingDescRow kNoDescriptions[] = {{{}, nullptr}};

// ---------------------------------------------------------------------------------------------
// Helpers.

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

namespace {

CSettingWork* InrWork(void* user) {
    return static_cast<CSettingWork*>(user);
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

// The common part of every page: its work object, the pointer descriptions and a change mark.
template <class TWork>
class CPageProc : public IListPropPageProc {
public:
    void OnInitDialog(CDialogState& page, void* user, LPARAM param) final {
        CSettingWork* work = InrWork(user);
        if (!work) return;
        work->m_pageWork = std::make_unique<TWork>();
        Fill(page, *work, reinterpret_cast<const SSettingPageRow*>(param));
    }
    void OnDestroy(CDialogState& page, void* user) final {
        if (CSettingWork* work = InrWork(user)) {
            Destroyed(page, *work);
            work->m_pageWork.reset();
        }
    }
    void OnCommand(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) Command(page, *work, id);
    }
    void OnScroll(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) Scroll(page, *work, id);
    }
    void OnTimer(CDialogState& page, void* user, UINT_PTR timer) final {
        if (CSettingWork* work = InrWork(user)) Timer(page, *work, timer);
    }
    void OnSelectionChange(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) SelectionChange(page, *work, id);
    }
    void OnEditUpdate(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) EditUpdate(page, *work, id);
    }
    void OnDoubleClick(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) DoubleClick(page, *work, id);
    }
    void OnListClick(CDialogState& page, void* user, WORD id, const Platform::Ui::SListClick& click) final {
        if (CSettingWork* work = InrWork(user)) ListClick(page, *work, id, click);
    }
    void OnMouseMove(CDialogState&, void* user, WORD id) final {
        CSettingWork* work = InrWork(user);
        if (!work || !work->m_pageWork || !work->m_frame) return;
        const SSettingDescRow* table = work->m_row ? work->m_row->descriptions : nullptr;
        WORD& hovered = work->m_pageWork->m_hovered;
        if (id == hovered) return;
        if (hovered != 0 && InrDescription(table, hovered)) work->m_frame->RequestClearDescription(hovered);
        hovered = id;
        if (const WCHAR* text = InrDescription(table, id)) work->m_frame->ShowDescription(id, text);
    }

protected:
    virtual void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow* row) = 0;
    virtual void Command(CDialogState&, CSettingWork&, WORD) {}
    virtual void Scroll(CDialogState&, CSettingWork&, WORD) {}
    virtual void Timer(CDialogState&, CSettingWork&, UINT_PTR) {}
    virtual void SelectionChange(CDialogState&, CSettingWork&, WORD) {}
    virtual void EditUpdate(CDialogState&, CSettingWork&, WORD) {}
    virtual void DoubleClick(CDialogState&, CSettingWork&, WORD) {}
    virtual void ListClick(CDialogState&, CSettingWork&, WORD, const Platform::Ui::SListClick&) {}
    virtual void Destroyed(CDialogState&, CSettingWork&) {}
};

// A check box and the value of the working copy it shows.
struct SCheck {
    WORD id;
    bool SSettingWorkData::*value;
};
template <size_t N>
bool InrCommandCheck(CDialogState& page, CSettingWork& work, WORD id, const SCheck (&checks)[N]) {
    for (const SCheck& c : checks) {
        if (c.id != id) continue;
        work.m_data.*c.value = page.IsItemChecked(id);
        work.SetModified();
        return true;
    }
    return false;
}

template <size_t N>
void InrFillChecks(CDialogState& page, const SSettingWorkData& d, const SCheck (&checks)[N]) {
    for (const SCheck& c : checks)
        page.CheckItem(c.id, d.*c.value);
}


// ----- sound

constexpr WORD kFadeControls[] = {1050, 1030, 1163, 1068, 1031, 1170, 1161};
constexpr WORD kNoDeviceDisabled[] = {1049, 1026, 1052, 1027, 1055, 1028, 1164, 1059, 1165, 1060, 1166, 1061,
                                      1056, 1032, 1168, 1064, 1062, 1029, 1167, 1063, 1160};

// The switches the page keeps to the working copy (1059 and 1060 are heard at once besides).
constexpr SCheck kSoundChecks[] = {
    {1059, &SSettingWorkData::bgmPlay},        {1060, &SSettingWorkData::sePlay},
    {1061, &SSettingWorkData::voicePlay},      {1064, &SSettingWorkData::moviePlay},
    {1063, &SSettingWorkData::systemSePlay},   {1160, &SSettingWorkData::bgmFadeOnVoice},
    {1161, &SSettingWorkData::voiceWaitForFade}, {1273, &SSettingWorkData::stopVoiceOnPage},
};

class SPage01Work final : public CSettingPageWork {};

class CSoundPage final : public CPageProc<SPage01Work> {
    static void Label(CDialogState& page, const SVolumeControl& v, DWORD volume) {
        page.SetItemText(v.value, v.channel == 5 ? Platform::Format(u"%.1f%%", volume * 100.0 / 255.0)
                                                 : Platform::Format(u"%d", static_cast<int>(volume * 100 / 255)));
    }
    static void EnableFade(CDialogState& page, bool on) {
        for (WORD id : kFadeControls)
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        const bool silent = !IsSoundOn() && !work.m_outsideGame;
        for (const auto& v : kSoundVolumeControls) {
            if (!silent) InitVolumeTrackbar(page, v.trackbar);
            page.SetTrackbarPos(v.trackbar, 255 - static_cast<int>(d.volumes[v.channel]));
            Label(page, v, d.volumes[v.channel]);
        }
        InrFillChecks(page, d, kSoundChecks);
        SetSlider(page, 1031, 500, 5000, static_cast<LONG>(d.voiceFadeTime), 45);
        page.SetItemText(1170, InrSeconds(d.voiceFadeTime));
        EnableFade(page, d.bgmFadeOnVoice);
        if (silent) {
            for (WORD id : kNoDeviceDisabled)
                page.EnableItem(id, false);
            EnableFade(page, false);
        }
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        if (!InrCommandCheck(page, work, id, kSoundChecks)) return;
        const SSettingWorkData& d = work.m_data;
        if (id == 1059 || id == 1060) {
            if (id == 1059) g_SystemInf.SetBgmPlay(d.bgmPlay);
            if (id == 1060) g_SystemInf.SetSePlay(d.sePlay);
            g_SndManager.ReplayAll();
        } else if (id == 1160) {
            EnableFade(page, d.bgmFadeOnVoice);
        }
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == 1031) {
            d.voiceFadeTime = static_cast<DWORD>(SliderToValue(page, 1031, 500, 5000, 45));
            page.SetItemText(1170, InrSeconds(d.voiceFadeTime));
            work.SetModified();
            return;
        }
        for (const auto& v : kSoundVolumeControls) {
            if (v.trackbar != id) continue;
            const DWORD volume = 255 - static_cast<DWORD>(page.GetTrackbarPos(id));
            d.volumes[v.channel] = volume;
            // Heard at once: the program's record and every playing sound.
            g_SystemInf.SetVolume(v.channel, static_cast<LONG>(volume));
            g_SndManager.ApplyAllVolumes();
            Label(page, v, volume);
            work.SetModified();
        }
    }
};

// ----- text

struct STextSlider {
    WORD id;
    LONG min, max, steps;
    DWORD SSettingWorkData::*value;
};
constexpr STextSlider kTextSliders[] = {
    {1032, 0, 256, 256, &SSettingWorkData::windowOpacity},
    {1034, 0, 100, 10, &SSettingWorkData::textSpeed},
    {1061, 0, 5000, 10, &SSettingWorkData::autoWaitBase},
    {1060, 0, 200, 10, &SSettingWorkData::autoWaitPerChar},
};
constexpr SCheck kTextChecks[] = {
    {1045, &SSettingWorkData::textDecoration},  {1050, &SSettingWorkData::characterTextColor},
    {1046, &SSettingWorkData::choiceStopsSkip}, {1048, &SSettingWorkData::clickStopsSkip},
    {1047, &SSettingWorkData::choiceStopsAuto}, {1049, &SSettingWorkData::clickStopsAuto},
    {1095, &SSettingWorkData::skipUnread},      {1051, &SSettingWorkData::fastForwardSimpleText},
    {1043, &SSettingWorkData::antiAlias},
};

class CTextPage final : public CPageProc<SPage02Work> {
    static void Show(CDialogState& page, DWORD count) {
        page.SetItemText(1121, std::u16string(count, u'\u25A0'));
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        for (const STextSlider& s : kTextSliders)
            SetSlider(page, s.id, s.min, s.max, static_cast<LONG>(work.m_data.*s.value), s.steps);
        InrFillChecks(page, work.m_data, kTextChecks);
        page.SetItemText(1121, u"");
        page.SetTimer(SETTING_PREVIEW_TIMER, SETTING_PREVIEW_TICK_MS);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        InrCommandCheck(page, work, id, kTextChecks);
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        for (const STextSlider& s : kTextSliders) {
            if (s.id != id) continue;
            const DWORD value = static_cast<DWORD>(SliderToValue(page, id, s.min, s.max, s.steps));
            DWORD& stored = work.m_data.*s.value;
            const bool changed = stored != value;
            stored = value;
            work.SetModified();
            // A new speed or wait starts the preview's state over; the opacity leaves it.
            auto* preview = static_cast<SPage02Work*>(work.m_pageWork.get());
            if (changed && id != 1032 && preview) {
                preview->m_count = 0;
                preview->m_elapsed = 0;
                Show(page, 0);
            }
        }
    }
    void Timer(CDialogState& page, CSettingWork& work, UINT_PTR timer) override {
        auto* p = static_cast<SPage02Work*>(work.m_pageWork.get());
        if (timer != SETTING_PREVIEW_TIMER || !p) return;
        const SSettingWorkData& d = work.m_data;
        const DWORD before = p->m_count;
        p->m_elapsed += SETTING_PREVIEW_TICK_MS;
        if (p->m_state == 0 && p->m_elapsed >= 30) {
            p->m_elapsed -= 30;
            p->m_state = 1;
        }
        if (p->m_state == 1) {
            while (p->m_elapsed >= d.textSpeed && p->m_count < SETTING_PREVIEW_CHARS) {
                ++p->m_count;
                p->m_elapsed -= d.textSpeed;
            }
            if (p->m_count >= SETTING_PREVIEW_CHARS) {
                p->m_state = 2;
                p->m_elapsed = 0;
            }
        } else if (p->m_state == 2) {
            if (p->m_elapsed >= d.autoWaitBase + SETTING_PREVIEW_CHARS * d.autoWaitPerChar) {
                p->m_state = 3;
                p->m_elapsed = 0;
            }
        } else if (p->m_state == 3 && p->m_elapsed >= 30) {
            p->m_count = 0;
            p->m_state = 0;
            p->m_elapsed = 0;
        }
        if (p->m_count != before) Show(page, p->m_count);
    }
    void Destroyed(CDialogState& page, CSettingWork&) override {
        page.KillTimer(SETTING_PREVIEW_TIMER);
    }
};

// ----- others

constexpr SCheck kOthersChecks[] = {
    {1117, &SSettingWorkData::showBootDialog},
    {1123, &SSettingWorkData::saveCommentInput},
    {1122, &SSettingWorkData::stopWhenInactive},
};

class SPage03Work final : public CSettingPageWork {};

class COthersPage final : public CPageProc<SPage03Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        InrFillChecks(page, work.m_data, kOthersChecks);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        InrCommandCheck(page, work, id, kOthersChecks);
    }
};

// ----- confirmations

class SPage06Work final : public CSettingPageWork {};

class CConfirmPage final : public CPageProc<SPage06Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        for (const SConfirmControl& c : kConfirmControls)
            if (page.Find(c.control)) page.CheckItem(c.control, (work.m_data.confirmations >> c.id) & 1);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (const SConfirmControl& c : kConfirmControls) {
            if (c.control != id || !page.Find(id)) continue;
            if (page.IsItemChecked(id))
                work.m_data.confirmations |= 1u << c.id;
            else
                work.m_data.confirmations &= ~(1u << c.id);
            work.SetModified();
        }
    }
};

// ----- mouse

constexpr WORD kCursorRadios[] = {1276, 1277, 1278, 1283, 1285};
constexpr SCheck kMouseChecks[] = {
    {1099, &SSettingWorkData::wheelAdvancesText},   {1056, &SSettingWorkData::wheelOpensBackLog},
    {1053, &SSettingWorkData::wheelClosesBackLog},  {1059, &SSettingWorkData::cursorAutoMove},
    {1060, &SSettingWorkData::cursorAutoMoveCancel}, {1058, &SSettingWorkData::cursorAutoHide},
};

class SPage08Work final : public CSettingPageWork {};

class CMousePage final : public CPageProc<SPage08Work> {
    static void EnableHide(CDialogState& page, bool on) {
        for (WORD id : {WORD{1092}, WORD{1093}, WORD{1159}})
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        for (DWORD shape = 0; shape < std::size(kCursorRadios); ++shape)
            page.CheckItem(kCursorRadios[shape], shape == d.cursorShape);
        InrFillChecks(page, d, kMouseChecks);
        SetSlider(page, 1327, 1, 1000, static_cast<LONG>(d.cursorMoveTime), 10);
        page.SetItemText(1328, InrSeconds(d.cursorMoveTime));
        SetSlider(page, 1093, 1000, 10000, static_cast<LONG>(d.cursorHideDelay), 9);
        page.SetItemText(1159, InrSeconds(d.cursorHideDelay));
        EnableHide(page, d.cursorAutoHide);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (DWORD shape = 0; shape < std::size(kCursorRadios); ++shape) {
            if (kCursorRadios[shape] == id) {
                work.m_data.cursorShape = shape;
                work.SetModified();
                return;
            }
        }
        if (InrCommandCheck(page, work, id, kMouseChecks) && id == 1058) EnableHide(page, work.m_data.cursorAutoHide);
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == 1327) {
            d.cursorMoveTime = static_cast<DWORD>(SliderToValue(page, id, 1, 1000, 10));
            page.SetItemText(1328, InrSeconds(d.cursorMoveTime));
        } else if (id == 1093) {
            d.cursorHideDelay = static_cast<DWORD>(SliderToValue(page, id, 1000, 10000, 9));
            page.SetItemText(1159, InrSeconds(d.cursorHideDelay));
        } else {
            return;
        }
        work.SetModified();
    }
};

// ----- screen

constexpr WORD kFrameRateRadios[] = {1117, 1118, 1119, 1120};
constexpr SCheck kScreenChecks[] = {
    {1044, &SSettingWorkData::screenEffect},
    {1045, &SSettingWorkData::blurEffect},
    {1053, &SSettingWorkData::interfaceAnimation},
};

class SPage13Work final : public CSettingPageWork {};

class CScreenPage final : public CPageProc<SPage13Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        InrFillChecks(page, work.m_data, kScreenChecks);
        for (DWORD i = 0; i < std::size(kFrameRateRadios); ++i)
            page.CheckItem(kFrameRateRadios[i], i == work.m_data.frameRateIndex);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (DWORD i = 0; i < std::size(kFrameRateRadios); ++i) {
            if (kFrameRateRadios[i] == id) {
                work.m_data.frameRateIndex = i;
                work.SetModified();
                return;
            }
        }
        InrCommandCheck(page, work, id, kScreenChecks);
    }
};

// ----- key assignment (keyboard, DirectInput and XInput pages)

}  // namespace

CPopupVolumeSlider::~CPopupVolumeSlider() {
    if (m_window) m_window->EndDialog(0);
}

HRESULT CPopupVolumeSlider::Open(CDialogState* owner, LONG x, LONG y, int min, int max, int pageSize, int position) {
    if (m_window) m_window->EndDialog(0);
    m_owner = owner;
    m_at = POINT{x, y};
    m_min = min;
    m_max = max;
    m_pageSize = pageSize;
    m_position = position;
    const Platform::Ui::SDialogTemplate* form = FindSettingDialogForm(IDD_POPUP_VOLUME);
    if (!owner || !form || !owner->OpenPopup(*form, this)) {
        const HRESULT hr = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
        Log(SRC_LOC, LOG_ERROR, u"volume slider : dialog %u could not be made over its page : hr=0x%08X",
            IDD_POPUP_VOLUME, static_cast<unsigned>(hr));
        return hr;
    }
    return S_OK;
}

void CPopupVolumeSlider::OnInitDialog(CDialogState& dialog) {
    m_window = &dialog;
    const RECT r = dialog.GetWindowRect();
    dialog.MoveWindowTo(m_at.x - (r.right - r.left) / 2, m_at.y);
    dialog.SetTrackbarRange(IDC_POPUP_VOLUME, m_min, m_max);
    dialog.SetTrackbarPageSize(IDC_POPUP_VOLUME, m_pageSize);
    dialog.SetTrackbarPos(IDC_POPUP_VOLUME, m_position);
}

void CPopupVolumeSlider::OnScroll(CDialogState&, WORD id) {
    if (m_owner) m_owner->PassScroll(id);
}

void CPopupVolumeSlider::OnActivate(CDialogState& dialog, bool active) {
    if (!active) dialog.EndDialog(0);
}

void CPopupVolumeSlider::OnDestroy(CDialogState&) {
    m_window = nullptr;
}

COLORREF PlaceholderKeyColour() {
    auto mix = [](DWORD shift) {
        const DWORD background = (KEY_PAGE_WINDOW_COLOUR >> shift) & 0xFF, text = (KEY_PAGE_TEXT_COLOUR >> shift) & 0xFF;
        return (background * 6 / 8 + text / 4) << shift;
    };
    return mix(0) | mix(8) | mix(16);
}

namespace {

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

class CKeyPage final : public CPageProc<SPage05Work> {
    static SPage05Work& Work(CSettingWork& work) { return static_cast<SPage05Work&>(*work.m_pageWork); }
    static CKeyAssignInfo& Table(CSettingWork& work) { return work.m_keys[Work(work).m_table]; }

    static CDialogState::SListEntry Row(const SKeyAssignEntry& e, bool label) {
        CDialogState::SListEntry row;
        if (label) row.text = GetInputActionLabel(static_cast<DWORD>(e.mask), static_cast<DWORD>(e.mask >> 32));
        std::u16string name;
        GetKeyRecordName(&name, &e.key);
        row.cells.push_back(name);
        row.cellColour = e.key.code == KEY_CODE_NONE ? PlaceholderKeyColour() : KEY_PAGE_TEXT_COLOUR;
        return row;
    }
    // A row with its label only when the row above belongs to another action.
    static void PutRow(CDialogState& page, SPage05Work& w, int index, bool insert) {
        const SKeyAssignEntry& e = w.m_rows[index];
        const bool label = index == 0 || w.m_rows[index - 1].mask != e.mask;
        if (insert)
            page.InsertListEntry(IDC_KEY_LIST, index, Row(e, label));
        else
            page.SetListEntry(IDC_KEY_LIST, index, Row(e, label));
    }
    static void FillRows(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        page.ResetList(IDC_KEY_LIST);
        w.m_rows.clear();
        for (const SKeyAssignEntry& e : Table(work)) {
            w.m_rows.push_back(e);
            PutRow(page, w, static_cast<int>(w.m_rows.size()) - 1, true);
        }
    }
    static const SKeyAssignEntry* Selected(CDialogState& page, SPage05Work& w) {
        const int row = page.GetListSelection(IDC_KEY_LIST);
        return row >= 0 && row < static_cast<int>(w.m_rows.size()) ? &w.m_rows[row] : nullptr;
    }
    static void ShowHolder(CDialogState& page, CSettingWork& work) {
        const SKeyRecord& key = work.m_keyEdit.GetKey();
        const ULONGLONG holder = Table(work).GetActionForKey(&key);
        page.SetItemText(IDC_KEY_HOLDER,
                         holder ? GetInputActionLabel(static_cast<DWORD>(holder), static_cast<DWORD>(holder >> 32)) : u"");
    }
    static void SelectionChanged(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        const SKeyAssignEntry* e = Selected(page, w);
        if (!e) {
            page.SetItemText(IDC_KEY_HELP, u"");
            page.EnableItem(IDC_KEY_ASSIGN, false);
            page.EnableItem(IDC_KEY_DELETE, false);
            page.EnableItem(IDC_KEY_EDIT, false);
            page.EnableItem(IDC_KEY_EDIT_LABEL, false);
            return;
        }
        page.SetItemText(IDC_KEY_HELP, GetInputActionHelp(static_cast<DWORD>(e->mask), static_cast<DWORD>(e->mask >> 32)));
        page.EnableItem(IDC_KEY_DELETE, e->key.code != KEY_CODE_NONE);
        page.SetItemText(IDC_KEY_HOLDER, u"");
        page.EnableItem(IDC_KEY_ASSIGN, false);
        const SKeyRecord none{KEY_CODE_NONE, 0, 0, 0};
        page.SendControlMessage(IDC_KEY_EDIT, WM_KEYEDIT_SETKEY, 0, reinterpret_cast<LPARAM>(&none));
        page.EnableItem(IDC_KEY_EDIT, true);
        page.EnableItem(IDC_KEY_EDIT_LABEL, true);
    }

    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow* row) override {
        SPage05Work& w = Work(work);
        w.m_sub = row ? row->subIndex : 0;
        w.m_table = w.m_sub == 1 ? 1 : w.m_sub == 2 ? 17 : 0;
        work.m_keyEdit.SetMode(w.m_sub, w.m_sub == 1 ? 0 : -1);
        const bool off = (w.m_sub == 1 && work.m_data.padType != 1) || (w.m_sub == 2 && work.m_data.padType != 2);
        page.ShowItem(IDC_KEY_NOTICE, off);
        page.ShowItem(IDC_KEY_NOTICE_ICON, off);
        if (w.m_sub == 1) {
            CJoyStick* pads[KEY_EDIT_PADS];
            for (DWORD n = 0; n < KEY_EDIT_PADS; ++n)
                pads[n] = &work.m_pads[n];
            InrFillPadList(page, IDC_KEY_PAD, work, false);
            page.SetListSelection(IDC_KEY_PAD, 0);
            work.m_keyEdit.Attach(&page, IDC_KEY_EDIT, 0, pads);
        } else {
            work.m_keyEdit.Attach(&page, IDC_KEY_EDIT, 0, nullptr);
            page.ShowItem(IDC_KEY_PAD, false);
        }
        page.SetListColumns(IDC_KEY_LIST, {{u"操作/機能", 150}, {u"キー", 150}});
        FillRows(page, work);
        for (WORD id : {IDC_KEY_ASSIGN, IDC_KEY_DELETE, IDC_KEY_EDIT, IDC_KEY_EDIT_LABEL})
            page.EnableItem(id, false);
        page.SetItemText(IDC_KEY_HOLDER, u"");
        page.SetItemText(IDC_KEY_HELP, u"");
    }

    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == IDC_KEY_LIST) {
            SelectionChanged(page, work);
        } else if (id == IDC_KEY_PAD && Work(work).m_sub == 1) {
            const int n = page.GetListSelection(IDC_KEY_PAD);
            if (n < 0 || n >= static_cast<int>(KEY_EDIT_PADS)) return;
            Work(work).m_table = 1 + static_cast<DWORD>(n);
            work.m_keyEdit.SetMode(KEY_EDIT_MODE_DIRECTINPUT, n);
            FillRows(page, work);
            SelectionChanged(page, work);
        }
    }

    void DoubleClick(CDialogState& page, CSettingWork&, WORD id) override {
        if (id == IDC_KEY_LIST) page.SetFocus(IDC_KEY_EDIT);
    }

    void EditUpdate(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id != IDC_KEY_EDIT) return;
        const bool text = !page.GetItemText(IDC_KEY_EDIT).empty();
        page.EnableItem(IDC_KEY_ASSIGN, text);
        if (!text) return;
        const SKeyRecord& key = work.m_keyEdit.GetKey();
        ShowHolder(page, work);
        page.EnableItem(IDC_KEY_ASSIGN, Table(work).GetActionForKey(&key) == 0 && key.code != KEY_CODE_NONE);
    }

    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == IDC_KEY_ASSIGN) Assign(page, work);
        if (id == IDC_KEY_DELETE) Delete(page, work);
    }

    static void Assign(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        const SKeyAssignEntry* selected = Selected(page, w);
        if (!selected) {
            Log(SRC_LOC, LOG_ERROR, u"key page : assign without a selected row");
            return;
        }
        const int row = page.GetListSelection(IDC_KEY_LIST);
        const SKeyAssignEntry entry = *selected;
        CKeyAssignInfo& table = Table(work);
        const bool placeholder = entry.key.code == KEY_CODE_NONE;
        const SKeyRecord key = work.m_keyEdit.GetKey();
        if (placeholder) {
            table.RemoveAction(entry.mask);
            if (table.FindFirst(entry.mask)) {
                Log(SRC_LOC, LOG_ERROR, u"key page : action 0x%llx still has entries", entry.mask);
                return;
            }
        }
        if (!table.Add(entry.mask, &key)) {
            Log(SRC_LOC, LOG_ERROR, u"key page : key 0x%x refused for action 0x%llx", key.code, entry.mask);
            if (placeholder) table.Add(entry.mask, &entry.key);  // the table stays as it was
            return;
        }
        const LONG index = table.IndexOf(entry.mask, &key);
        if (index < 0 || index > static_cast<LONG>(w.m_rows.size())) {
            Log(SRC_LOC, LOG_ERROR, u"key page : the new entry is not in the table");
            FillRows(page, work);
            return;
        }
        const SKeyAssignEntry added{entry.mask, key};
        if (placeholder) {
            w.m_rows[row] = added;
            PutRow(page, w, row, false);
        } else {
            w.m_rows.insert(w.m_rows.begin() + index, added);
            PutRow(page, w, index, true);
        }
        page.EnableItem(IDC_KEY_ASSIGN, false);
        page.EnableItem(IDC_KEY_DELETE, true);
        ShowHolder(page, work);
        work.SetModified();
    }

    static void Delete(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        const SKeyAssignEntry* selected = Selected(page, w);
        if (!selected) {
            Log(SRC_LOC, LOG_ERROR, u"key page : delete without a selected row");
            return;
        }
        const int row = page.GetListSelection(IDC_KEY_LIST);
        const SKeyAssignEntry entry = *selected;
        CKeyAssignInfo& table = Table(work);
        if (!table.RemoveKey(&entry.key)) {
            Log(SRC_LOC, LOG_ERROR, u"key page : key 0x%x could not be removed", entry.key.code);
            return;
        }
        if (table.FindFirst(entry.mask)) {
            page.DeleteListEntry(IDC_KEY_LIST, row);
            w.m_rows.erase(w.m_rows.begin() + row);
            if (row < static_cast<int>(w.m_rows.size()) && w.m_rows[row].mask == entry.mask)
                PutRow(page, w, row, false);
        } else {
            const SKeyRecord none{KEY_CODE_NONE, 0, 0, 0};
            table.Add(entry.mask, &none);
            w.m_rows[row] = SKeyAssignEntry{entry.mask, none};
            PutRow(page, w, row, false);
        }
        const int count = static_cast<int>(w.m_rows.size());
        page.SetListSelection(IDC_KEY_LIST, count == 0 ? -1 : std::min(row, count - 1));
        SelectionChanged(page, work);
        work.SetModified();
    }

    void Destroyed(CDialogState&, CSettingWork& work) override { work.m_keyEdit.Detach(); }
};

// ----- character

class CCharacterPage final : public CPageProc<SPage12Work> {
    static SPage12Work& Work(CSettingWork& work) { return static_cast<SPage12Work&>(*work.m_pageWork); }
    static CDialogState::SListEntry Row(const SSettingWorkData& d, DWORD category) {
        const auto& sp = d.speakers[category];
        CDialogState::SListEntry row;
        row.text = category >= 3 && !IsSpeakerKnown(category) ? u"？？？" : GetSpeakerCategoryName(category);
        row.data = category;
        row.cells.push_back(sp.colourOn ? u"" : u"×");
        // The colour cell is painted in the colour; the voice cell keeps the window's background.
        row.cellFills = {sp.colourOn ? sp.colour & 0xFFFFFF : CDialogState::CELL_COLOUR_DEFAULT,
                         CDialogState::CELL_COLOUR_DEFAULT};
        row.cells.push_back(SpeakerCategoryHasVoice(category) && sp.voiceOn
                                ? Platform::Format(u"%.1f%%", sp.voiceVolume * 100.0 / 255.0)
                                : std::u16string(u"×"));
        return row;
    }
    static void UpdateRow(CDialogState& page, CSettingWork& work) {
        const SPage12Work& w = Work(work);
        if (w.m_row >= 0) page.SetListEntry(IDC_CHARACTER_LIST, w.m_row, Row(work.m_data, w.m_category));
    }
    // The colour button's face: the current category's colour, the button face without a row.
    static void ShowColourButton(CDialogState& page, CSettingWork& work) {
        const SPage12Work& w = Work(work);
        page.SetItemColour(IDC_CHARACTER_COLOUR, w.m_row >= 0 ? work.m_data.speakers[w.m_category].colour & 0xFFFFFF
                                                              : CDialogState::CELL_COLOUR_DEFAULT);
    }
    static void ChooseColour(CDialogState& page, CSettingWork& work) {
        // One set of custom colours for the whole run of the program.
        static COLORREF custom[Platform::Ui::COLOUR_CHOOSER_CUSTOM] = {};
        const SPage12Work& w = Work(work);
        if (w.m_row < 0) return;
        const DWORD category = w.m_category;
        const Platform::Ui::SChooseColour ask{work.m_data.speakers[category].colour, custom,
                                              Platform::Ui::CC_RGBINIT | Platform::Ui::CC_FULLOPEN};
        // The chooser is the page's pop-up: it is gone before the page and the working copy are.
        if (!Platform::Ui::ChooseColour(page, ask, [&page, &work, category](COLORREF colour) {
                work.m_data.speakers[category].colour = colour & 0xFFFFFF;
                if (Work(work).m_category == category) {
                    UpdateRow(page, work);
                    ShowColourButton(page, work);
                }
                work.SetModified();
            }))
            Log(SRC_LOC, LOG_ERROR, u"character page : the colour chooser of category %u could not be opened", category);
    }
    static void ShowCurrent(CDialogState& page, CSettingWork& work) {
        SPage12Work& w = Work(work);
        w.m_row = page.GetListSelection(IDC_CHARACTER_LIST);
        CDialogState::SListEntry entry;
        if (w.m_row < 0 || !page.GetListEntry(IDC_CHARACTER_LIST, w.m_row, &entry)) {
            w.m_row = -1;
            for (WORD id : {IDC_CHARACTER_COLOUR_ON, IDC_CHARACTER_VOICE_ON}) {
                page.EnableItem(id, false);
                page.CheckItem(id, false);
            }
            for (WORD id : kCharacterColourControls)
                page.EnableItem(id, false);
            for (WORD id : kCharacterVoiceControls)
                page.EnableItem(id, false);
            page.SetTrackbarPos(IDC_CHARACTER_VOLUME, 0);
            ShowColourButton(page, work);
            return;
        }
        w.m_category = static_cast<DWORD>(entry.data);
        const auto& sp = work.m_data.speakers[w.m_category];
        const bool voices = SpeakerCategoryHasVoice(w.m_category) != 0;
        page.EnableItem(IDC_CHARACTER_COLOUR_ON, true);
        page.CheckItem(IDC_CHARACTER_COLOUR_ON, sp.colourOn);
        for (WORD id : kCharacterColourControls)
            page.EnableItem(id, sp.colourOn);
        page.EnableItem(IDC_CHARACTER_VOICE_ON, voices);
        page.CheckItem(IDC_CHARACTER_VOICE_ON, voices && sp.voiceOn);
        for (WORD id : kCharacterVoiceControls)
            page.EnableItem(id, voices && sp.voiceOn);
        page.SetTrackbarPos(IDC_CHARACTER_VOLUME, voices ? static_cast<int>(sp.voiceVolume) : 0);
        ShowColourButton(page, work);
    }

    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        page.SetListColumns(IDC_CHARACTER_LIST, {{u"名前", 100}, {u"色", 30}, {u"声", 45}});
        for (DWORD n = 0; n < SPEAKER_CATEGORY_COUNT; ++n) {
            const DWORD category = (n + 3) % SPEAKER_CATEGORY_COUNT;  // 3 to 15, then 0 to 2
            if (!IsSpeakerCategoryListed(category)) continue;
            const auto row = Row(work.m_data, category);
            page.InsertListEntry(IDC_CHARACTER_LIST, page.GetListCount(IDC_CHARACTER_LIST), row);
        }
        InitVolumeTrackbar(page, IDC_CHARACTER_VOLUME);
        page.SetListSelection(IDC_CHARACTER_LIST, page.GetListCount(IDC_CHARACTER_LIST) > 0 ? 0 : -1);
        ShowCurrent(page, work);
    }
    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == IDC_CHARACTER_LIST) ShowCurrent(page, work);
    }
    void ListClick(CDialogState& page, CSettingWork& work, WORD id, const Platform::Ui::SListClick& click) override {
        SPage12Work& w = Work(work);
        if (id != IDC_CHARACTER_LIST || click.row < 0 || w.m_row < 0) return;
        if (click.column == CHARACTER_COLUMN_COLOUR) {
            ChooseColour(page, work);
        } else if (click.column == CHARACTER_COLUMN_VOICE) {
            const int volume = static_cast<int>(work.m_data.speakers[w.m_category].voiceVolume);
            w.m_slider.Open(&page, click.point.x, click.cell.bottom, 0, VOLUME_TRACKBAR_MAX, VOLUME_TRACKBAR_PAGE, volume);
        }
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        SPage12Work& w = Work(work);
        if (w.m_row < 0) return;
        auto& sp = work.m_data.speakers[w.m_category];
        if (id == IDC_CHARACTER_COLOUR) {
            ChooseColour(page, work);
            return;
        }
        if (id == IDC_CHARACTER_COLOUR_ON) {
            sp.colourOn = page.IsItemChecked(id);
            for (WORD c : kCharacterColourControls)
                page.EnableItem(c, sp.colourOn);
        } else if (id == IDC_CHARACTER_VOICE_ON) {
            sp.voiceOn = page.IsItemChecked(id);
            for (WORD c : kCharacterVoiceControls)
                page.EnableItem(c, sp.voiceOn);
        } else {
            return;
        }
        UpdateRow(page, work);
        work.SetModified();
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SPage12Work& w = Work(work);
        if (w.m_row < 0) return;
        DWORD& volume = work.m_data.speakers[w.m_category].voiceVolume;
        if (id == IDC_CHARACTER_VOLUME) {
            volume = static_cast<DWORD>(page.GetTrackbarPos(id));
        } else if (id == IDC_POPUP_VOLUME && w.m_slider.Window()) {
            volume = static_cast<DWORD>(w.m_slider.Window()->GetTrackbarPos(id));
            page.SetTrackbarPos(IDC_CHARACTER_VOLUME, static_cast<int>(volume));
        } else {
            return;
        }
        UpdateRow(page, work);
        work.SetModified();
    }
};

// ----- controllers

void InrShowPadNotice(CDialogState& page, bool off) {
    page.ShowItem(IDC_PAD_NOTICE, off);
    page.ShowItem(IDC_PAD_NOTICE_ICON, off);
}

class SPage15Work final : public CSettingPageWork {};

class CPadTypePage final : public CPageProc<SPage15Work> {
    static constexpr WORD kRadios[] = {1318, 1319, 1320};
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        for (DWORD i = 0; i < std::size(kRadios); ++i)
            page.CheckItem(kRadios[i], work.m_data.padType == i);
        page.CheckItem(1188, work.m_data.padFocusVibration);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (DWORD i = 0; i < std::size(kRadios); ++i) {
            if (kRadios[i] != id) continue;
            work.m_data.padType = i;
            work.SetModified();
            return;
        }
        if (id == 1188) {
            work.m_data.padFocusVibration = page.IsItemChecked(id);
            work.SetModified();
        }
    }
};

class CDInputVibrationPage final : public CPageProc<SPage16Work> {
    static void Enable(CDialogState& page, const SSettingWorkData& d) {
        const bool pad = d.forceFeedbackDevice != 0;
        for (WORD id : {1334, 1335, 1332, 1333, 1180, 1181})
            page.EnableItem(id, pad);
        for (WORD id : {WORD{1337}, WORD{1338}, IDC_DI_TEST_HIGH})
            page.EnableItem(id, pad && d.highFreqEffect != 0);
        for (WORD id : {WORD{1339}, WORD{1340}, IDC_DI_TEST_LOW})
            page.EnableItem(id, pad && d.lowFreqEffect != 0);
    }
    static void Strength(CDialogState& page, WORD trackbar, WORD text, DWORD percent) {
        page.SetTrackbarPos(trackbar, static_cast<int>(percent / 10));
        page.SetItemText(text, Platform::Format(u"%d%%", static_cast<int>(percent)));
    }
    static void Stop(CSettingWork& work) {
        for (CJoyStick& pad : work.m_pads) {
            if (!pad.GetDevice()) continue;
            pad.SetVibration(0, 0);
            pad.ApplyVibration();
        }
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        InrShowPadNotice(page, d.padType != 1);
        page.CheckItem(1323, d.padSliderInput);
        InrFillPadList(page, IDC_DI_FORCE_PAD, work, true);
        page.SetListSelection(IDC_DI_FORCE_PAD, d.forceFeedbackDevice <= KEY_EDIT_PADS ? static_cast<int>(d.forceFeedbackDevice) : 0);
        for (WORD id : {WORD{1180}, WORD{1181}}) {
            page.AddListEntry(id, u"なし", 0);
            page.AddListEntry(id, GetForceAxisName(FORCE_AXIS_X), 1);
            page.AddListEntry(id, GetForceAxisName(FORCE_AXIS_Y), 2);
        }
        page.SetListSelection(1180, d.highFreqEffect <= 2 ? static_cast<int>(d.highFreqEffect) : 0);
        page.SetListSelection(1181, d.lowFreqEffect <= 2 ? static_cast<int>(d.lowFreqEffect) : 0);
        for (WORD id : {WORD{1337}, WORD{1339}})
            page.SetTrackbarRange(id, 0, 10);
        Strength(page, 1337, 1338, d.highFreqStrength);
        Strength(page, 1339, 1340, d.lowFreqStrength);
        Enable(page, d);
    }
    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        const int index = page.GetListSelection(id);
        if (index < 0) return;
        if (id == IDC_DI_FORCE_PAD) work.m_data.forceFeedbackDevice = static_cast<DWORD>(index);
        else if (id == 1180) work.m_data.highFreqEffect = static_cast<DWORD>(index);
        else if (id == 1181) work.m_data.lowFreqEffect = static_cast<DWORD>(index);
        else return;
        Enable(page, work.m_data);
        work.SetModified();
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        DWORD* value = id == 1337 ? &work.m_data.highFreqStrength : id == 1339 ? &work.m_data.lowFreqStrength : nullptr;
        if (!value) return;
        *value = static_cast<DWORD>(page.GetTrackbarPos(id)) * 100 / 10;
        page.SetItemText(id == 1337 ? 1338 : 1340, Platform::Format(u"%d%%", static_cast<int>(*value)));
        work.SetModified();
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == 1323) {
            d.padSliderInput = page.IsItemChecked(id);
            work.SetModified();
            return;
        }
        if (id != IDC_DI_TEST_HIGH && id != IDC_DI_TEST_LOW) return;
        const bool high = id == IDC_DI_TEST_HIGH;
        page.SetTimer(high ? 100 : 101, SETTING_VIBRATION_TEST_MS);
        if (d.forceFeedbackDevice == 0 || d.forceFeedbackDevice > KEY_EDIT_PADS) return;
        CJoyStick& pad = work.m_pads[d.forceFeedbackDevice - 1];
        if (!pad.GetDevice()) return;
        const float fraction = static_cast<float>(high ? d.highFreqStrength : d.lowFreqStrength) / 100.0f;
        const LONG strength = static_cast<WORD>(fraction * JOYSTICK_STRENGTH_MAX);
        pad.SetMotorMapping(d.highFreqEffect, d.lowFreqEffect);
        pad.SetVibration(high ? strength : 0, high ? 0 : strength);
        pad.ApplyVibration();
    }
    void Timer(CDialogState& page, CSettingWork& work, UINT_PTR timer) override {
        if (timer != 100 && timer != 101) return;
        Stop(work);
        page.KillTimer(timer);
    }
    void Destroyed(CDialogState&, CSettingWork& work) override { Stop(work); }
};

class CXInputVibrationPage final : public CPageProc<SPage17Work> {
    static void Speeds(WORD speed) {
        XINPUT_VIBRATION vibration{speed, speed};
        UxiSetState(0, &vibration);
    }
    static void Enable(CDialogState& page, bool on) {
        for (WORD id : {WORD{1336}, WORD{1343}, WORD{1344}, IDC_XI_TEST})
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        InrShowPadNotice(page, d.padType != 2);
        page.CheckItem(1321, d.xinputVibration);
        page.SetTrackbarRange(1343, 0, 10);
        page.SetTrackbarPos(1343, static_cast<int>(d.xinputVibrationStrength / 10));
        page.SetItemText(1344, Platform::Format(u"%d%%", static_cast<int>(d.xinputVibrationStrength)));
        Enable(page, d.xinputVibration);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == 1321) {
            work.m_data.xinputVibration = page.IsItemChecked(id);
            Enable(page, work.m_data.xinputVibration);
            work.SetModified();
        } else if (id == IDC_XI_TEST) {
            page.SetTimer(102, SETTING_VIBRATION_TEST_MS);
            const float fraction = static_cast<float>(work.m_data.xinputVibrationStrength) / 100.0f;
            Speeds(static_cast<WORD>(fraction * 65535.0f));
        }
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id != 1343) return;
        work.m_data.xinputVibrationStrength = static_cast<DWORD>(page.GetTrackbarPos(id)) * 100 / 10;
        page.SetItemText(1344, Platform::Format(u"%d%%", static_cast<int>(work.m_data.xinputVibrationStrength)));
        work.SetModified();
    }
    void Timer(CDialogState& page, CSettingWork&, UINT_PTR timer) override {
        if (timer != 102) return;
        Speeds(0);
        page.KillTimer(timer);
    }
    void Destroyed(CDialogState&, CSettingWork&) override { Speeds(0); }
};

class CAnalogPage final : public CPageProc<CPage20Work> {
    static CPage20Work& Work(CSettingWork& work) { return static_cast<CPage20Work&>(*work.m_pageWork); }
    static WORD Plus(DWORD axis) { return static_cast<WORD>(1344 + 2 * axis); }
    static WORD Minus(DWORD axis) { return static_cast<WORD>(1345 + 2 * axis); }
    static void Positions(CDialogState& page, CPage20Work& w) {
        if (!w.m_setting) return;
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            page.SetTrackbarPos(Plus(axis), static_cast<int>(w.m_setting->GetValue(axis, false)));
            page.SetTrackbarPos(Minus(axis), static_cast<int>(w.m_range - w.m_setting->GetValue(axis, true)));
        }
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow* row) override {
        CPage20Work& w = Work(work);
        w.m_sub = row ? row->subIndex : 1;
        page.ShowItem(1370, false);
        if (w.m_sub == 2) {
            page.ShowItem(IDC_ANALOG_PAD, false);
            w.m_range = 32767;
            w.m_setting = work.m_analog.GetSetting(ANALOG_DIRECTINPUT_PADS);
            constexpr std::pair<WORD, const WCHAR*> kLabels[] = {
                {1360, u"左スティックＸ軸(&X) :"}, {1361, u"左スティックＹ軸(&Y) :"}, {1363, u"右スティックＸ軸(&A) :"},
                {1364, u"右スティックＹ軸(&B) :"}, {1366, u"LT(&1) :"}, {1367, u"RT(&2) :"}};
            for (const auto& [id, text] : kLabels)
                page.SetItemText(id, text);
            for (WORD id : {1362, 1348, 1349, 1365, 1354, 1355, 1357, 1359, 1368, 1369})
                page.ShowItem(id, false);
            InrShowPadNotice(page, work.m_data.padType != 2);
        } else {
            InrFillPadList(page, IDC_ANALOG_PAD, work, false);
            page.SetListSelection(IDC_ANALOG_PAD, 0);
            w.m_range = 4096;
            w.m_pad = &work.m_pads[0];
            w.m_setting = work.m_analog.GetSetting(0);
            InrShowPadNotice(page, work.m_data.padType != 1);
        }
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            page.SetTrackbarRange(Plus(axis), 0, static_cast<int>(w.m_range));
            page.SetTrackbarRange(Minus(axis), 0, static_cast<int>(w.m_range));
            page.SetTrackbarPos(Plus(axis), 0);
            page.SetTrackbarPos(Minus(axis), static_cast<int>(w.m_range));
        }
        Positions(page, w);
        page.SetTimer(SETTING_ANALOG_TIMER, SETTING_ANALOG_TICK_MS);
    }
    void Timer(CDialogState& page, CSettingWork& work, UINT_PTR timer) override {
        if (timer != SETTING_ANALOG_TIMER) return;
        // Live input only while the sheet's window is the active one.
        const CDialogState* sheet = work.m_frame ? work.m_frame->GetDialog() : nullptr;
        if (GetActiveWindow() != (sheet ? sheet->Owner() : nullptr)) return;
        CPage20Work& w = Work(work);
        LONG values[ANALOG_AXES] = {};
        if (w.m_sub == 2) {
            w.m_xinput.Update(SETTING_ANALOG_TICK_MS, false);
            constexpr int kAxes[] = {0, 1, -1, 2, 3, -1, 4, 5};  // Z and Z rotation have none
            for (DWORD axis = 0; axis < ANALOG_AXES; ++axis)
                if (kAxes[axis] >= 0) values[axis] = w.m_xinput.GetConvertedState(static_cast<DWORD>(kAxes[axis]));
        } else {
            DIJOYSTATE state{};
            if (!w.m_pad || !w.m_pad->GetDevice()) return;
            if (!w.m_pad->PollState(&state)) {
                Log(SRC_LOC, LOG_WARNING, u"analog page : the pad could not be read");
                return;
            }
            const LONG read[ANALOG_AXES] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz,
                                            state.rglSlider[0], state.rglSlider[1]};
            std::copy(std::begin(read), std::end(read), values);
        }
        const LONG r = static_cast<LONG>(w.m_range);
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            const bool none = w.m_sub == 2 && (axis == 2 || axis == 5);
            page.SetTrackbarSelection(Plus(axis), 0, none ? 0 : static_cast<int>(std::max<LONG>(values[axis], 0)));
            page.SetTrackbarSelection(Minus(axis), none ? static_cast<int>(r) : static_cast<int>(r - std::max<LONG>(-values[axis], 0)),
                                      static_cast<int>(r));
        }
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        CPage20Work& w = Work(work);
        if (!w.m_setting) return;
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            if (id == Plus(axis)) w.m_setting->SetValue(axis, false, page.GetTrackbarPos(id));
            else if (id == Minus(axis)) w.m_setting->SetValue(axis, true, static_cast<LONG>(w.m_range) - page.GetTrackbarPos(id));
            else continue;
            work.SetModified();
            return;
        }
    }
    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        CPage20Work& w = Work(work);
        const int n = page.GetListSelection(id);
        if (id != IDC_ANALOG_PAD || w.m_sub != 1 || n < 0 || n >= static_cast<int>(KEY_EDIT_PADS)) return;
        w.m_pad = &work.m_pads[n];
        w.m_setting = work.m_analog.GetSetting(static_cast<DWORD>(n));
        Positions(page, w);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id != IDC_ANALOG_RESET) return;
        CPage20Work& w = Work(work);
        if (!w.m_setting) return;
        w.m_setting->Reset();
        Positions(page, w);
        work.SetModified();
    }
    void Destroyed(CDialogState& page, CSettingWork&) override { page.KillTimer(SETTING_ANALOG_TIMER); }
};

class CNullPage final : public IListPropPageProc {
public:
    void OnInitDialog(CDialogState&, void*, LPARAM) override {}
    void OnDestroy(CDialogState&, void*) override {}
};

}  // namespace

// The page handlers are never destroyed: a sheet still open when the program exits closes its page
// from a static destructor, which may run after function-local statics are gone.
IListPropPageProc* SettingSoundPageProc() {
    static CSoundPage* const proc = new CSoundPage;
    return proc;
}
IListPropPageProc* SettingTextPageProc() {
    static CTextPage* const proc = new CTextPage;
    return proc;
}
IListPropPageProc* SettingOthersPageProc() {
    static COthersPage* const proc = new COthersPage;
    return proc;
}
IListPropPageProc* SettingConfirmPageProc() {
    static CConfirmPage* const proc = new CConfirmPage;
    return proc;
}
IListPropPageProc* SettingMousePageProc() {
    static CMousePage* const proc = new CMousePage;
    return proc;
}
IListPropPageProc* SettingScreenPageProc() {
    static CScreenPage* const proc = new CScreenPage;
    return proc;
}
IListPropPageProc* SettingKeyPageProc() {
    static CKeyPage* const proc = new CKeyPage;
    return proc;
}
IListPropPageProc* SettingCharacterPageProc() {
    static CCharacterPage* const proc = new CCharacterPage;
    return proc;
}
IListPropPageProc* SettingPadTypePageProc() {
    static CPadTypePage* const proc = new CPadTypePage;
    return proc;
}
IListPropPageProc* SettingDInputVibrationPageProc() {
    static CDInputVibrationPage* const proc = new CDInputVibrationPage;
    return proc;
}
IListPropPageProc* SettingXInputVibrationPageProc() {
    static CXInputVibrationPage* const proc = new CXInputVibrationPage;
    return proc;
}
IListPropPageProc* SettingAnalogPageProc() {
    static CAnalogPage* const proc = new CAnalogPage;
    return proc;
}
IListPropPageProc* SettingNullPageProc() {
    static CNullPage* const proc = new CNullPage;
    return proc;
}
