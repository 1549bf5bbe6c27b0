// Balancing runs of the sample's battles: each enemy preset is fought N times at each party level,
// headless, both sides following their rule files, and a table of the outcomes is printed (see
// BattleSimRun.h for how a battle is played and why repeats differ so little).
//
//   battlesim [--data DIR] [--enemy PRESET]... [--level N]... [--seed S] [--ticks T] [--keep] N
//
// --data      the built data folder (default: data/ beside the tools' folder of the build tree)
// --enemy     an enemy preset (default: the story's and the extra battle's: 影狼_戦闘, 霧の番人_戦闘,
//             霧の番人_挑戦)
// --level     a party level (default: the party presets' own)
// --seed      the first battle's seed of the random numbers; each further battle takes the next
// --ticks     the battle clock at which a battle still on ends as a draw (default 30000)
// --keep      leave the program's temporary folder and its Talvonex.log behind
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/Initial/AppCursorTable.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/CommandLine.h"
#include "Platform/win/WinInput.h"
#include "tools/battlesim/BattleSimRun.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: battlesim [--data DIR] [--enemy PRESET]... [--level N]... [--seed S] [--ticks T] [--keep] N\n");
    return 2;
}

bool ParseNumber(const char* text, unsigned long* value) {
    char* end = nullptr;
    *value = std::strtoul(text, &end, 10);
    return end && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    Platform::SetCommandLineArgs(argc, argv);
    // No one sees the pointer: the start-up only needs the program's cursor to exist.
    const DWORD clear[1] = {0};
    Platform::AddCursorResource(APP_CURSOR_RESOURCE, 1, 1, clear, 0, 0);
    BattleSim::SOptions options;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    // The tools are built in tools/ of the build tree (tools/battlesim/ for this one), the data beside.
    for (std::filesystem::path dir = self.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (std::filesystem::is_directory(dir / "data")) {
            options.dataFolder = (dir / "data").string();
            break;
        }
    }
    bool haveCount = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long number = 0;
        if (arg == "--data" && hasValue) {
            options.dataFolder = argv[++i];
        } else if (arg == "--enemy" && hasValue) {
            options.enemies.push_back(Platform::Utf8ToUtf16(argv[++i]));
        } else if (arg == "--level" && hasValue && ParseNumber(argv[++i], &number) && number > 0 && number < 1000) {
            options.levels.push_back(static_cast<DWORD>(number));
        } else if (arg == "--seed" && hasValue && ParseNumber(argv[++i], &number)) {
            options.seed = static_cast<unsigned>(number);
        } else if (arg == "--ticks" && hasValue && ParseNumber(argv[++i], &number) && number > 0 && number < 99999999) {
            options.tickLimit = static_cast<DWORD>(number);
        } else if (arg == "--keep") {
            options.keepFolder = true;
        } else if (!haveCount && ParseNumber(argv[i], &number) && number > 0 && number <= 100000) {
            options.battles = static_cast<DWORD>(number);
            haveCount = true;
        } else {
            return Usage();
        }
    }
    if (!haveCount) return Usage();
    if (options.dataFolder.empty()) {
        std::fprintf(stderr, "battlesim: no data folder found beside the build; give --data\n");
        return 2;
    }
    if (options.enemies.empty()) options.enemies = {u"影狼_戦闘", u"霧の番人_戦闘", u"霧の番人_挑戦"};
    BattleSim::CBattleSimTable table;
    const bool ok = BattleSim::RunBattles(options, table);
    table.Print(stdout);
    return ok ? 0 : 1;
}
