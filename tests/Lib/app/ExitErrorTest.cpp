/*
 * Checks how a fatal error is classified, recorded, logged and shown to the user. A report keeps
 * the first error it is given, logs each one and shows a single box, whose text depends on the
 * kind of error and its code. The tests replace the message box with a recorder, so they run
 * without a user. Most use a report of their own; the last one uses the record shared by the whole
 * program.
 */
#include "Lib/app/ExitError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/win/MessageBox.h"
#include "tests/support/LogLines.h"

namespace {

// Holds copies, because the hook receives only views of the texts and the boxes are inspected
// after it has returned.
struct SShownBox {
    std::u16string text;
    std::u16string caption;
    UINT type;
};

// Records every box instead of showing it.
class CBoxRecorder {
public:
    CBoxRecorder() {
        // The hook captures this, so the recorder must stay at its address while installed. The
        // destructor removes the hook before the object is gone.
        Platform::SetMessageBoxHook(
            [this](HWND, std::u16string_view text, std::u16string_view caption, UINT type) {
                m_boxes.push_back({std::u16string(text), std::u16string(caption), type});
                // Answers as if the user had pressed OK.
                return IDOK;
            });
    }
    ~CBoxRecorder() { Platform::SetMessageBoxHook(nullptr); }
    const std::vector<SShownBox>& Boxes() const { return m_boxes; }

private:
    std::vector<SShownBox> m_boxes;
};

TEST(ExitErrorTest, KindFromHr) {
    // Reading and writing differ for two codes only: 0x80070005 gives 6 or 7, and 0x80070020 gives
    // 9 or 10. Success codes, 0x00000001 among them, give 0, and failures without a kind of their
    // own give 1.
    const struct {
        DWORD hr;
        DWORD reading;
        DWORD writing;
    } cases[] = {
        {0x00000000, 0, 0},   {0x00000001, 0, 0},   {0x80040205, 4, 4},   {0x80040206, 9, 9},
        {0x80040207, 10, 10}, {0x80040208, 6, 6},   {0x80040209, 7, 7},   {0x80070002, 3, 3},
        {0x80070003, 3, 3},   {0x80070026, 3, 3},   {0x8007049C, 3, 3},   {0x80070005, 6, 7},
        {0x80070020, 9, 10},  {0x8876086A, 13, 13}, {0x8876017C, 14, 14}, {0x80004005, 1, 1},
        {0x8007000E, 1, 1},   {0x80040200, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExitErrorKindFromHr(MakeHr(c.hr), false), c.reading) << std::hex << c.hr;
        EXPECT_EQ(ExitErrorKindFromHr(MakeHr(c.hr), true), c.writing) << std::hex << c.hr;
    }
}

TEST(ExitErrorTest, FirstReportWinsAndEveryReportIsLogged) {
    TestSupport::LogCapture log;
    CExitErrorReport report;
    EXPECT_FALSE(report.HasError());
    // The result tells whether an error was already recorded: false for the first report, true for
    // the next.
    EXPECT_FALSE(report.Report(SRC_LOC, EXIT_ERROR_INSTALL, EXIT_ERROR_TYPE_HR, 0x80070002));
    EXPECT_TRUE(report.Report(SRC_LOC, EXIT_ERROR_GENERAL, EXIT_ERROR_TYPE_NONE, 0));
    report.ReportHr(SRC_LOC, E_FAIL);
    EXPECT_EQ(report.Kind(), EXIT_ERROR_INSTALL);
    EXPECT_EQ(report.Type(), EXIT_ERROR_TYPE_HR);
    EXPECT_EQ(report.Code(), 0x80070002u);
    EXPECT_EQ(TestSupport::CountLines(log, "ExitErrorReprot entry : "), 3u);
    // E_FAIL has no kind of its own and is logged as kind 1, although the recorded kind stays that
    // of the first report. The text must match the logged spelling exactly.
    EXPECT_TRUE(TestSupport::CountLines(log, "ExitErrorReprot entry : error=1, type=3, code=0x80004005") > 0);
    EXPECT_TRUE(TestSupport::CountLines(log, "error : hr=0x80004005 [E_FAIL]") > 0);
}

TEST(ExitErrorTest, BoxTexts) {
    // Lambdas without captures convert to plain function pointers, so each row can choose its own
    // reporting call. Codes 0x80070002 and 0x8007049C both map to kind 3 above, yet ReportSaveHr
    // leads to the save data text instead of the reinstall text. An HRESULT is printed with hr in
    // front, and an error without a type as eight zeros.
    const struct {
        void (*report)(CExitErrorReport&);
        std::u16string text;
    } cases[] = {
        {[](CExitErrorReport& r) { r.ReportHr(SRC_LOC, MakeHr(0x80070002)); },
         u"インストールしたデータが破損している可能性があります。再インストールをしてください。\n"
         u"エラー番号 : hr80070002\n\nアプリケーションを終了します。"},
        {[](CExitErrorReport& r) { r.ReportSaveHr(SRC_LOC, MakeHr(0x8007049C)); },
         u"セーブデータが破損している可能性があります。\nエラー番号 : "
         u"hr8007049c\n\nアプリケーションを終了します。"},
        {[](CExitErrorReport& r) { r.Report(SRC_LOC, EXIT_ERROR_D3D_INIT, EXIT_ERROR_TYPE_NONE, 0); },
         u"Direct3D を初期化できませんでした。\nエラー番号 : 00000000\n\nアプリケーションを終了します。"},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture log;
        CBoxRecorder boxes;
        CExitErrorReport report;
        c.report(report);
        report.Show(nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].caption, u"Orvia");
        EXPECT_EQ(boxes.Boxes()[0].type, MB_ICONERROR | MB_SETFOREGROUND);
    }
}

TEST(ExitErrorTest, ShownOnceAndStaysRecorded) {
    TestSupport::LogCapture log;
    CBoxRecorder boxes;
    CExitErrorReport report;
    report.Show(nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());  // nothing recorded, nothing shown

    report.ReportHr(SRC_LOC, MakeHr(0x80070005));
    report.Show(nullptr);
    report.Show(nullptr);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // Shutdown still has to know, after the box, that a fatal error happened.
    EXPECT_TRUE(report.HasError());
    // True, because showing the box does not clear the record; a later report still cannot replace
    // the first kind.
    EXPECT_TRUE(report.Report(SRC_LOC, EXIT_ERROR_GENERAL, EXIT_ERROR_TYPE_NONE, 0));
    EXPECT_EQ(report.Kind(), EXIT_ERROR_READ_ACCESS);
}

TEST(ExitErrorTest, ProgramRecord) {
    TestSupport::LogCapture log;
    CBoxRecorder boxes;
    ReportExitErrorHr(SRC_LOC, E_FAIL);
    EXPECT_TRUE(HasExitError());
    ShowExitErrorReport(nullptr);
    ShowExitErrorReport(nullptr);
    // The record belongs to the process, so its box may have been shown before this test. Two
    // calls may therefore add one box or none, but not two.
    EXPECT_LE(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(HasExitError());
}

}  // namespace
