/*
 * Tests the script's text commands on two levels. The first tests hand ReadTextCommand a small
 * record image, written by hand or compiled from script source, and check the CQavWork_Text it
 * fills or the corrupt-data code it returns. The later ones load a script into a simulated
 * adventure, place it on a command, run it frame by frame and then look at the script offset, the
 * current wait handler, the text pack and the log. Modes, read flags and options are globals
 * shared by the tests, so the fixture sets them before each test. The voice fixture adds a sound
 * device whose clock moves along with the frames.
 */
#include "Game/AdvPart/TextCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/BackLogControl/TextHistory.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Common/cdreader/CdFormat.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/TextWait.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AdvScriptTest.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ParamKit.h"
#include "tests/support/ScenarioKit.h"
#include "tests/support/ScreenKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TevaKit.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/LumaviWriter.h"

namespace {

using namespace AdvPart;

// Expected texts are compared as CP932 bytes, so lengths here count bytes and not characters: "灯"
// is 2 long.
std::string Sjis(const char16_t* text) {
    return Platform::Utf16ToCp932(text);
}

// Low byte first. Bits above 16 are dropped by the casts, so 0x12345 is written as 45 23.
void PutU16(std::vector<BYTE>* out, DWORD v) {
    out->push_back(static_cast<BYTE>(v));
    out->push_back(static_cast<BYTE>(v >> 8));
}
// Low half first, which makes the whole value little-endian: 200003 is 0x00030D43 and is written
// as 43 0D 03 00.
void PutU32(std::vector<BYTE>* out, DWORD v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// One ruby record as the script data holds it, with line and column counted from 1. The length is
// a field of its own, apart from the size of the text, so that a row can claim more bytes than it
// stores.
struct SRuby {
    DWORD line, column, base, type;
    std::string text;
    DWORD length;  // as stored
};

// A text command written record by record, so that broken ones can be made: `count` and `word`
// are what the command record claims.
Tools::STevaImage TextImage(DWORD count, DWORD word, bool named, const std::vector<std::string>& lines,
                            const std::vector<SRuby>& ruby) {
    // The records must follow in this order: command, info, strings, ruby. The low half of `word`
    // claims the number of strings and the high half the number of ruby records, so 1 | 1 << 16 is
    // one of each. With the info record that makes a `count` of 3.
    Tools::STevaImage image;
    image.AddRecord(SCMD_TEXT, static_cast<WORD>(count), word);
    std::vector<BYTE> info;
    // The info data starts with the text number and then the voice ID. The name flag is not in the
    // data but in the record's own small field.
    PutU32(&info, 7);
    PutU32(&info, 200003);
    image.AddRecord(CD_PARAM_DATA, named ? 1 : 0, image.AddData(info));
    for (const std::string& line : lines)
        image.AddRecord(CD_PARAM_STRING, static_cast<WORD>(line.size()), image.AddString(line));
    for (const SRuby& r : ruby) {
        std::vector<BYTE> bytes;
        PutU16(&bytes, r.line);
        PutU16(&bytes, r.column);
        PutU16(&bytes, r.base);
        PutU16(&bytes, r.type);
        // The claimed length is written, not r.text.size(). It is masked with XOR, so applying the
        // same mask again gives the number back.
        PutU32(&bytes, r.length ^ CD_LENGTH_MASK);
        for (char c : r.text)
            bytes.push_back(static_cast<BYTE>(c) ^ CD_BYTE_MASK);
        image.AddRecord(CD_PARAM_DATA, 0, image.AddData(bytes));
    }
    // A record after the command means that a command claiming one parameter too many still finds
    // something to read there. The refusal then has to come from the counts and not from the
    // stream's end.
    image.AddRecord(SCMD_NOP, 0, 0);
    return image;
}

TEST(ReadTextCommandTest, NameLineLinesAndRubyBecomeRecordsAndZeroBasedRuby) {
    // Written by the compiler, as scripts are.
    const Tools::STevaImage image = TestSupport::CompileScript(
        "Text 7, 200003, name(\"灯\"), \"遠い灯りが揺れている。\", ruby(1, 3, 2, 1, \"あか\")\n", {});
    TestSupport::CParamScript script(image);
    CQavWork_Text work;
    ASSERT_EQ(ReadTextCommand(&script.Access(), &work), S_OK);
    // The name and the line are a record each, the name first. The ruby goes to m_Ruby and adds
    // nothing to the stream.
    EXPECT_EQ(work.m_Stream.GetRecordCount(), 2u);
    EXPECT_EQ(work.m_Flags, 0x31);
    EXPECT_EQ(work.m_ParamCount, 4u) << "info, name, line, ruby";
    EXPECT_EQ(work.m_TextNumber, 7u);
    EXPECT_EQ(work.m_VoiceId, 200003u);
    BYTE name[16] = {};
    ASSERT_EQ(work.m_Stream.GetRecord(0, 0, name, sizeof name), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 2), Sjis(u"灯"));
    ASSERT_EQ(work.m_Ruby.GetCount(), 1u);
    const STextRubyInfo ruby = work.m_Ruby.GetEntry(0);
    EXPECT_EQ(ruby.line, 0);
    EXPECT_EQ(ruby.column, 2);
    EXPECT_EQ(ruby.baseCount, 2);
    EXPECT_EQ(ruby.flags, 1);
    EXPECT_EQ(std::string(ruby.text, ruby.textLength), Sjis(u"あか"));
    // Record 0 is the command, followed by info, name, line and ruby as records 1 to 4, hence four
    // record sizes.
    EXPECT_EQ(script.Cursor().GetOffset(), 4 * CD_RECORD_SIZE) << "the cursor stands on the command's last record";
}

// Each row has exactly one bad value in an otherwise valid command. The row of 1025 stores all its
// bytes, so the length itself is what gets refused, while the row of 40 stores a single byte and
// claims data that is not there.
TEST(ReadTextCommandTest, BadRubyRecordsAreCorruptData) {
    const std::string line = Sjis(u"灯りの下");
    struct SRow {
        const char* what;
        SRuby ruby;
    } rows[] = {
        {"length 0", {1, 1, 1, 0, "", 0}},
        {"length 1025", {1, 1, 1, 0, std::string(1025, 'a'), 1025}},
        {"line 0", {0, 1, 1, 0, "a", 1}},
        {"column 0", {1, 0, 1, 0, "a", 1}},
        {"base 0", {1, 1, 0, 0, "a", 1}},
        {"length past the data", {1, 1, 1, 0, "a", 40}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::CParamScript script(TextImage(3, 1 | 1 << 16, false, {line}, {row.ruby}));
        CQavWork_Text work;
        EXPECT_EQ(ReadTextCommand(&script.Access(), &work), E_TEXT_COMMAND_CORRUPT);
    }
    // Types past 2 read as 3.
    TestSupport::CParamScript script(TextImage(3, 1 | 1 << 16, false, {line}, {{1, 1, 1, 7, "a", 1}}));
    // A type out of range is no corruption, unlike the fields above: 7 is accepted and comes out
    // as 3.
    CQavWork_Text work;
    ASSERT_EQ(ReadTextCommand(&script.Access(), &work), S_OK);
    EXPECT_EQ(work.m_Ruby.GetEntry(0).flags, 3);
}

// The counts of the record's word with the info record must make the parameter count, before any
// parameter is read: else a ruby record would be read from past the command.
TEST(ReadTextCommandTest, CountsThatDoNotMakeTheParameterCountAreCorruptBeforeAnyRead) {
    // Strings, ruby and the info record must add up to the count. The first three rows give 3, 4
    // and 1 against a count of 2. The last one adds up, 39 + 1 = 40, and fails because the stream
    // does not hold that many records.
    const std::string line = Sjis(u"灯");
    struct SRow {
        const char* what;
        DWORD count;
        DWORD word;
    } rows[] = {
        {"more ruby claimed", 2, 1 | 1 << 16},
        {"more lines claimed", 2, 3},
        {"fewer claimed", 2, 0},
        {"parameters past the stream", 40, 39},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::CParamScript script(TextImage(row.count, row.word, false, {line}, {}));
        // The offset is taken before the call, so the check shows that a refused command leaves
        // the cursor where it was.
        const DWORD before = script.Cursor().GetOffset();
        CQavWork_Text work;
        EXPECT_EQ(ReadTextCommand(&script.Access(), &work), E_TEXT_COMMAND_CORRUPT);
        EXPECT_EQ(script.Cursor().GetOffset(), before) << "nothing was read";
        EXPECT_EQ(work.m_Stream.GetRecordCount(), 0u);
    }
}

// A known name decides first, then the character in the voice ID, and with neither the speaker is
// -1. The character is the voice ID's multiple of VOICE_ID_BASE: 7 * VOICE_ID_BASE + 2 belongs to
// speaker 7.
TEST(ReadTextCommandTest, SpeakerFromAKnownNameElseFromTheVoice) {
    struct SRow {
        const char16_t* name;  // null: no name line
        DWORD voice;
        INT speaker;
    } rows[] = {
        {u"なおた", 5 * VOICE_ID_BASE + 1, 3},  // the name wins over the voice's character
        {u"灯", 5 * VOICE_ID_BASE + 1, 5},      // not a known name: the voice
        {u"灯", 0, -1},
        {nullptr, 7 * VOICE_ID_BASE + 2, 7},
    };
    for (const SRow& row : rows) {
        CQavWork_Text work;
        // The name is record 0 of the stream, and TEXT_FLAG_NAME is set exactly when that record
        // was appended. Both speaker flags are on in each row, so the rows differ only by their
        // data.
        if (row.name) work.m_Stream.AppendText(Sjis(row.name).c_str());
        work.m_Flags = static_cast<WORD>((row.name ? TEXT_FLAG_NAME : 0) | TEXT_FLAG_SPEAKER_FROM_NAME |
                                         TEXT_FLAG_SPEAKER_FROM_VOICE);
        work.m_VoiceId = row.voice;
        EXPECT_EQ(DetermineSpeaker(&work), row.speaker);
    }
}

// ----- the commands and their waits in the adventure ------------------------------------------

class TextCommandsTest : public TestSupport::CAdvScriptTest {
protected:
    // These globals outlive a test, so a mode or read flag left by an earlier one would change
    // which wait the next text enters. Confirmation 0 is turned on here because UnreadSkipTest
    // sets it either way.
    TextCommandsTest() {
        g_ScenarioAutoMode = 0;
        g_ScenarioSkipMode = 0;
        g_ReadTextFlags.Clear();
        g_SystemInf.SetSkipUnread(false);
        g_SystemInf.SetConfirm(0, true);
        g_SystemInf.SetVoiceKeepMode(0);
    }
    ~TextCommandsTest() override {
        g_ScenarioAutoMode = 0;
        g_ScenarioSkipMode = 0;
        g_ReadTextFlags.Clear();
    }

    // The handler tells which wait the scenario is in. Tests compare it with functions such as
    // TextTypingWait or TextPageEndWait.
    ScriptCommandHandler Frame() const { return world.Scenario()->GetFrameHandler(); }
    CAdvTextInfoPack* Pack() const { return GetCurrentTextInfoPack(); }
    CTaskInfo* Window() const { return world.Work()->Windows().message; }
    // Frames until the scenario stands on command i.
    bool RunTo(size_t i, int limit = 300) {
        return world.ui.FrameUntil([&] { return Offset() == offsets[i]; }, limit);
    }
    // Read flags are kept per script name and text number. The name here must be the one the
    // loaded script runs under, or the text would count as unread.
    void MarkRead(DWORD text) { g_ReadTextFlags.SetBit(u"main2", text); }
    void ClickBar(DWORD button) {
        // Aims at the middle of the button. The pointer gets a frame of its own before the press,
        // so the bar has seen the pointer over the button when the click arrives.
        const STrayButtonDef& def = SystemTrayButtons[button];
        world.ui.Pointer(TRAY_X + def.x + def.width / 2, TRAY_Y + TRAY_HEIGHT / 2);
        world.Frame();
        world.ui.Press(INPUT_LEFT_CLICK);
        world.Frame();
    }
};

TEST_F(TextCommandsTest, FontStyleKeepsWhatIsUnchangedAndStillSetsValidColours) {
    // Size -1 and colour 0xFF000000 leave the present values alone. The long Wait parks the script
    // after the first FontStyle so that its effect can be read before the second runs. Commands
    // are counted from 1 in At and offsets, so offsets[4] lies behind the third and last command.
    Load("FontStyle -1, 0xFF000000, 0xFF000000\nWait 600000, 0\nFontStyle 8, 0x123456, 0x654321\n");
    At(1);
    world.Frame();
    EXPECT_EQ(g_CurrentSceneParam->GetFontScale(), 100u);
    EXPECT_EQ(g_CurrentSceneParam->GetFontColor(), 0xFFFFFFu);
    EXPECT_EQ(Offset(), offsets[2]);
    At(3);
    world.Frame();
    // The bad size is refused by itself: it is logged, the scale stays at 100, and the colours of
    // the same command are still set and the script goes on.
    EXPECT_EQ(world.CountLog("サイズの指定が不正です。"), 1) << "size 8";
    EXPECT_EQ(g_CurrentSceneParam->GetFontScale(), 100u);
    EXPECT_EQ(g_CurrentSceneParam->GetFontColor(), 0x123456u);
    EXPECT_EQ(g_CurrentSceneParam->GetFontSubColor(), 0x654321u);
    EXPECT_EQ(Offset(), offsets[4]);
}

TEST_F(TextCommandsTest, MultiSpeakAddsUpToSixteenVoicesAndATextWithoutVoiceDropsThem) {
    // 19 MultiSpeak commands come before the Text, which is therefore command 20. Two of them add
    // nothing, and of the 17 real voices the last finds the list full, which gives one log line.
    std::string source = "MultiSpeak 0\nMultiSpeak 0x80000001\n";
    for (int i = 1; i <= 17; ++i)
        source += "MultiSpeak " + std::to_string(100000 + i) + "\n";
    source += "Text 1, 0, \"…\"\n";
    Load(source);
    At(1);
    world.Frame();
    EXPECT_EQ(Offset(), offsets[20]) << "every MultiSpeak steps at once";
    EXPECT_EQ(Pack()->GetVoiceCount(), 16u) << "0 and the top bit add nothing";
    EXPECT_EQ(world.CountLog("これ以上音声を追加することはできません。"), 1);
    // The Text runs in this second frame. Its voice ID is 0, so the 16 collected voices are thrown
    // away instead of being spoken.
    world.Frame();
    EXPECT_EQ(world.CountLog("音声の指定が無いので MultiSpeak で設定した音声を破棄します。"), 1);
    EXPECT_EQ(Pack()->GetVoiceCount(), 0u);
}

TEST_F(TextCommandsTest, WindowModeEndsTheScenarioWithNotImplemented) {
    Load("WindowMode 1\n");
    At(1);
    world.Frame();
    // 0x80004001 is the HRESULT E_NOTIMPL.
    EXPECT_GE(world.CountLog("0x80004001"), 1);
    EXPECT_EQ(Offset(), offsets[1]) << "no step";
}

TEST_F(TextCommandsTest, LineAndPageBreaksOnlyWarnAndStepAlsoWhileSkipping) {
    Load("NewLine\nPageBreak 0, 1\nPageBreak81 0, 1\nPageBreak82 0, 1\n");
    // The same four commands run once for each skip mode. The log keeps growing over both passes,
    // so the count before the pass is subtracted.
    for (BYTE skip : {0, 1}) {
        g_ScenarioSkipMode = skip;
        const int before = world.CountLog("自動改行が有効になっているので何もせず通過します。");
        At(1);
        world.Frame();
        EXPECT_EQ(Offset(), offsets[5]);
        EXPECT_EQ(world.CountLog("自動改行が有効になっているので何もせず通過します。") - before, 4);
        EXPECT_EQ(g_ScenarioSkipMode, skip);
    }
    EXPECT_GE(world.CountLog("script n"), 2);
}

TEST_F(TextCommandsTest, WindowNumberOneIsReportedAndActsOnTheWindow) {
    Load("WindowShow 1, 1, 0\nWait 600000, 0\nWindowShow 1, 0, 0\nWindowMotionEnd 1\n");
    At(1);
    world.Frame();
    EXPECT_TRUE(AdvWindow::IsWindowShown(Window()));
    At(3);
    world.Frame();
    EXPECT_FALSE(AdvWindow::IsWindowShown(Window()));
    // One report for each of the three commands that name window 1: the two WindowShow and
    // WindowMotionEnd. The report does not stop them, as the window was shown and hidden.
    EXPECT_EQ(world.CountLog("現状では個別に操作することはできません。"), 3);
    EXPECT_EQ(Offset(), offsets[5]) << "the motion's end yields";
}

// ----- frame by frame ---------------------------------------------------------------------------

TEST_F(TextCommandsTest, AReadTextInSkipModeShowsAndClosesInTwoFrames) {
    // The text must be marked as read first. Unread text would end skip mode and wait for the
    // player instead.
    Load("Text 3, 0, \"読んだ行\"\n");
    MarkRead(3);
    g_ScenarioSkipMode = 1;
    At(1);
    world.Frame();
    EXPECT_EQ(Frame(), TextPageEndWait) << "command, show, typing finished and resume in the first";
    EXPECT_TRUE(AdvWindow::IsTextComplete(Window()));
    EXPECT_EQ(Pack()->GetStream().GetRecordCount(), 1u);
    world.Frame();
    EXPECT_EQ(Offset(), offsets[2]) << "the page closed and the next command runs";
    EXPECT_EQ(g_ScenarioSkipMode, 1);
}

TEST_F(TextCommandsTest, AMessageTooLongForTheWindowIsPassedOverAndTheStoryGoesOn) {
    // Twelve lines are more than the window takes. Both texts are marked as read, so skip mode
    // carries the script on without clicks and text 4 being shown proves that the long one was
    // passed over.
    std::string source = "Text 3, 0";
    for (int i = 0; i < 12; ++i)
        source += ", \"行\"";
    Load(source + "\nText 4, 0, \"次の行\"\n");
    MarkRead(3);
    MarkRead(4);
    g_ScenarioSkipMode = 1;
    At(1);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return world.CountLog("script : text 4 shown") == 1; }, 300))
        << "the scenario ended at the long message";
    EXPECT_EQ(world.CountLog("needs 12 lines"), 1);
    EXPECT_EQ(world.CountLog("error : window text"), 0);
}

TEST_F(TextCommandsTest, FeedModeOneClosesThePageWithoutAClick) {
    Load("TextFeedMode 1\nText 4, 0, \"とても長い行がゆっくりと打たれていく。\"\n");
    At(1);
    world.Frame();
    world.Frame();  // the voice wait shows it
    ASSERT_EQ(Frame(), TextTypingWait);
    // The window's opening motion has to end before the three counted frames below. The line is
    // long so that it is still being typed at that point.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return !AdvWindow::IsWindowAnimating(Window()); }, 30));
    EXPECT_FALSE(AdvWindow::IsTextComplete(Window())) << "still typing";
    world.Frame();  // the typing is not waited for
    world.Frame();  // the page's end from the next frame
    world.Frame();  // and no click is waited for
    EXPECT_EQ(Offset(), offsets[3]);
    // The page counts as read although the feed mode closed it and not a click.
    EXPECT_TRUE(g_ReadTextFlags.GetBit(u"main2", 4));
}

// Skip reaching unread text ends skip mode; the notice opens only with its confirmation on.
class UnreadSkipTest : public TextCommandsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnreadSkipTest, SkipReachingUnreadTextEndsSkipAndTheTextWaits) {
    // The parameter replaces the confirmation the fixture switched on. It decides only whether the
    // dialog opens; skip mode ends in both cases.
    g_SystemInf.SetConfirm(0, GetParam());
    Load("Text 5, 0, \"まだ読んでいない\"\n");
    g_ScenarioSkipMode = 1;
    At(1);
    world.Frame();
    EXPECT_EQ(g_ScenarioSkipMode, 0);
    EXPECT_EQ(world.Work()->HandOver().queryDialog != nullptr, GetParam());
    EXPECT_EQ(Frame(), TextTypingWait) << "the text waits for the player";
}

INSTANTIATE_TEST_SUITE_P(Confirmation, UnreadSkipTest, ::testing::Bool());

TEST_F(TextCommandsTest, ABarClickWhileTypingNeitherFinishesTheTextNorEndsAutoMode) {
    // With this option a click on the text ends auto mode, so auto mode still being on after the
    // bar click shows that the bar kept the click to itself.
    g_SystemInf.SetClickStopsAuto(true);
    Load("Text 6, 0, \"とても長い行がゆっくりと打たれていく。まだまだ続く。\"\n");
    g_ScenarioAutoMode = 1;
    At(1);
    world.Frame();
    world.Frame();
    ASSERT_EQ(Frame(), TextTypingWait);
    DWORD button = 0;
    // The button is found by its click code, so the test does not depend on the order of the
    // table. The assertion below catches a code that is not in it, before the index is used.
    while (button < TRAY_BUTTON_COUNT && SystemTrayButtons[button].clickCode != TRAY_QUICK_SAVE_CLICK)
        ++button;
    ASSERT_LT(button, TRAY_BUTTON_COUNT);
    ClickBar(button);
    EXPECT_FALSE(AdvWindow::IsTextComplete(Window()));
    EXPECT_EQ(g_ScenarioAutoMode, 1);
    // A click on the text does both.
    world.ui.Pointer(400, 300);
    world.Frame();
    world.ui.Press(INPUT_LEFT_CLICK);
    world.Frame();
    EXPECT_TRUE(AdvWindow::IsTextComplete(Window()));
    EXPECT_EQ(g_ScenarioAutoMode, 0);
}

// With auto-hide on, the bar that has faded out over a waiting text comes back when the pointer
// reaches its strip at the bottom of the screen, and its buttons work.
TEST_F(TextCommandsTest, TheHiddenBarComesBackWhenThePointerReachesItsStrip) {
    const bool autoHide = g_SystemInf.IsSystemTrayAutoHide();
    g_SystemInf.SetSystemTrayAutoHide(true);
    Load("Text 6, 0, \"灯台の火が消えた。\"\n");
    At(1);
    // The pointer rests over the picture, outside the bar's strip, so that nothing keeps the bar
    // from fading.
    world.ui.Pointer(400, 300);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return Frame() == ResumePageEndWait; }, 300));
    // The bar's picture is white in this world: its lit pixels in the strip tell it is there.
    const auto barPixels = [&] {
        // Every second pixel of each row is sampled, at most 400 per row. The mask drops the top
        // byte, so only the three colour channels have to be white.
        const std::vector<DWORD> screen = world.ui.Screen();
        int lit = 0;
        for (INT y = TRAY_Y; y < TRAY_Y + TRAY_HEIGHT; ++y)
            for (INT x = 0; x < 800; x += 2)
                lit += (screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) == 0xFFFFFF;
        return lit;
    };
    ASSERT_TRUE(world.ui.FrameUntil([&] { return barPixels() == 0; }, 200, 50)) << "the bar fades out";
    const STrayButtonDef& autoButton = SystemTrayButtons[0];
    world.ui.Pointer(TRAY_X + autoButton.x + autoButton.width / 2, TRAY_Y + TRAY_HEIGHT / 2);
    EXPECT_TRUE(world.ui.FrameUntil([&] { return barPixels() > 200; }, 20, 50)) << "the bar comes back";
    world.ui.Press(INPUT_LEFT_CLICK);
    world.Frame();
    world.Frame();
    EXPECT_EQ(g_ScenarioAutoMode, 1) << "its auto mode button works";
    g_SystemInf.SetSystemTrayAutoHide(autoHide);
}

TEST_F(TextCommandsTest, ANameLineAfterTextIsReportedAndShownAsText) {
    Load("Text 8, 0, name(\"灯\"), \"名前つき\"\n");
    // A line put straight into the pack stands for text already on the page, so the command below
    // no longer starts on a cleared one.
    ASSERT_EQ(Pack()->GetStream().AppendText(Sjis(u"前の行").c_str()), S_OK);
    Pack()->SyncTextEnd();
    At(1);
    world.Frame();
    world.Frame();
    EXPECT_EQ(world.CountLog("テキストクリア直後でなければネームを表示することはできません。"), 1);
    EXPECT_FALSE(Pack()->HasName());
    // The earlier line is one record, so the name and its line together add only one more.
    EXPECT_EQ(Pack()->GetStream().GetRecordCount(), 2u) << "the name joins the text";
}

TEST_F(TextCommandsTest, PageCloseMarksReadResetsThePackAndKeepsTheBackLog) {
    Load("Text 9, 0, name(\"なおた\"), \"一行目\", \"二行目\"\nText 10, 0, \"次\"\n");
    At(1);
    world.Frame();
    world.Frame();
    ASSERT_EQ(Frame(), TextTypingWait);
    EXPECT_TRUE(Pack()->IsMessageOpen());
    EXPECT_EQ(Pack()->GetStream().GetRecordCount(), 3u);
    // The click has to wait for the page's end: during typing it would only complete the text and
    // leave the page open.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return Frame() == TextPageEndWait; }, 100));
    world.ui.Press(INPUT_LEFT_CLICK);
    world.Frame();
    EXPECT_EQ(Offset(), offsets[2]);
    EXPECT_TRUE(g_ReadTextFlags.GetBit(u"main2", 9));
    EXPECT_FALSE(Pack()->IsMessageOpen());
    EXPECT_EQ(Pack()->GetStream().GetRecordCount(), 0u);
    ASSERT_NE(g_CurrentTextHistory, nullptr);
    ASSERT_GE(g_CurrentTextHistory->GetLineCount(), 3u);
    EXPECT_EQ(std::string(g_CurrentTextHistory->GetLine(0)->GetText()), Sjis(u"なおた"));
    EXPECT_EQ(std::string(g_CurrentTextHistory->GetLine(2)->GetText()), Sjis(u"二行目"));
}

// With the sound device and a voice pack "v0000" of two half-second voices.
class TextVoiceTest : public TextCommandsTest {
protected:
    TextVoiceTest() {
        // Checks in this constructor are EXPECT because googletest's ASSERT macros return from the
        // function and cannot be used in constructors. A failed step is reported and the following
        // steps still run.
        std::vector<std::vector<BYTE>> voices(2);
        for (auto& stream : voices)
            EXPECT_TRUE(Tools::EncodeLumaviStream(TestSupport::MakeTestTone(22050), 0.0f, 0, 0, &stream));
        EXPECT_TRUE(Tools::WriteFileBytes(world.ui.dir.File("v0000").string(), Tools::MakeLumaviPack(voices)));
        EXPECT_TRUE(StartSoundDevice(nullptr));
        EXPECT_TRUE(RegisterSoundStateInterfaces(&g_SndManager));
        EXPECT_TRUE(RegisterSoundBanks(&g_SndManager));
    }
    ~TextVoiceTest() override {
        // The manager lets go of its sounds while the device still exists; only then is the device
        // shut down.
        g_SndManager.Clear();
        ShutdownSoundDevice();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // One frame is 16 ms of sound: 44100 * 16 / 1000 gives 705 samples. A voice of 22050
            // samples thus lasts about 32 frames. The sound moves first, so the game's frame
            // already sees a voice that ended in this step.
            TestSupport::CSoundWorld::Advance(44100 * 16 / 1000);
            world.Frame();
        }
    }
    // The page of the text at command 1 shown and closed by a click.
    void ClickThrough() {
        // A failed ASSERT leaves only this helper, and the calling test runs on after it.
        ASSERT_TRUE(world.ui.FrameUntil([&] { return Frame() == TextPageEndWait; }, 200));
        world.ui.Press(INPUT_LEFT_CLICK);
        Frames(1);
        ASSERT_EQ(Offset(), offsets[2]);
    }

    // Members are built before the constructor's body and destroyed after the destructor's, so the
    // sound world is there before the device starts and until after it has been shut down.
    TestSupport::CSoundWorld sound{false};
};

TEST_F(TextVoiceTest, ATextWhoseVoiceFollowsAFadingOneShowsWhenTheFadeHasEnded) {
    Load("Text 11, 500002, \"声\"\n");
    // Voice 1 of character 5 is already playing when the text with voice 2 of the same character
    // arrives. The new text fades the old voice and shows nothing until it is gone.
    ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, 1, 5, false, 0), S_OK);
    Frames(1);
    ASSERT_TRUE(IsVoicePlaying(1));
    At(1);
    Frames(1);
    int waited = 0;
    while (IsVoicePlaying(0) && waited < 60) {
        EXPECT_EQ(Frame(), TextVoiceWait);
        EXPECT_EQ(Pack()->GetStream().GetRecordCount(), 0u) << "nothing shows while the voice fades";
        Frames(1);
        ++waited;
    }
    // 400 ms are 17640 samples, about 25 frames of 705. The lower bound leaves some room, and the
    // limit of 60 keeps the loop from running on if the voice should never stop.
    EXPECT_GE(waited, 20) << "a fade of 400 ms";
    EXPECT_LT(waited, 60);
    Frames(1);
    EXPECT_EQ(Frame(), TextTypingWait);
    EXPECT_TRUE(IsVoicePlaying(2));
}

TEST_F(TextVoiceTest, ClosingThePageFadesTheVoiceUnlessKeptAndTheBackLogKeepsIt) {
    for (DWORD keep : {0u, 1u}) {
        SCOPED_TRACE(keep);
        g_SystemInf.SetVoiceKeepMode(keep);
        // The script is loaded in the first pass only; At(1) puts it back on the same text for the
        // second.
        if (offsets.empty()) Load("Text 12, 500001, \"長い声の行です。\"\n");
        At(1);
        Frames(2);
        ASSERT_TRUE(IsVoicePlaying(1));
        ClickThrough();
        EXPECT_EQ(GetSoundState(1, AdvSound::SND_BANK_VOICE), keep ? SOUND_STATE_PLAYING : SOUND_STATE_FADING);
        const CTextLine* line = g_CurrentTextHistory->GetLine(g_CurrentTextHistory->GetLineCount() - 1);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->GetVoiceCount(), 1u);
        // The history keeps the voice ID whether the voice was faded or kept. MakeVoiceId takes
        // the number first and the character second, so this is the 500001 of the script.
        EXPECT_EQ(line->GetVoices()[0], MakeVoiceId(1, 5));
        // 40 frames are 28200 samples, more than the whole voice of 22050, so it has ended before
        // the next pass starts.
        Frames(40);
    }
}

// Auto mode holds the page's end while the voice plays, after the countdown has run out; the text
// commands' option byte lets the page go regardless.
TEST_F(TextVoiceTest, AutoModeWaitsForTheVoiceUnlessTheOptionByteLetsItGo) {
    Load("Text 13, 500001, \"声のある行\"\n");
    for (BYTE letGo : {0, 1}) {
        SCOPED_TRACE(letGo);
        world.Work()->Windows().stopAutoWait = letGo;
        g_ScenarioAutoMode = 1;
        At(1);
        ASSERT_TRUE(world.ui.FrameUntil([&] { return Frame() == TextPageEndWait; }, 200));
        // The voice from its start, whatever the typing took.
        ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, 1, 5, false, 0), S_OK);
        ASSERT_TRUE(IsVoicePlaying(1));
        // With the countdown at 0, the voice is the only thing left that can hold the page in auto
        // mode.
        ASSERT_EQ(SystemTraySetAutoWait(world.Work()->Windows().systemTray, 0), S_OK)
            << "the countdown has run out";
        Frames(1);
        if (letGo) {
            EXPECT_EQ(Offset(), offsets[2]) << "the voice does not hold the page";
        } else {
            EXPECT_EQ(Frame(), TextPageEndWait) << "the voice holds the page";
            int waited = 0;
            while (IsVoicePlaying(0) && waited < 60) {
                EXPECT_EQ(Offset(), offsets[1]);
                Frames(1);
                ++waited;
            }
            // The voice was started anew just before, so it has about 30 frames left here. The low
            // bound only has to show that the page was really held.
            EXPECT_GE(waited, 5);
            Frames(1);
            EXPECT_EQ(Offset(), offsets[2]) << "the page goes once the voice has ended";
        }
        EXPECT_EQ(g_ScenarioAutoMode, 1);
        // When the page is let go, the voice may still be sounding. It is stopped here so that it
        // cannot reach into the next pass.
        ASSERT_EQ(StopAllVoices(0, 0), true);
        Frames(2);
    }
}

// Skip passes read text silently and stops at unread text, which speaks.
TEST_F(TextVoiceTest, SkipPlaysNoVoiceForReadTextAndStopsAtUnreadTextWithItsVoice) {
    Load("Text 14, 500001, \"読んだ声\"\nText 15, 500002, \"まだの声\"\n");
    MarkRead(14);
    g_ScenarioSkipMode = 1;
    At(1);
    Frames(1);
    EXPECT_EQ(Frame(), TextPageEndWait);
    EXPECT_FALSE(IsVoicePlaying(0)) << "a read text in skip mode is silent";
    // These frames close the page of text 14 and run text 15. The unread text then keeps the
    // offset on command 2.
    Frames(2);
    ASSERT_EQ(Offset(), offsets[2]) << "the unread text waits for the player";
    EXPECT_EQ(g_ScenarioSkipMode, 0) << "skip ends at the unread text";
    EXPECT_NE(Frame(), TextVoiceWait) << "it is shown";
    EXPECT_TRUE(IsVoicePlaying(2)) << "the unread text speaks";
    EXPECT_FALSE(IsVoicePlaying(1));
}

// Bright pixels: the text's light colours; the window is dark blue.
using TestSupport::LitPixels;

// The first row of the rectangle with a lit pixel, or r.bottom.
LONG FirstLitRow(const std::vector<DWORD>& screen, RECT r) {
    // Tests one-pixel strips from the top down. Since r.bottom stands for "nothing lit", callers
    // compare the result with the bottom they passed in.
    for (LONG y = r.top; y < r.bottom; ++y)
        if (LitPixels(screen, {r.left, y, r.right, y + 1}) > 0) return y;
    return r.bottom;
}

// A spoken line on screen (the skin's window at 100, 420, its name window 44 pixels above): the
// speaker's name inside the name window, the ruby in the rows right above its base character and
// nowhere else. The test font draws only kana, as boxes of the cell.
TEST_F(TextVoiceTest, ASpokenLineShowsItsNameInTheNameWindowAndRubyOverItsBase) {
    Load("Text 16, 500001, name(\"あ\"), \"ああああ\", ruby(1, 1, 1, 1, \"ああ\")\n");
    At(1);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return Frame() == TextPageEndWait; }, 200));
    ASSERT_TRUE(IsVoicePlaying(1));
    Frames(30);  // the window's show motion has ended
    const std::vector<DWORD> screen = world.ui.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);

    // The name: one cell at the name window's text margin, nothing else in its rows.
    EXPECT_GT(LitPixels(screen, {110, 376, 140, 416}), 400);
    // The name's cell ends before x 140. Anything lit to the right of it or above the name window
    // would be text drawn in the wrong place.
    EXPECT_EQ(LitPixels(screen, {140, 376, 800, 416}), 0);
    EXPECT_EQ(LitPixels(screen, {0, 0, 800, 376}), 0);

    // The line's top, taken where no ruby stands (the third character).
    const LONG lineTop = FirstLitRow(screen, {168, 420, 192, 480});
    ASSERT_LT(lineTop, 480) << "the line is drawn";
    EXPECT_GT(LitPixels(screen, {120, lineTop, 216, lineTop + 24}), 1500) << "four characters";
    // The ruby: above the first character only, within a ruby cell's height of the line.
    const LONG rubyTop = FirstLitRow(screen, {112, 416, 152, lineTop});
    EXPECT_LT(rubyTop, lineTop) << "ruby over its base";
    EXPECT_GE(rubyTop, lineTop - 16);
    EXPECT_GT(LitPixels(screen, {112, rubyTop, 152, lineTop}), 100);
    EXPECT_EQ(LitPixels(screen, {152, 416, 800, lineTop}), 0) << "no ruby over the other characters";
}

}  // namespace
