// Eight Lumavi streams of 44.1 kHz stereo music decoded and played at once through the output
// device (the null one unless ALSOFT_DRIVERS says otherwise), in real time. Reported: the CPU
// share of one core taken by the pump thread and the eight refill (decode) threads, together and
// apart, and by the whole process besides the sleeping main thread (the device's own mixer
// included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Lib/user/LumaviAudio.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/ToneScore.h"

namespace {

constexpr int kStreams = 8;

// Each entry of the directory is named by a thread id in decimal. Callers take such snapshots at
// different moments and tell which threads are new by comparing them.
std::set<int> Threads() {
    std::set<int> tids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        tids.insert(std::stoi(entry.path().filename().string()));
    return tids;
}

// A thread that has already ended has no file to open, so its name comes back empty. getline also
// drops the newline that ends the file.
std::string ThreadName(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// User and system time of a thread, in clock ticks.
double ThreadTicks(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name stands in brackets and may itself hold spaces or brackets, so splitting starts
    // after the last closing one.
    const size_t close = stat.rfind(')');
    // An ended thread gives an empty text and counts as 0 ticks.
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    // Starts past the bracket and the space after it. The index runs up to size() itself so that
    // the last field, which no space follows, is stored too: "7 (a b) S 1" gives "S" and "1".
    for (size_t i = close + 2; i <= stat.size(); ++i) {
        if (i == stat.size() || stat[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += stat[i];
        }
    }
    // Fields after the name start at state (3); utime is 14, stime 15.
    return fields.size() > 12 ? std::stod(fields[11]) + std::stod(fields[12]) : 0;
}

double Ticks(const std::set<int>& tids) {
    double sum = 0;
    for (int tid : tids)
        sum += ThreadTicks(tid);
    return sum;
}

// Ten seconds of a small band: bass, chords and a lead, loud enough to code densely.
std::vector<BYTE> MakeMusicStream() {
    // Both sequences fill the ten seconds exactly: 40 bass notes of 0.25 s and 80 lead notes of
    // 0.125 s.
    std::string score = "rate 44100\nchannels 2\nloop 1 10\n";
    score +=
        "seq 0 0.25 square 0.2 E2 E2 E3 E2 G2 A2 B2 D3 C2 C2 C3 C2 D2 D3 B1 B2 E2 E2 E3 E2 G2 A2 B2 D3 "
        "C2 C2 C3 C2 D2 D3 B1 B2 E2 E2 E3 E2 G2 A2 B2 D3 pan=-0.3\n";
    score +=
        "seq 0 0.125 saw 0.12 E4 G4 B4 E5 D5 B4 G4 A4 C5 E5 G5 E5 D5 B4 G4 F#4 E4 G4 B4 E5 D5 B4 G4 A4 "
        "C5 E5 G5 E5 D5 B4 G4 F#4 E4 G4 B4 E5 D5 B4 G4 A4 C5 E5 G5 E5 D5 B4 G4 F#4 E4 G4 B4 E5 D5 B4 G4 A4 "
        "C5 E5 G5 E5 D5 B4 G4 F#4 E4 G4 B4 E5 D5 B4 G4 A4 C5 E5 G5 E5 D5 B4 G4 F#4 pan=0.3\n";
    score += "tone 0 10 triangle E3 0.1 vibrato=4\ntone 0 10 triangle B3 0.1 vibrato=5\n";
    score += "noise 0 10 0.05 lowpass=0.5\n";
    Tools::SPcm pcm;
    Tools::SScoreLoop loop;
    std::vector<BYTE> stream;
    // Encoding runs only after rendering has succeeded, as it takes the samples and the loop
    // points from it.
    if (!Tools::RenderScore(score, &pcm, &loop, nullptr) ||
        !Tools::EncodeLumaviStream(pcm, 0.4f, loop.start, loop.end, &stream, nullptr))
        std::abort();
    return stream;
}

void BM_EightStreamsDecodedAndPumped(benchmark::State& state) {
    // The last argument 0 keeps a value already in the environment. This has to come before the
    // device is created.
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string file =
        (std::filesystem::temp_directory_path() / ("talvonex-bench-sound-" + std::to_string(::getpid())))
            .string();
    {
        const std::vector<BYTE> stream = MakeMusicStream();
        // The block closes the file, and so flushes it, before a player opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    // Two snapshots, before the device and before the players, let the threads be sorted later by
    // when they appeared.
    const std::set<int> before = Threads();
    if (!CDS2::CreateDirectSound(nullptr)) {
        state.SkipWithError("no sound device");
        return;
    }
    const std::set<int> beforePlayers = Threads();
    std::vector<std::unique_ptr<CLumaviAudioPlayer>> players;
    for (int i = 0; i < kStreams; ++i) {
        players.push_back(std::make_unique<CLumaviAudioPlayer>());
        if (FAILED(players.back()->LoadFile(Platform::Utf8ToUtf16(file).c_str(), 0)) ||
            FAILED(players.back()->Play(true))) {
            state.SkipWithError("a stream does not play");
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // threads name themselves once running
    std::set<int> pump;
    std::set<int> decode;
    std::set<int> others = Threads();
    // On Linux the main thread's id equals the process id.
    others.erase(::getpid());
    for (int tid : others) {
        if (!beforePlayers.count(tid)) decode.insert(tid);
        if (!before.count(tid) && ThreadName(tid) == "snd-pump") pump.insert(tid);
    }

    // Turns ticks into seconds. At 100 ticks a second, one tick is 0.2 per cent of a five-second
    // iteration.
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double pumpSeconds = 0;
    double decodeSeconds = 0;
    double processSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const double pumpStart = Ticks(pump);
        const double decodeStart = Ticks(decode);
        const double processStart = Ticks(others);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pumpSeconds += (Ticks(pump) - pumpStart) / tick;
        decodeSeconds += (Ticks(decode) - decodeStart) / tick;
        processSeconds += (Ticks(others) - processStart) / tick;
        wallSeconds += wall;
        state.SetIterationTime(wall);
    }
    // Three iterations of five seconds outlast the ten-second stream. A player that stopped early
    // would lower the CPU figures, and all_playing then reads 0.
    bool allPlaying = true;
    for (auto& p : players)
        allPlaying &= p->IsPlaying();
    // Sums over all iterations and threads: 0.15 s of pump and 0.6 s of decoding in 15 s give 1
    // and 4, together 5.
    state.counters["pump_decode_cpu_pct"] = 100 * (pumpSeconds + decodeSeconds) / wallSeconds;
    state.counters["pump_cpu_pct"] = 100 * pumpSeconds / wallSeconds;
    state.counters["decode_cpu_pct"] = 100 * decodeSeconds / wallSeconds;
    state.counters["process_cpu_pct"] = 100 * processSeconds / wallSeconds;
    state.counters["decode_threads"] = static_cast<double>(decode.size());
    state.counters["all_playing"] = allPlaying ? 1 : 0;
    // The players go before the device they play through, and the file they were loaded from goes
    // last.
    players.clear();
    CDS2::ReleaseDirectSound();
    std::filesystem::remove(file);
}
// Manual time makes the SetIterationTime call in each iteration necessary.
BENCHMARK(BM_EightStreamsDecodedAndPumped)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
