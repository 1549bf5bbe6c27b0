/*
 * Feeds short skin texts to the skin database and checks what the loading returns, what it logs
 * and what it stores. Each text is written to a temporary file and read through a file handle, as
 * is the sample's compiled skin. A Load replaces the skins of the one before, so one database
 * serves many texts in a row. The last tests check the helpers for anchored positions and waiting
 * times; these read the global settings, which are therefore saved and put back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Common/SystemOption/SystemInf.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Lib/app/File.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace AdvWindow;

// Gives each test a log capture, a folder and a database of its own, separate from the global
// database that the loading job fills.
class SkinFileTest : public ::testing::Test {
protected:
    // Reads the text (UTF-8, written as cp932) into the test's database.
    HRESULT Load(const std::string& text) {
        // The literals in this source are UTF-8, and the conversion goes through UTF-16, so a text
        // must hold only characters that cp932 can express.
        const std::string cp932 = Platform::Utf16ToCp932(Platform::Utf8ToUtf16(text));
        return LoadFile(m_dir.Write("skin.dtax", cp932), false);
    }
    // Serves both forms of a skin file: compiled picks between the text and the binary form. An
    // open error is returned as it is, so a missing file shows its own HRESULT and not a parse
    // error.
    HRESULT LoadFile(const std::filesystem::path& path, bool compiled) {
        CRWFile file;
        const HRESULT hr = file.Open(Platform::Utf8ToUtf16(path.string()).c_str(), true, false, false);
        if (FAILED(hr)) return hr;
        DWORD size = 0;
        file.GetSize32(&size);
        // The handle belongs to the local file object, so it is valid for this call and not after
        // the function returns.
        return m_db.Load(file.GetFileHandle(), size, compiled);
    }
    // The pointer leads into the database, so fetch it after the Load whose result is to be
    // checked.
    CSkinInfo* Skin(DWORD index) { return m_db.GetSkin(index); }

    // Members are destroyed in reverse order, so the log, declared first, outlasts the folder and
    // the database and also catches what they log on the way out.
    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CSkinDatabase m_db;
};

// One row of a Text, Variable or Parts block of the message window: what the reading answers,
// what the log says, and what was stored.
TEST_F(SkinFileTest, RowsStoreTheirValuesOrFailWithTheirMessage) {
    enum EBlock { Text, Variable, Parts };
    // check may be null for rows where the result and the log say enough; logged holds fragments
    // that must all be found.
    struct SCase {
        EBlock block;
        std::string row;
        HRESULT hr;
        std::vector<std::string> logged;
        std::function<void(const SSkinParseState&, const CSkinInfo&)> check;
    };
    // Returns a copy, so the checks can read it without regard to the window's lifetime.
    const auto text = [](const CSkinInfo& s) { return s.m_MessageWindow.TextInfo(); };
    const auto layer = [](const CSkinInfo& s) {
        // The cast holds only for Variable and Parts rows, whose Variable block becomes layer 0; a
        // Text row creates no layer, so its check must not call this.
        return static_cast<const SVariableLayerInfo*>(s.m_MessageWindow.GetLayer(0));
    };
    // Opacity shares one field between words and numbers: Base is 0, Frame is 1 and a number n is
    // stored as n + 2, so 0 becomes 2 and 255 becomes 257. "256" and "+5" both fail but with
    // different messages, one for the value and one for the form. "Image 0x10" is accepted and
    // stores 0, not 16, so hexadecimal is not understood there.
    const std::vector<SCase> cases = {
        {Variable, "Opacity 0;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(layer(s)->opacity, 2u); }},
        {Variable, "Opacity Base;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(layer(s)->opacity, 0u); }},
        {Variable, "Opacity Frame;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(layer(s)->opacity, 1u); }},
        {Variable, "Opacity 255;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(layer(s)->opacity, 257u); }},
        {Variable, "Opacity 256;", E_SKIN_BAD_ROW, {"Opacity : \"256\" は無効な不透明度です。"}, nullptr},
        {Variable, "Opacity +5;", E_SKIN_BAD_ROW, {"Opacity : \"+5\" は無効な不透明属性です。"}, nullptr},
        {Variable, "Image 0x10;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(layer(s)->image, 0u); }},
        {Variable, "Image 3;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(layer(s)->image, 3u); }},
        {Variable, "Image -1;", E_SKIN_BAD_ROW, {"Image : 不の値は指定できません。"}, nullptr},
        {Variable, "Blend Shiny;", E_SKIN_BAD_ROW, {"Blend : \"Shiny\" は無効な合成方法です。"}, nullptr},
        {Text, "LineHeight Default;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(text(s).lineHeight, -1); }},
        {Text, "LineHeight 0;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(text(s).lineHeight, 0); }},
        {Text,
         "LineHeight 32768;",
         E_SKIN_BAD_ROW,
         {"LineHeight : 0 ～ 32767 の範囲内で指定してください。"},
         nullptr},
        {Text, "LineHeight Tall;", E_SKIN_BAD_ROW, {"LineHeight : \"Tall\" は無効な指定です。"}, nullptr},
        {Text, "CharSpace 70000;", E_SKIN_BAD_ROW, {"CharSpace : 無効な値です。"}, nullptr},
        {Text, "CharSpace -3;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(text(s).charSpace, -3); }},
        {Text,
         "TextFontSize 0;",
         E_SKIN_BAD_ROW,
         {"TextFontSize : サイズは 1 ～ 32767 の範囲で指定してください。"},
         nullptr},
        {Text, "FontFace Mincho;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(text(s).fontFace, 2); }},
        {Text, "CharAline Distribute;", S_OK, {}, [&](auto&, auto& s) { EXPECT_EQ(text(s).charAline, 59); }},
        {Text,
         "",
         S_OK,
         {},
         [&](auto&, auto& s) {
             // An empty Text block still sets both weights; the other defaults stay.
             EXPECT_EQ(text(s).textFontWeight, 600);
             EXPECT_EQ(text(s).rubyFontWeight, 600);
             EXPECT_EQ(text(s).textFontSize, 1);
             EXPECT_EQ(text(s).pageFeedTimeBase, -1);
         }},
        {Parts,
         "Top 8 0 Wrap Stretch;",
         S_OK,
         {},
         [&](auto&, auto& s) {
             const SPolyWindowPart& top = layer(s)->parts[POLY_PART_TOP];
             EXPECT_EQ(top.x, 8);
             // The first sizing word applies to the horizontal direction and the second to the
             // vertical; both end up in one flag word.
             EXPECT_EQ(top.sizing, POLY_SIZE_H_WRAP | POLY_SIZE_V_STRETCH);
         }},
        {Parts,
         "Center -1 0 Bogus Fixed;",
         E_SKIN_BAD_ROW,
         {"Center : サイズに不の値は指定できません。", "Center : \"Bogus\" は無効なサイジング指定です。"},
         [](const SSkinParseState& state, auto&) {
             // Both faults of the row are logged, so reading does not stop at the first one. The
             // part is looked up in the parse state, where it must have kept its zeros.
             const SPolyWindowPart& center = state.window.variable.parts[POLY_PART_CENTER];
             EXPECT_EQ(center.x, 0);
             EXPECT_EQ(center.sizing, 0u);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.row);
        // Wraps the row from the inside out. A Parts row gets two blocks, Parts and then Variable
        // around it, because parts belong to a variable layer.
        std::string body = c.row;
        if (c.block == Parts) body = "Parts {\n" + body + "\n}";
        body = (c.block == Text ? "Text {\n" : "Variable {\n") + body + "\n}";
        EXPECT_EQ(Load("Skin \"S\" {\nMessageWindow {\n" + body + "\n}\n}\n"), c.hr);
        // Nothing here empties the log between rows, so a fragment has to be unique to its row;
        // otherwise an earlier row's message could satisfy it.
        for (const std::string& fragment : c.logged)
            EXPECT_TRUE(m_log.HasRecord(fragment)) << fragment;
        // Holds for failing rows too: the skin is kept although one of its rows was refused. The
        // count staying at 1 also shows that each Load starts afresh.
        ASSERT_EQ(m_db.GetSkinCount(), 1u);
        // The parse state may be absent after a load, and a new one is then passed. Either way
        // check gets a temporary that lives until the call ends, so it must not keep the
        // reference.
        if (c.check) c.check(m_db.m_pParseState ? *m_db.m_pParseState : NewSkinParseState(), *Skin(0));
    }
}

// The return value reports the second block, yet the first skin stays usable with its own values,
// including the negative coordinate.
TEST_F(SkinFileTest, ADuplicateSkinFailsAndKeepsTheFirst) {
    EXPECT_EQ(Load("Skin \"A\" {\nDefaultPosition -4 7;\n}\nSkin \"A\" {\nDefaultPosition 1 1;\n}\n"),
              E_SKIN_BAD_ROW);
    EXPECT_TRUE(m_log.HasRecord("Skin : 既に定義されています。"));
    ASSERT_EQ(m_db.GetSkinCount(), 1u);
    EXPECT_EQ(Skin(0)->GetDefaultPosition().x, -4);
    EXPECT_EQ(Skin(0)->GetDefaultPosition().y, 7);
}

TEST_F(SkinFileTest, WaitIconsFillTheirSetAndStartFromOneFrameOf100Ms) {
    ASSERT_EQ(Load("Skin \"S\" {\n"
                   "WaitIcon HiddenAuto {\nImage 1 2 3 4 5;\nOption Window HRight VBottom;\n}\n"
                   "WaitIcon Push {\nAnimation {\nFrame 4;\nInterval 50;\nNextCell 16 0;\n}\n}\n"
                   "WaitIcon Push {\nImage 0 8 0 8 8;\n}\n"
                   "}\n"),
              S_OK);
    SWaitIconInfo icon{};
    // The prefix Hidden picks the set for a hidden window and the rest of the name the kind: Auto
    // is 3 and Push is 0. In the Image row the image number comes first, srcX second and the
    // height last.
    ASSERT_EQ(Skin(0)->GetWaitIcon(false, 3, &icon), S_OK);
    EXPECT_EQ(icon.image, 1u);
    EXPECT_EQ(icon.height, 5);
    EXPECT_EQ(icon.placement, WAIT_ICON_ORIGIN_WINDOW | WAIT_ICON_H_RIGHT | WAIT_ICON_V_BOTTOM);
    EXPECT_EQ(icon.frameCount, 1);
    EXPECT_EQ(icon.frameInterval, 100);
    ASSERT_EQ(Skin(0)->GetWaitIcon(true, 3, &icon), S_OK);
    // GetWaitIcon succeeds even for an icon that was not defined, so a caller has to look at the
    // frame count to tell.
    EXPECT_EQ(icon.frameCount, 0);  // the shown set's Auto was never given
    // The second Push block is reported, starts from the first one's entry and replaces it.
    EXPECT_TRUE(m_log.HasRecord("WaitIcon : Push は既に定義されています。"));
    ASSERT_EQ(Skin(0)->GetWaitIcon(true, 0, &icon), S_OK);
    EXPECT_EQ(icon.srcX, 8);
    // The step of 16 survives from the first Push block, but its 4 frames of 50 ms do not: each
    // block puts count and interval back to 1 and 100, and the second has no Animation block to
    // change them.
    EXPECT_EQ(icon.nextCellX, 16);
    EXPECT_EQ(icon.frameCount, 1);
    EXPECT_EQ(icon.frameInterval, 100);
}

TEST_F(SkinFileTest, NameAndFaceWindowsTakeTheirPlacesAndSizes) {
    ASSERT_EQ(Load("Skin \"S\" {\n"
                   "Option NameExist FaceExist;\nImageSet \"Skin.vyk\";\n"
                   "NameWindow {\nPosition Begin 16 End -4;\nSize {\nHeight 32;\nWidthMin 80;\n}\n}\n"
                   "FaceWindow {\nPosition End -8 Center 0;\nFace Center 0 End 0;\nDefaultSize 96 96;\n"
                   "Variable {\n}\nFixed {\nImage 0 1 2 3 4;\n}\nVariable {\n}\n}\n"
                   "}\n"),
              S_OK);
    const CSkinInfo& s = *Skin(0);
    EXPECT_EQ(s.GetOptions(), SKIN_OPTION_NAME_EXIST | SKIN_OPTION_FACE_EXIST);
    EXPECT_EQ(std::u16string(s.GetImageSetName()), u"Skin.vyk");
    // The part points at the window inside the same skin object, so a plain memberwise copy of a
    // skin would still point into the original.
    EXPECT_EQ(s.m_NamePart.info, &s.m_NameWindow);
    // Position takes a mode and an offset for x and then a pair for y, so "Begin 16 End -4" puts
    // End and -4 here.
    EXPECT_EQ(s.m_NamePart.positionY.mode, SKIN_ANCHOR_END);
    EXPECT_EQ(s.m_NamePart.positionY.offset, -4);
    EXPECT_EQ(s.m_NamePart.height, 32);
    EXPECT_EQ(s.m_NamePart.widthMin, 80);
    EXPECT_EQ(s.m_FacePart.positionX.offset, -8);
    EXPECT_EQ(s.m_FacePart.faceY.mode, SKIN_ANCHOR_END);
    // Layers keep the order of their blocks.
    ASSERT_EQ(s.m_FaceWindow.GetLayerCount(), 3u);
    EXPECT_EQ(s.m_FaceWindow.GetLayer(0)->kind, SKIN_LAYER_VARIABLE);
    EXPECT_EQ(s.m_FaceWindow.GetLayer(1)->kind, SKIN_LAYER_FIXED);
    EXPECT_EQ(s.m_FaceWindow.GetLayer(2)->kind, SKIN_LAYER_VARIABLE);
    // An empty Variable block still makes a layer, with -1 as its default maximum width. The kind
    // was checked above, which is what makes the cast valid.
    EXPECT_EQ(static_cast<const SVariableLayerInfo*>(s.m_FaceWindow.GetLayer(0))->maxSize.cx, -1);

    // This Load replaces the skins, so s must not be used from here on.
    EXPECT_EQ(Load("Skin \"S\" {\nFaceWindow {\nPosition Begin 0 Middle 0;\n}\n}\n"), E_SKIN_BAD_ROW);
    EXPECT_TRUE(m_log.HasRecord("Position : \"Middle\" は無効な原点指定です。"));
    EXPECT_EQ(Load("Skin \"S\" {\nOption Tiny;\n}\n"), E_SKIN_BAD_ROW);
    EXPECT_TRUE(m_log.HasRecord("Option : Tiny は無効なフラグです。"));
}

// The sample game's skin, compiled by the build, reads whole.
TEST_F(SkinFileTest, TheSampleSkinReads) {
    // The build's output is the compiled form, hence true; TALVONEX_BIN_DIR has to name the
    // build's folder.
    ASSERT_EQ(LoadFile(std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data" / "skin.bin", true), S_OK);
    // Fatal on failure, because Skin(0) is dereferenced below.
    ASSERT_GE(m_db.GetSkinCount(), 1u);
    EXPECT_GE(m_db.GetImageSetCount(), 1u);
    EXPECT_GT(Skin(0)->m_MessageWindow.GetLayerCount(), 0u);
}

TEST(SkinHelpersTest, AnchoredPositionsAndPageFeedTimes) {
    TestSupport::LogCapture log;
    // The first two arguments are the start and end of a span. The centre rounds down, also below
    // zero: 0 to 5 gives 2, and -5 to 0 gives -3 where a plain division by 2 would give -2.
    EXPECT_EQ(CalcAnchoredPos(0, 5, {SKIN_ANCHOR_CENTER, 0}), 2);
    EXPECT_EQ(CalcAnchoredPos(-5, 0, {SKIN_ANCHOR_CENTER, 0}), -3);
    EXPECT_EQ(CalcAnchoredPos(10, 20, {SKIN_ANCHOR_END, -3}), 17);
    EXPECT_EQ(CalcAnchoredPos(10, 20, {SKIN_ANCHOR_BEGIN, 4}), 14);
    // An unknown mode is logged and then handled like Begin: 10 + 1 = 11.
    EXPECT_EQ(CalcAnchoredPos(10, 20, {7, 1}), 11);
    EXPECT_TRUE(log.HasRecord("error : mode=7"));

    // The settings are global, so a copy is put back at the end. The checks are EXPECTs, which do
    // not leave the test early and skip that step.
    const CSystemInf saved = g_SystemInf;
    g_SystemInf.SetAutoWaitBase(2000);
    g_SystemInf.SetAutoWaitPerChar(80);
    CWindowSkinInfo window;
    // Without times of its own the window uses the settings: 2000 + 10 * 80 = 2800.
    EXPECT_EQ(window.GetPageFeedTime(10), 2800u);
    SSkinTextInfo text = DefaultSkinTextInfo();
    text.pageFeedTimeBase = 1000;
    text.pageFeedTimePerChar = 50;
    window.SetTextInfo(&text);
    // Times given by the skin take the place of the settings: 1000 + 10 * 50 = 1500.
    EXPECT_EQ(window.GetPageFeedTime(10), 1500u);
    g_SystemInf = saved;
}

TEST(SkinHelpersTest, TextWaitFollowsTheSettings) {
    const CSystemInf saved = g_SystemInf;
    // Starts from the built-in defaults, whatever was set before: 2000 as the base and 80 per
    // character, so 25 characters give 2000 + 25 * 80 = 4000.
    g_SystemInf = CSystemInf();
    EXPECT_EQ(CalcTextWaitTime(0), 2000);
    EXPECT_EQ(CalcTextWaitTime(25), 4000);
    g_SystemInf.SetAutoWaitBase(100);
    g_SystemInf.SetAutoWaitPerChar(7);
    // Changed settings take effect at the next call: 100 + 3 * 7 = 121.
    EXPECT_EQ(CalcTextWaitTime(3), 121);
    g_SystemInf = saved;
}

}  // namespace
