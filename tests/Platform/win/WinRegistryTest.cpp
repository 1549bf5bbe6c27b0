/*
 * Checks a read-only registry that is built from program defaults and a .reg text file. The
 * fixture points the config and module folders at known places; a test writes the file, opens the
 * key and queries values through the Win32 calls. The file is read when a key is opened, so it has
 * to be written before that. With TALVONEX_REGISTRY set, the named file replaces both the user
 * file and the defaults. Skipped content is reported through the debug output, and also kept until
 * TakeRegistryReports collects it.
 */
#include "Platform/win/WinRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::CScopedEnv;
using TestSupport::CTempDir;

class WinRegistryTest : public ::testing::Test {
protected:
    // Opens the program's key; null when the registry has no such key.
    HKEY OpenProgramKey(const WCHAR* path = u"Software\\Vell\\Talvonex") {
        // The result code is kept in m_openResult, so that a test which gets null can check the
        // reason too. The caller closes the key.
        HKEY key = nullptr;
        m_openResult = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
        return m_openResult == ERROR_SUCCESS ? key : nullptr;
    }

    struct SValue {
        LONG result;
        DWORD type;
        std::vector<BYTE> data;
    };

    // Starts with a buffer of 1024 bytes, more than the values used here need, and cuts it to the
    // size the call reports. On failure the data is left empty, so a test cannot mistake the
    // zero-filled buffer for a value.
    static SValue Query(HKEY key, const WCHAR* name) {
        SValue value{0, REG_NONE, std::vector<BYTE>(1024)};
        DWORD size = static_cast<DWORD>(value.data.size());
        value.result = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
        value.data.resize(value.result == ERROR_SUCCESS ? size : 0);
        return value;
    }

    // REG_SZ data: the text and its terminator.
    static std::u16string Sz(std::u16string_view text) { return std::u16string(text) + u'\0'; }

    // Copies the bytes into UTF-16 units without dropping the terminator, so results have to be
    // compared with Sz(). An odd last byte would be left out by the division.
    static std::u16string Text(const SValue& value) {
        std::u16string text(value.data.size() / 2, u'\0');
        std::memcpy(text.data(), value.data.data(), text.size() * 2);
        return text;
    }

    // This path lies below the folder that m_config sets as XDG_CONFIG_HOME, which is where the
    // user's registry file is looked for.
    void WriteUserFile(std::string_view content) {
        m_root.Write("config/Vell/Talvonex/registry.reg", content);
    }

    // Must stay the first member: m_config takes its path from it while being constructed, and is
    // destroyed before it.
    CTempDir m_root;
    CScopedEnv m_config{"XDG_CONFIG_HOME", (m_root.Path() / "config").string()};
    CScopedEnv m_module{"TALVONEX_MODULE_DIR", "/opt/game"};
    // Null keeps a TALVONEX_REGISTRY from the surrounding environment out of the tests, as it
    // would switch off the defaults.
    CScopedEnv m_only{"TALVONEX_REGISTRY", nullptr};
    LONG m_openResult = -1;
};

TEST_F(WinRegistryTest, DefaultsComeFromTheExecutableFolder) {
    // No file has been written, so the key exists through its defaults alone. The path differs in
    // case from the usual one, and "voice" below does the same for a value name.
    const HKEY key = OpenProgramKey(u"SOFTWARE\\vell\\TALVONEX");
    ASSERT_NE(key, nullptr);
    const struct {
        const WCHAR* name;
        std::u16string text;
    } strings[] = {
        {u"Install", Sz(u"/opt/game/")},
        {u"Data", Sz(u"/opt/game/data/")},
        {u"voice", Sz(u"/opt/game/voice/")},
    };
    for (const auto& s : strings) {
        const SValue value = Query(key, s.name);
        EXPECT_EQ(value.result, ERROR_SUCCESS);
        EXPECT_EQ(value.type, REG_SZ);
        EXPECT_EQ(Text(value), s.text);  // the terminator is part of the data
    }
    const SValue patch = Query(key, u"Patch");
    EXPECT_EQ(patch.result, ERROR_SUCCESS);
    EXPECT_EQ(patch.type, REG_DWORD);
    EXPECT_EQ(patch.data, (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(Query(key, u"MultiUser").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed key is refused by a second close and by a query; neither may reach the old key's
    // data.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Query(key, u"Patch").result, ERROR_INVALID_HANDLE);

    EXPECT_EQ(OpenProgramKey(u"Software\\Vell\\Other"), nullptr);
    EXPECT_EQ(m_openResult, ERROR_FILE_NOT_FOUND);
}

TEST_F(WinRegistryTest, FileValuesOverrideDefaultsAndBadLinesAreSkipped) {
    WriteUserFile(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "; a comment\r\n"
        "[software\\VELL\\Talvonex]\r\n"
        "\"Data\"=\"/srv/\\\"q\\\"\\\\d\xE3\x81\x82/\"\r\n"
        "\"MultiUser\"=dword:0000001f\r\n"
        "\"Blob\"=hex:01, ff,0A\r\n"
        "\"Broken\"=dword:123456789\r\n"
        "\"Unclosed=\"x\"\r\n"
        "garbage\r\n"
        "\"Empty\"=hex:\r\n");
    std::vector<std::u16string> lines;
    // The sink is set around the open alone, because that is when the file is read and its bad
    // lines are reported. It refers to the local `lines`, so it has to be removed before the test
    // ends.
    Platform::SetDebugOutputSink([&](std::u16string_view line) { lines.emplace_back(line); });
    const HKEY key = OpenProgramKey();
    Platform::SetDebugOutputSink(nullptr);
    ASSERT_NE(key, nullptr);

    EXPECT_EQ(Text(Query(key, u"Data")), Sz(u"/srv/\"q\"\\d\u3042/"));
    EXPECT_EQ(Text(Query(key, u"Install")), Sz(u"/opt/game/"));  // default kept
    const SValue multiUser = Query(key, u"multiuser");
    EXPECT_EQ(multiUser.type, REG_DWORD);
    // A dword is stored with its low byte first: 0000001f becomes 1f 00 00 00.
    EXPECT_EQ(multiUser.data, (std::vector<BYTE>{0x1f, 0, 0, 0}));
    const SValue blob = Query(key, u"Blob");
    EXPECT_EQ(blob.type, REG_BINARY);
    EXPECT_EQ(blob.data, (std::vector<BYTE>{0x01, 0xff, 0x0a}));
    // An empty hex list is a real value of type REG_BINARY with no bytes, unlike a missing one.
    EXPECT_EQ(Query(key, u"Empty").data.size(), 0u);
    EXPECT_EQ(Query(key, u"Empty").type, REG_BINARY);
    EXPECT_EQ(Query(key, u"Broken").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(lines.size(), 3u);  // Broken, Unclosed, garbage
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(WinRegistryTest, ExportedSectionsOfTheCurrentUserCountAndOtherRootsAreSkippedAndLogged) {
    // The last section name has other case, a doubled backslash and one at its end, yet it must
    // still count as the program's key. The section with a leading minus is skipped as a whole: it
    // neither deletes the key nor sets its values.
    WriteUserFile(
        "Windows Registry Editor Version 5.00\r\n"
        "[HKEY_CURRENT_USER\\Software\\Vell\\Talvonex]\r\n"
        "\"Data\"=\"/exported/\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Vell\\Talvonex]\r\n"
        "\"Voice\"=\"/machine/\"\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Vell\\Talvonex]\r\n"
        "\"Install\"=\"/deleted/\"\r\n"
        "[hkey_current_user\\\\Software\\Vell\\Talvonex\\]\r\n"
        "\"Patch\"=dword:00000002\r\n");
    std::vector<std::string> lines;
    Platform::SetDebugOutputSink(
        [&](std::u16string_view line) { lines.push_back(std::string(line.begin(), line.end())); });
    const HKEY key = OpenProgramKey();
    Platform::SetDebugOutputSink(nullptr);
    ASSERT_NE(key, nullptr);

    EXPECT_EQ(Text(Query(key, u"Data")), Sz(u"/exported/"));
    EXPECT_EQ(Text(Query(key, u"Voice")), Sz(u"/opt/game/voice/"));  // default kept
    EXPECT_EQ(Text(Query(key, u"Install")), Sz(u"/opt/game/"));
    EXPECT_EQ(Query(key, u"Patch").data, (std::vector<BYTE>{2, 0, 0, 0}));
    // One report for each skipped section; the values below them are passed over without a report
    // of their own.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("skipped section [HKEY_LOCAL_MACHINE\\Software\\Vell\\Talvonex] at line 4"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("skipped section [-HKEY_CURRENT_USER"), std::string::npos) << lines[1];
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// A file that is not UTF-8 text is not read at all (its lines could only be misread): the
// defaults stay, and the one report names the file and the first byte that is not text. The
// reports of a read, skipped lines too, are kept for the program's log until taken.
TEST_F(WinRegistryTest, AFileThatIsNotTextIsReportedWithItsPathAndNotRead) {
    // 46 bytes long: 26 for the section line and 20 for the value line, line ends included. The
    // offsets in the table count from the start of the file, so the cut sequence is at 3 + 46 =
    // 49, after the byte order mark, and the NUL at 46 + 10 = 56.
    const std::string key = "[Software\\Vell\\Talvonex]\r\n\"Install\"=\"/user/\"\r\n";
    const struct {
        const char* name;
        std::string content;
        const char* byte;  // "byte 0x.. at offset n"
    } cases[] = {
        {"a NUL byte", key + std::string("\"Data\"=\"/a\0b/\"\r\n", 16), "byte 0x00 at offset 56"},
        {"UTF-16 as exported", std::string("\xFF\xFE[\0S\0", 6), "byte 0xff at offset 0"},
        {"cp932", key + "\"Data\"=\"/\x83\x66\x81\x5B\x83\x5E/\"\r\n", "byte 0x83 at offset 55"},
        {"a sequence cut at the end", "\xEF\xBB\xBF" + key + "\xE3\x81", "byte 0xe3 at offset 49"},
        {"an encoded surrogate", key + "\xED\xA0\x80\r\n", "byte 0xed at offset 46"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserFile(c.content);
        std::vector<std::string> lines;
        Platform::SetDebugOutputSink(
            [&](std::u16string_view line) { lines.push_back(Platform::Utf16ToUtf8(line)); });
        const HKEY opened = OpenProgramKey();
        Platform::SetDebugOutputSink(nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(Text(Query(opened, u"Install")), Sz(u"/opt/game/"));  // nothing of the file
        EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
        const std::string path = (m_root.Path() / "config/Vell/Talvonex/registry.reg").string();
        const std::string report = "registry: " + path + " is not UTF-8 text (" + c.byte + "), not read";
        // The debug output gets the report with a line end, while the kept copy checked below has
        // none.
        EXPECT_EQ(lines, std::vector<std::string>{report + "\n"});
        std::vector<std::string> taken;
        for (const std::u16string& line : Platform::TakeRegistryReports())
            taken.push_back(Platform::Utf16ToUtf8(line));
        EXPECT_EQ(taken, std::vector<std::string>{report});
        // Taking the reports empties the store, so the next case starts with none.
        EXPECT_TRUE(Platform::TakeRegistryReports().empty());
    }

    // The same leading lines are valid once the file is text throughout: a bad line costs only
    // itself, and the user's Install replaces the default.
    WriteUserFile(key + "garbage\r\n");
    const HKEY opened = OpenProgramKey();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Text(Query(opened, u"Install")), Sz(u"/user/"));
    EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
    const std::vector<std::u16string> skipped = Platform::TakeRegistryReports();
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(Platform::Utf16ToUtf8(skipped[0]).find("skipped line 3 of "), std::string::npos);
}

TEST_F(WinRegistryTest, SizesFollowWindows) {
    const HKEY key = OpenProgramKey();
    ASSERT_NE(key, nullptr);
    // Sizes are in bytes: 15 characters and the terminator make 16 units, so 32.
    const DWORD needed = sizeof(u"/opt/game/data/");  // with the terminator
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer the call succeeds and only tells the size, so a caller can ask first and
    // allocate then.
    EXPECT_EQ(RegQueryValueExW(key, u"Data", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, needed);
    BYTE small[8] = {};
    size = sizeof(small);
    // A buffer that is too small gives an error but still reports the full size. That leaves 32 in
    // `size`, which the next call uses as its capacity.
    EXPECT_EQ(RegQueryValueExW(key, u"Data", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, needed);
    // Filled with 0xAA so that the two zero bytes checked at the end must have been written by the
    // call.
    std::vector<BYTE> exact(needed, 0xAA);
    EXPECT_EQ(RegQueryValueExW(key, u"Data", nullptr, nullptr, exact.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(exact[needed - 1], 0);
    EXPECT_EQ(exact[needed - 2], 0);
    // A buffer without a size is refused, as the call could not know its limit.
    EXPECT_EQ(RegQueryValueExW(key, u"Data", nullptr, nullptr, exact.data(), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(WinRegistryTest, NamedFileAloneCounts) {
    // A user file that must be ignored when TALVONEX_REGISTRY names another.
    WriteUserFile("[Software\\Vell\\Talvonex]\n\"Voice\"=\"/user/\"\n");
    const auto only = m_root.File("only.reg").string();
    // Overrides the null set by m_only until this test ends. The file does not exist yet, which
    // makes the first open below fail.
    CScopedEnv named("TALVONEX_REGISTRY", only);

    EXPECT_EQ(OpenProgramKey(), nullptr);  // no file: no key
    EXPECT_EQ(m_openResult, ERROR_FILE_NOT_FOUND);

    // The file exists now but has no section for the program. That gives no key either, so the
    // defaults do not step in.
    m_root.Write("only.reg", "[Software\\Vell\\Else]\n\"Install\"=\"/x/\"\n");
    EXPECT_EQ(OpenProgramKey(), nullptr);
    EXPECT_EQ(m_openResult, ERROR_FILE_NOT_FOUND);

    m_root.Write("only.reg", "[Software\\Vell\\Talvonex]\n\"Install\"=dword:00000001\n");
    const HKEY key = OpenProgramKey();
    ASSERT_NE(key, nullptr);
    const SValue install = Query(key, u"Install");
    EXPECT_EQ(install.result, ERROR_SUCCESS);
    EXPECT_EQ(install.type, REG_DWORD);
    EXPECT_EQ(Query(key, u"Data").result, ERROR_FILE_NOT_FOUND);  // no defaults
    EXPECT_EQ(Query(key, u"Voice").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Query(key, u"Patch").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A key is there when a key below it is.
    const HKEY parent = OpenProgramKey(u"Software\\Vell");
    ASSERT_NE(parent, nullptr);
    HKEY child = nullptr;
    // The path is relative to the parent key, and its case does not matter here either.
    EXPECT_EQ(RegOpenKeyExW(parent, u"talvonex", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(Query(child, u"Install").type, REG_DWORD);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
}

}  // namespace
