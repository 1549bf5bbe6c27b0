/*
 * Checks the log from both ends: the binary records in its file and the lines passed to its output
 * hooks. A fixed clock makes header and record times predictable, and a capture object opens the
 * file, collects the hook's lines and decodes the records. The fixture tests cover the record
 * format, cutting, the size limit, threads and the message helpers. Tests outside the fixture have
 * no log file, so they show what the hooks and the debugger output get without one.
 */
#include "Lib/app/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Lib/app/CRC.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::LogCapture;

// SYSTEMTIME puts the day of the week third: 1 is the weekday and 14 the day of the month.
constexpr SYSTEMTIME kTime{2026, 12, 1, 14, 8, 30, 15, 250};

// Set before the capture opens the file, so that its header has the fixed time too.
struct FixedLocalTime {
    FixedLocalTime() { Platform::SetLocalTimeSource([] { return kTime; }); }
    ~FixedLocalTime() { Platform::SetLocalTimeSource(nullptr); }
};

class LogTest : public ::testing::Test {
protected:
    // Reads the raw file, past the capture's decoding, so that a test can check the stored bytes
    // themselves.
    std::vector<BYTE> FileBytes() const {
        std::ifstream in(m_log.FilePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Members are built in this order and destroyed in reverse, so the fixed clock outlasts the
    // capture.
    FixedLocalTime m_time;
    LogCapture m_log;
};

TEST_F(LogTest, FreshFileIsExactlyTheHeader) {
    // Four letters, four bytes of 1, 0, 0, 0, then the eight WORDs of the time, low byte first:
    // 0xEA, 0x07 is 0x07EA, or 2026.
    const std::vector<BYTE> expected = {'L', 'O', 'G', ' ', 1, 0, 0,  0, 0xEA, 0x07, 12,  0,
                                        1,   0,   14,  0,   8, 0, 30, 0, 15,   0,    250, 0};
    std::vector<BYTE> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), LOG_HEADER_SIZE);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 24), expected);
    const DWORD crc = Crc16Update(expected.data(), 24, nullptr);
    // The CRC covers the 24 bytes before it and is stored high byte first, unlike the time fields.
    EXPECT_EQ(bytes[24], crc >> 8);
    EXPECT_EQ(bytes[25], crc & 0xFF);
}

TEST_F(LogTest, RecordsCarryLevelTimeLocationAndText) {
    EXPECT_EQ(Log(SRC_LOC, LOG_WARNING, u"value %u of %s", 7u, u"タ"), -1);
    // Must stay directly below the Log call, whose line number it computes.
    const DWORD line = __LINE__ - 1;

    const auto records = m_log.Records();
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    // The first record follows the header with no gap.
    EXPECT_EQ(r.offset, LOG_HEADER_SIZE);
    EXPECT_EQ(r.level, LOG_WARNING);
    EXPECT_EQ(r.time.wYear, 2026);
    EXPECT_EQ(r.time.wMilliseconds, 250);
    EXPECT_EQ(r.sourceFile, "./tests/Lib/app/LogTest.cpp");
    EXPECT_EQ(r.line, line);
    EXPECT_EQ(r.threadId, GetCurrentThreadId());
    EXPECT_EQ(r.text, "value 7 of \x83\x5e");  // stored as cp932

    // Stored strings are scrambled, so the raw text is not in the file.
    const std::vector<BYTE> bytes = FileBytes();
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(raw.find("value 7"), std::string::npos);

    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LOG_WARNING);
    char prefix[128];
    // The hook's line adds the source position, the thread id in hex and a newline, and keeps the
    // character that the file holds as cp932.
    std::snprintf(prefix, sizeof prefix, "./tests/Lib/app/LogTest.cpp(%u) : [0x%x] : value 7 of タ\n", line,
                  GetCurrentThreadId());
    EXPECT_EQ(lines[0].text, prefix);
}

TEST_F(LogTest, LogHrPutsTheCodeInTheLineOnly) {
    // Hands back the code it was given, so a caller can log and return in one statement.
    EXPECT_EQ(LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error"), E_FAIL);
    const auto records = m_log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "error");
    ASSERT_EQ(m_log.Lines().size(), 1u);
    // The code stands between the thread id and the message. The record above holds the bare text,
    // so it cannot be found in the file by its HRESULT.
    EXPECT_NE(m_log.Lines()[0].text.find("] : hr=0x80004005 : error\n"), std::string::npos);
}

TEST_F(LogTest, CancelReachesTheHookButNotTheFile) {
    // A cancel is still a message to the hook; it just leaves no record.
    Log(SRC_LOC, LOG_CANCEL, u"cancel");
    EXPECT_TRUE(m_log.Records().empty());
    ASSERT_EQ(m_log.Lines().size(), 1u);
    EXPECT_EQ(m_log.Lines()[0].level, LOG_CANCEL);
}

TEST_F(LogTest, LongTextsAreCut) {
    // 750 two-byte characters: 1500 cp932 bytes, stored as the first 1024.
    Log(SRC_LOC, LOG_ERROR, u"%s", std::u16string(750, u'あ'));
    // 1500 characters: the message stops at 1024.
    Log(SRC_LOC, LOG_ERROR, u"%s", std::u16string(1500, u'x'));
    const auto records = m_log.Records();
    ASSERT_EQ(records.size(), 2u);
    // The cut counts bytes after conversion, so 1024 bytes hold 512 of these 750 characters.
    EXPECT_EQ(records[0].text.size(), 1024u);
    EXPECT_EQ(records[1].text, std::string(1024, 'x'));
}

TEST_F(LogTest, NoRecordStartsPastTheSizeLimit) {
    // The file ends one byte below the limit, so the next record may still start there and is
    // written whole. After that the file is beyond the limit and new records are dropped.
    std::filesystem::resize_file(m_log.FilePath(), LOG_FILE_LIMIT - 1);
    Log(SRC_LOC, LOG_ERROR, u"last");
    const auto sizeAfterLast = std::filesystem::file_size(m_log.FilePath());
    EXPECT_GT(sizeAfterLast, LOG_FILE_LIMIT);  // the last record may end beyond the limit
    Log(SRC_LOC, LOG_ERROR, u"dropped");
    EXPECT_EQ(std::filesystem::file_size(m_log.FilePath()), sizeAfterLast);
    EXPECT_EQ(m_log.Lines().size(), 2u);  // the hook still hears every message
}

TEST_F(LogTest, ConcurrentWritersLeaveWholeRecords) {
    std::vector<std::thread> threads;
    // Four threads with 500 messages each make 2000 records, and each text names its thread and
    // number.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                Log(SRC_LOC, LOG_REPORT, u"thread %d record %d", t, i);
        });
    }
    for (auto& th : threads)
        th.join();
    const auto records = m_log.Records();  // checks every CRC and that nothing trails
    ASSERT_EQ(records.size(), 2000u);
    // A set drops repeats, so 2000 entries show that no record was lost or written twice.
    std::set<std::string> texts;
    for (const auto& r : records)
        texts.insert(r.text);
    EXPECT_EQ(texts.size(), 2000u);
}

TEST_F(LogTest, MessageBoxStandInsLogAtTheIconsLevel) {
    // Nobody is asked: each call logs and answers IDOK at once. The icon bits choose the level,
    // the caption stays out of the record, and a null caption is accepted.
    EXPECT_EQ(LogMsgBox(SRC_LOC, nullptr, MB_ICONWARNING, u"cap", u"warn %d", 1), IDOK);
    EXPECT_EQ(LogMsgBox(SRC_LOC, nullptr, MB_ICONINFORMATION, u"cap", u"info"), IDOK);
    EXPECT_EQ(LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR | MB_OK, nullptr, u"bad"), IDOK);
    EXPECT_EQ(LogScriptMsgBox(SRC_LOC, nullptr, 3, u"A", u"B"), IDOK);
    const auto records = m_log.Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].level, LOG_WARNING);
    EXPECT_EQ(records[0].text, "warn 1");
    EXPECT_EQ(records[1].level, LOG_REPORT);
    EXPECT_EQ(records[2].level, LOG_ERROR);
    EXPECT_EQ(records[3].level, LOG_ERROR);
    // The two strings of a script message are joined by a newline into one record.
    EXPECT_EQ(records[3].text, "A\nB");
}

TEST_F(LogTest, LogDxErrorNamesTheCode) {
    // Known codes get their name in brackets, and others repeat the number. The digits after hr=
    // are lower case, but in the brackets upper case: 0x8004020a becomes [0x8004020A].
    struct Case {
        HRESULT hr;
        const char* line;
    } cases[] = {
        {MakeHr(0x8876086C), "error : hr=0x8876086c [D3DERR_INVALIDCALL]"},
        {MakeHr(0x88760868), "error : hr=0x88760868 [D3DERR_DEVICELOST]"},
        {MakeHr(0x8876017C), "error : hr=0x8876017c [D3DERR_OUTOFVIDEOMEMORY]"},
        {E_INVALIDARG, "error : hr=0x80070057 [E_INVALIDARG]"},
        {E_FAIL, "error : hr=0x80004005 [E_FAIL]"},
        {MakeHr(0x80070002), "error : hr=0x80070002 [ERROR_FILE_NOT_FOUND]"},
        {MakeHr(0x80070026), "error : hr=0x80070026 [ERROR_HANDLE_EOF]"},
        {MakeHr(0x800704C7), "error : hr=0x800704c7 [ERROR_CANCELLED]"},
        {MakeHr(0x80040203), "error : hr=0x80040203 [0x80040203]"},  // the program's own codes
        {MakeHr(0x8004020A), "error : hr=0x8004020a [0x8004020A]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogDxError(SRC_LOC, c.hr), -1);
    }
    const auto records = m_log.Records();
    // One record per call, in call order, so the loop below can pair them by index.
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(records[i].text, cases[i].line);
        EXPECT_EQ(records[i].level, LOG_ERROR);
    }
}

TEST_F(LogTest, LoggingKeepsTheCallersLastError) {
    // Writing a record makes system calls that could overwrite this value. Code that logs a
    // failure and then reads GetLastError() relies on it being kept.
    SetLastError(ERROR_HANDLE_EOF);
    Log(SRC_LOC, LOG_ERROR, u"error");
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
}

// The game without a hook of its own still writes every record but a cancel.
TEST_F(LogTest, WithTheDefaultHookRecordsStillReachTheFile) {
    // Replaces the capture's hook, so its collected lines are no use here and the file's records
    // are checked instead.
    LogSetOutputHook(nullptr);
    Log(SRC_LOC, LOG_REPORT, u"to the file %u", 1u);
    LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"to the file %u", 2u);
    Log(SRC_LOC, LOG_CANCEL, u"to the hook only");
    const auto records = m_log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LOG_REPORT);
    EXPECT_EQ(records[0].text, "to the file 1");
    EXPECT_EQ(records[1].level, LOG_ERROR);
    EXPECT_EQ(records[1].text, "to the file 2");
}

TEST(LogOffTest, WithoutAFileMessagesStillReachTheHook) {
    // Static, because the hook is a plain function pointer and its lambda can capture nothing.
    static int calls = 0;
    LogSetOutputHook([](DWORD, const WCHAR*) {
        ++calls;
        return 0;
    });
    Log(SRC_LOC, LOG_ERROR, u"nowhere");
    LogSetOutputHook(nullptr);
    Log(SRC_LOC, LOG_ERROR, u"default hook");
    // The second message went to the default hook, after this one was removed.
    EXPECT_EQ(calls, 1);
}

// A definition-file error is made only when something takes it: the debugger output, the second
// hook or the file (LogTest's own file is below). With the debugger output discarded and neither
// of the others, none does; each of them alone still gets the line.
TEST(LogOffTest, DefinitionFileErrorsReachWhoeverTakesThemAndNobodyElse) {
    // Static for the hook's sake, as a captureless lambda must reach it. The debugger sink may
    // capture, so its list can be a local.
    static std::vector<std::u16string> hooked;
    std::vector<std::u16string> debugged;
    // No log file is open in this test, so these two flags cover the remaining takers.
    const struct {
        bool sink;
        bool hook2;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        hooked.clear();
        debugged.clear();
        if (c.sink) {
            Platform::SetDebugOutputSink([&](std::u16string_view line) { debugged.emplace_back(line); });
        } else {
            Platform::DiscardDebugOutput();
        }
        const LogOutputHook keep = [](DWORD, const WCHAR* line) {
            hooked.emplace_back(line);
            return 0;
        };
        LogSetOutputHook2(c.hook2 ? keep : nullptr);
        // The question must give the same answer as the delivery below, since a caller may use it
        // to skip building a message.
        EXPECT_EQ(LogDefFileErrorHeard(), c.sink || c.hook2) << c.sink << c.hook2;
        LogDefFileError(SRC_LOC, u"bad key %d", 7);
        EXPECT_EQ(debugged.size(), c.sink ? 1u : 0u);
        if (c.sink) EXPECT_NE(debugged[0].find(u"bad key 7"), std::u16string::npos);
        // The second hook gets the bare message, while the debugger line is only searched for it.
        EXPECT_EQ(hooked,
                  c.hook2 ? std::vector<std::u16string>{u"bad key 7"} : std::vector<std::u16string>{});
    }
    // A discarded output passes nothing on, and a sink set later takes lines again.
    Platform::DiscardDebugOutput();
    OutputDebugStringW(u"nowhere");
    EXPECT_TRUE(Platform::IsDebugOutputDiscarded());
    Platform::SetDebugOutputSink([&](std::u16string_view line) { debugged.emplace_back(line); });
    EXPECT_FALSE(Platform::IsDebugOutputDiscarded());
    // Drops what the last sink received earlier, so the next check sees just the new line.
    debugged.clear();
    OutputDebugStringW(u"heard");
    EXPECT_EQ(debugged, std::vector<std::u16string>{u"heard"});
    // The sink refers to a local vector, so it has to be removed before the test returns.
    Platform::SetDebugOutputSink(nullptr);
    LogSetOutputHook2(nullptr);
}

TEST_F(LogTest, DefinitionFileErrorsReachTheFileWithNothingElseListening) {
    // Silences the debugger output; with no second hook set here, the fixture's file is the one
    // taker left.
    Platform::DiscardDebugOutput();
    EXPECT_TRUE(LogDefFileErrorHeard());
    LogDefFileError(SRC_LOC, u"bad key %d", 8);
    Platform::SetDebugOutputSink(nullptr);
    EXPECT_TRUE(m_log.HasRecord("bad key 8"));
}

}  // namespace
