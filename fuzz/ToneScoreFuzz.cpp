// The lumavi tool's tone score. A score may last ten minutes; inputs that name times past a few
// seconds are passed over, to keep each run short.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/ToneScore.h"

namespace {

constexpr double kMaxSeconds = 4;

// Whether every time the score names (a start, a duration, a length, a loop point, a sequence's
// steps) stays within a few seconds.
bool Short(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s && s[0] != '#';)
            w.push_back(s);
        if (w.empty() || w[0] == "rate" || w[0] == "channels") continue;
        const auto num = [&](size_t i) { return i < w.size() ? std::strtod(w[i].c_str(), nullptr) : 0.0; };
        double steps = w[0] == "seq" ? 0 : 1;
        for (size_t i = 5; w[0] == "seq" && i < w.size(); ++i) {
            const size_t star = w[i].find('*');
            steps += star == std::string::npos ? 1 : std::max(1, std::atoi(w[i].c_str() + star + 1));
        }
        if (std::abs(num(1)) > kMaxSeconds || std::abs(num(2)) * steps > kMaxSeconds) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!Short(text)) return 0;
    Tools::SPcm pcm;
    Tools::SScoreLoop loop;
    std::string error;
    if (!Tools::RenderScore(text, &pcm, &loop, &error)) return 0;
    if (pcm.samples.size() % pcm.channels != 0) __builtin_trap();
    return 0;
}
