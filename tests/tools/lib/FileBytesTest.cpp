// Whole-file reads of the tools: a folder given where a file belongs is refused with its path,
// by the library and by every tool that reads an input, which exits with an error, not an abort.
#include "tools/lib/FileBytes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

using TestSupport::ToolPath;

TEST(FileBytesTest, AFolderIsRefusedWithItsPath) {
    TestSupport::CTempDir dir;
    const std::string folder = dir.File("pictures").string();
    std::filesystem::create_directories(folder);
    std::vector<BYTE> bytes;
    std::string text, error;
    EXPECT_FALSE(Tools::ReadFileBytes(folder, &bytes, &error));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(Tools::ReadFileText(folder, &text, &error));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_FALSE(Tools::ReadFileText(dir.File("missing.txt").string(), &text, &error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
}

TEST(FileBytesTest, EveryToolRefusesAFolderAsItsInput) {
    TestSupport::CTempDir dir;
    const std::string folder = dir.File("in").string();
    std::filesystem::create_directories(folder);
    dir.Write("main.teva", "");
    // A manifest whose picture names the manifest's own folder.
    dir.Write("manifest.txt", "image\npicture .\n");
    const std::string out = dir.File("out.bin").string();
    const struct {
        const char* tool;
        std::string arguments;
        std::string named;  // in the message
    } runs[] = {
        {"lsbin", out + " " + folder, folder},
        {"varfile", out + " " + folder, folder},
        {"ttfbox", out + " " + folder, folder},
        {"dtfa", folder + " " + out, folder},
        {"teva", "--vars " + folder + " " + dir.File("main.teva").string() + " " + out, folder},
        {"teva", folder + " " + out, folder},
        {"lumavi", "stream " + out + " " + folder, folder},
        {"vykpack", "pack " + out + " " + dir.File("manifest.txt").string(), dir.Path().string()},
        {"vykpack", "pack " + out + " " + folder, folder},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.tool) + " " + r.arguments);
        const std::string err = dir.File("stderr.txt").string();
        const int status = std::system((ToolPath(r.tool) + " " + r.arguments + " 2>" + err).c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;  // not ended by a signal (an abort)
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string message = dir.Read("stderr.txt");
        EXPECT_NE(message.find(r.named), std::string::npos) << message;
    }
}

}  // namespace
