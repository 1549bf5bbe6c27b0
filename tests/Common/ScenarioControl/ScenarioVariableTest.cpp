#include "Common/ScenarioControl/ScenarioVariable.h"

#include <gtest/gtest.h>

#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::PutAt;

class ScenarioVariableTest : public ::testing::Test {
protected:
    ScenarioVariableTest() {
        m_names.Add(u"rv", 0);
        m_names.Add(u"nBootMovie", 5);
    }
    HRESULT Write(const CScenarioVariable& set, DWORD* size) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        return set.Write(file.GetHandle(), size);
    }
    HRESULT Read(CScenarioVariable* set, DWORD* size) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return set->Read(file.GetHandle(), size);
    }
    std::u16string Path() const { return m_dir.U16() + u"/svar.bin"; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CScenarioVariableNameList m_names;
};

TEST_F(ScenarioVariableTest, BlockRestoresValuesByName) {
    CScenarioVariable set;
    ASSERT_EQ(set.Init(50, &m_names), S_OK);
    *set.FindValuePtr(u"rv") = 11;
    *set.FindValuePtr(u"nBootMovie") = 0xFFFFFFFF;
    DWORD written = 0;
    ASSERT_EQ(Write(set, &written), S_OK);
    const std::string bytes = m_dir.Read("svar.bin");
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(bytes.find("nBootMovie"), std::string::npos);  // names are masked

    // A second list orders the same names to other indices: values follow the names.
    CScenarioVariableNameList other;
    other.Add(u"nBootMovie", 1);
    other.Add(u"rv", 2);
    CScenarioVariable read;
    ASSERT_EQ(read.Init(3, &other), S_OK);
    DWORD consumed = 0;
    ASSERT_EQ(Read(&read, &consumed), S_OK);
    EXPECT_EQ(consumed, written);
    EXPECT_EQ(*read.GetValuePtr(2), 11u);
    EXPECT_EQ(*read.GetValuePtr(1), 0xFFFFFFFFu);
    EXPECT_EQ(read.GetValuePtr(3), nullptr);
}

TEST_F(ScenarioVariableTest, BadBlocksAreRefused) {
    CScenarioVariable set;
    EXPECT_EQ(Write(set, nullptr), MakeHr(0x80040203));
    CScenarioVariableNameList empty;
    ASSERT_EQ(set.Init(1, &empty), S_OK);
    EXPECT_EQ(Write(set, nullptr), MakeHr(0x8007000D));
    ASSERT_EQ(set.Init(50, &m_names), S_OK);
    ASSERT_EQ(Write(set, nullptr), S_OK);
    const std::string good = m_dir.Read("svar.bin");

    CScenarioVariableNameList onlyRv;
    onlyRv.Add(u"rv", 0);
    const struct {
        const char* name;
        size_t offset;
        DWORD value;
        const CScenarioVariableNameList* names;
    } cases[] = {
        {"tag", 0, 0x52415653 ^ 1, &m_names},
        {"count", 4, 0x10000000, &m_names},
        {"name length", 8, 1025, &m_names},
        {"unknown name", 0, 0x52415653, &onlyRv},
        {"value under the CRC", 32, 0x12345678, &m_names},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        PutAt<DWORD>(bytes, c.offset, c.value);
        m_dir.Write("svar.bin", bytes);
        CScenarioVariable read;
        ASSERT_EQ(read.Init(50, c.names), S_OK);
        *read.GetValuePtr(0) = 7;
        *read.GetValuePtr(5) = 8;
        EXPECT_EQ(Read(&read, nullptr), MakeHr(0x8007049C));
        // A damaged block changes no value, also those read before the damage was found.
        EXPECT_EQ(*read.GetValuePtr(0), 7u);
        EXPECT_EQ(*read.GetValuePtr(5), 8u);
    }
}

TEST_F(ScenarioVariableTest, CopyFromNeedsASetOfTheSameCount) {
    CScenarioVariable source, same, smaller, empty;
    ASSERT_EQ(source.Init(3, &m_names), S_OK);
    ASSERT_EQ(same.Init(3, &m_names), S_OK);
    ASSERT_EQ(smaller.Init(2, &m_names), S_OK);
    *source.GetValuePtr(0) = 5;
    *source.GetValuePtr(2) = 0xFFFFFFFF;
    *smaller.GetValuePtr(1) = 9;

    EXPECT_EQ(same.CopyFrom(nullptr), E_INVALIDARG);
    EXPECT_EQ(same.CopyFrom(&same), E_INVALIDARG);
    EXPECT_EQ(empty.CopyFrom(&source), MakeHr(0x8007000D));
    EXPECT_EQ(smaller.CopyFrom(&source), MakeHr(0x8007000D));
    EXPECT_EQ(*smaller.GetValuePtr(1), 9u);  // untouched

    ASSERT_EQ(same.CopyFrom(&source), S_OK);
    EXPECT_EQ(*same.GetValuePtr(0), 5u);
    EXPECT_EQ(*same.GetValuePtr(1), 0u);
    EXPECT_EQ(*same.GetValuePtr(2), 0xFFFFFFFFu);
}

}  // namespace
