/*
 * Writes a stack of call levels to a file, reads it back and checks what is accepted, refused and
 * copied. The fixture pushes two nested calls, Written and ReadBack pass stacks through a file as
 * bytes, and Sealed builds a block by hand in the same format. That format is a level count, then
 * for each level a value count and the values, each a type word followed by a number or by a
 * length and text; the bytes are masked and end in a CRC. A failed read must leave the list as it
 * was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/cdreader/ParamAccess3.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParamKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TevaKit.h"

namespace {

using TestSupport::CParamScript;
using TestSupport::DescribeStack;

// A stack of two calls: strings, integers, variables, argument references and copies.
class SavedStackTest : public ::testing::Test {
protected:
    // Pushing main's call and then F's call of G leaves G's level at the front. The checks are
    // EXPECT because a fatal gtest assertion cannot be used in a constructor.
    SavedStackTest()
        : m_script(TestSupport::CompileScript(R"(
*main
call F(5, "二つ目", g1, l2)
function F(a, b, c, d)
call G($a, copy($b), "", -7)
endfunction
function G(w, x, y, z)
Nop
endfunction
)",
                                              TestSupport::ParamTestVariables())) {
        EXPECT_TRUE(Access().SeekLabel(u"main"));
        EXPECT_EQ(Access().PushParamStack(), S_OK);
        EXPECT_TRUE(Access().SeekFunction(u"F"));
        EXPECT_EQ(Access().PushParamStack(), S_OK);
    }

    CParamAccess3& Access() { return m_script.Access(); }

    // The stack written into a file, as its bytes.
    std::vector<BYTE> Written(const CParamStackList& stack) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        EXPECT_EQ(CParamAccess3::Write(file.GetHandle(), &stack), S_OK);
        const std::string bytes = m_dir.Read("stack.bin");
        return {bytes.begin(), bytes.end()};
    }
    // Reads the bytes back from a file of their own.
    HRESULT ReadBack(const std::vector<BYTE>& bytes, CParamStackList* list) {
        // Written uses the same path, so its bytes have to be held in memory before this
        // overwrites them.
        m_dir.Write("stack.bin", std::string(bytes.begin(), bytes.end()));
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return CParamAccess3::Read(file.GetHandle(), list);
    }
    std::u16string Path() const { return m_dir.U16() + u"/stack.bin"; }

    // Declared before m_script, and so already capturing while the script is compiled.
    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CParamScript m_script;
};

// A saved block from plain 32-bit words and texts, masked and sealed with its CRC.
std::vector<BYTE> Sealed(const std::vector<std::string>& items) {
    std::vector<BYTE> out;
    for (const std::string& item : items)
        for (char c : item)
            out.push_back(static_cast<BYTE>(c) ^ CD_BYTE_MASK);
    // The CRC covers the bytes after masking and is stored high byte first, unlike the 32-bit
    // words, which U32 takes in the machine's own order.
    const WORD crc = static_cast<WORD>(Crc16Update(out.data(), static_cast<DWORD>(out.size()), nullptr));
    out.push_back(static_cast<BYTE>(crc >> 8));
    out.push_back(static_cast<BYTE>(crc));
    return out;
}

std::string U32(DWORD v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST_F(SavedStackTest, WrittenStackReadsBackBehindTheLevelsThere) {
    // Values are shown as type:number or type:text. 6:2 is $a, still a reference to value 2 of F's
    // level, while copy($b) has become text. 5:32770 is l2, since 32770 is 0x8000 + 2.
    const std::vector<std::string> expected = {
        // G's arguments (front): $a, copy($b), "", -7 as written
        "4:\"G\" | 3:0 | 6:2 | 4:\"\x93\xf1\x82\xc2\x96\xda\" | 4:\"\" | 7:-7 | 4:\"@2\"",
        "4:\"F\" | 3:0 | 7:5 | 4:\"\x93\xf1\x82\xc2\x96\xda\" | 5:1 | 5:32770 | 4:\"@1\"",
    };
    ASSERT_EQ(DescribeStack(Access().GetParamStack()), expected);
    const std::vector<BYTE> bytes = Written(Access().GetParamStack());

    CParamStackList list;
    // A level already in the list shows that the second read appends behind it.
    ASSERT_EQ(ReadBack(Sealed({U32(1), U32(0)}), &list), S_OK);  // one empty level
    ASSERT_EQ(ReadBack(bytes, &list), S_OK);
    std::vector<std::string> withFirst = {""};
    withFirst.insert(withFirst.end(), expected.begin(), expected.end());
    EXPECT_EQ(DescribeStack(list), withFirst);
    ClearParamStackList(&list);

    // No levels: the count and the CRC.
    EXPECT_EQ(Written(list), Sealed({U32(0)}));
    EXPECT_EQ(ReadBack(Sealed({U32(0)}), &list), S_OK);
    EXPECT_TRUE(list.empty());
}

TEST_F(SavedStackTest, TruncatedOrChangedBlocksLeaveTheListAsItWas) {
    const std::vector<BYTE> bytes = Written(Access().GetParamStack());
    CParamStackList list;
    // One level with a single value of type 3 and number 42, which has to outlast the failed reads
    // below.
    ASSERT_EQ(ReadBack(Sealed({U32(1), U32(1), U32(3), U32(42)}), &list), S_OK);
    const SParamStackFactor* before = list.front();
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
        SCOPED_TRACE("kept " + std::to_string(keep));
        EXPECT_TRUE(FAILED(ReadBack({bytes.begin(), bytes.begin() + keep}, &list)));
        ASSERT_EQ(list.size(), 1u);
        // The same address shows that the level was kept, not replaced by an equal one.
        EXPECT_EQ(list.front(), before);
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
        SCOPED_TRACE("changed " + std::to_string(at));
        std::vector<BYTE> changed = bytes;
        // A single flipped bit is an error that a CRC-16 detects wherever it falls, the two CRC
        // bytes included.
        changed[at] ^= 0x01;
        EXPECT_TRUE(FAILED(ReadBack(changed, &list)));
        ASSERT_EQ(list.size(), 1u);
    }
    EXPECT_EQ(TestSupport::DescribeLevel(list.front()), "3:42");
    ClearParamStackList(&list);
}

// The CRC matches here, so a refusal has to come from the structure. 0x40000000 values of four
// bytes would come to 2^32, which is 0 in 32 bits. The text that claims 100 bytes has 5 and the
// CRC left, and ends in the end-of-file error instead.
TEST_F(SavedStackTest, MalformedBlocksWithGoodCrcsAreRefused) {
    const struct {
        const char* name;
        std::vector<std::string> items;
        HRESULT expected;
    } cases[] = {
        {"more levels than bytes", {U32(1000), U32(0)}, E_CD_CORRUPT},
        {"more values than bytes", {U32(1), U32(0x40000000)}, E_CD_CORRUPT},
        {"text of 1024 bytes", {U32(1), U32(1), U32(4), U32(1024), std::string(1024, 'a')}, S_OK},
        {"text of 1025 bytes", {U32(1), U32(1), U32(4), U32(1025), std::string(1025, 'a')}, E_CD_CORRUPT},
        {"text past the file", {U32(1), U32(1), U32(4), U32(100), "short"}, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
        {"record value", {U32(1), U32(1), U32(1)}, E_CD_CORRUPT},
        {"data value", {U32(1), U32(1), U32(2)}, E_CD_CORRUPT},
        {"type 0", {U32(1), U32(1), U32(0), U32(0)}, E_CD_CORRUPT},
        {"type 8", {U32(1), U32(1), U32(8), U32(0)}, E_CD_CORRUPT},
        {"value missing", {U32(1), U32(2), U32(3), U32(1)}, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CParamStackList list;
        EXPECT_EQ(ReadBack(Sealed(c.items), &list), c.expected);
        // A refused block adds nothing, not even a level whose start was read.
        EXPECT_EQ(list.size(), c.expected == S_OK ? 1u : 0u);
        ClearParamStackList(&list);
    }
    EXPECT_EQ(CParamAccess3::Read(INVALID_HANDLE_VALUE, nullptr), E_INVALIDARG);
    EXPECT_EQ(CParamAccess3::Write(INVALID_HANDLE_VALUE, nullptr), E_INVALIDARG);
}

// Write keeps the same limit of 1024 bytes as Read, so a text too long to load is refused when
// saving.
TEST_F(SavedStackTest, TextsAbove1024BytesAreNotWritten) {
    Tools::STevaImage image;
    image.AddRecord(12, 1, 0);
    image.AddRecord(CD_PARAM_STRING, 1025, image.AddString(std::string(1025, 'a')));
    CParamScript script(image);
    ASSERT_EQ(script.Access().PushParamStack(), S_OK);
    CRWFile file;
    ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
    EXPECT_EQ(CParamAccess3::Write(file.GetHandle(), &script.Access().GetParamStack()), E_INVALIDARG);
}

TEST_F(SavedStackTest, CopiesAreDeepAndAppended) {
    CParamStackList copy;
    ASSERT_EQ(CopyParamStackList(&copy, &Access().GetParamStack()), S_OK);
    ASSERT_EQ(CopyParamStackList(&copy, &Access().GetParamStack()), S_OK);
    const std::vector<std::string> once = DescribeStack(Access().GetParamStack());
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(DescribeStack(copy), twice);

    // Changing the copy's texts and cells leaves the original.
    copy.back()->At(2)->number = 99;
    // With a shallow copy the X would show up in the original's text as well.
    copy.back()->At(3)->Text()[0] = 'X';
    EXPECT_EQ(DescribeStack(Access().GetParamStack()), once);
    ClearParamStackList(&copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(CopyParamStackList(nullptr, &copy), E_INVALIDARG);
    EXPECT_EQ(CopyParamStackList(&copy, nullptr), E_INVALIDARG);
}

}  // namespace
