/*
 * Turns score text into 16-bit PCM in two stages. RenderScore first reads every line, gathering
 * notes and settings, and only then renders, so a rate or channels line may stand after the notes
 * it affects. Between the stages it checks each note, resolves its wave and stretches the length
 * to the last note's end. Render adds each note into one shared float buffer, taking periodic
 * shapes from Wave and making noise itself. The sum is clamped and converted to samples at the
 * end.
 */
#include "tools/lib/ToneScore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace Tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Caps the length and the loop points, and with them the mix buffer and the frame numbers.
constexpr double kMaxSeconds = 600.0;

enum class EWave { Noise, Sine, Square, Triangle, Saw, Unknown };

struct SNote {
    double start = 0;
    double duration = 0;
    std::string wave;  // "noise" for noise
    double pitch = 0;
    double amplitude = 0;
    std::map<std::string, double> options;
    EWave kind = EWave::Unknown;  // of the wave, named before rendering
};

// A number is stored in hz even when it is out of range and the answer is false; a malformed note
// name leaves hz alone.
bool ParsePitch(const std::string& word, double* hz) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0') {
        *hz = v;
        return v > 0 && v < 24000;
    }
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (word.size() < 2 || word[0] < 'A' || word[0] > 'G') return false;
    int semitone = kSemitones[word[0] - 'A'];
    size_t at = 1;
    if (word[at] == '#') {
        ++semitone;
        ++at;
    } else if (word[at] == 'b') {
        --semitone;
        ++at;
    }
    // Exactly one octave digit must end the word, so "A", "A#" and "C10" are refused.
    if (at + 1 != word.size() || word[at] < '0' || word[at] > '8') return false;
    // C4 gives (4 + 1) * 12 + 0 = 60 and A4 gives 69, the 440 Hz reference. A sharp or flat may
    // cross the octave: B#4 is 72, the same as C5.
    const int midi = (word[at] - '0' + 1) * 12 + semitone;
    *hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

EWave WaveKind(const std::string& wave) {
    static const std::pair<const char*, EWave> kKinds[] = {{"noise", EWave::Noise},
                                                           {"sine", EWave::Sine},
                                                           {"square", EWave::Square},
                                                           {"triangle", EWave::Triangle},
                                                           {"saw", EWave::Saw}};
    for (const auto& [name, kind] : kKinds)
        if (wave == name) return kind;
    return EWave::Unknown;
}

// Phase counts whole cycles and only its fraction matters. The triangle climbs from -1 at 0 to 1
// at 0.5 and falls back. Whatever is not matched above the last line sounds as a saw, so noise and
// unknown waves must be kept out by the callers.
double Wave(EWave wave, double phase) {
    const double t = phase - std::floor(phase);
    if (wave == EWave::Sine) return std::sin(2 * kPi * t);
    if (wave == EWave::Square) return t < 0.5 ? 0.6 : -0.6;  // scaled to sound about as loud as a sine
    if (wave == EWave::Triangle) return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
    return (2 * t - 1) * 0.7;  // saw
}

void Render(const SNote& n, DWORD rate, WORD channels, std::vector<float>& mix) {
    const auto option = [&](const char* key, double fallback) {
        const auto it = n.options.find(key);
        return it == n.options.end() ? fallback : it->second;
    };
    const double attack = option("attack", 0.005);
    const double release = option("release", 0.02);
    const double decay = option("decay", 0);
    const double pan = std::clamp(option("pan", 0), -1.0, 1.0);
    // Without the option the glide ends at its own starting pitch, so the pitch stays constant.
    const double slide = option("slide", n.pitch);
    const double vibrato = option("vibrato", 0);
    const double lowpass = std::clamp(option("lowpass", 1), 0.01, 1.0);
    // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1, and the centre keeps
    // both at 1.
    const double gains[2] = {std::min(1.0, 1 - pan), std::min(1.0, 1 + pan)};
    const auto first = static_cast<size_t>(n.start * rate);
    const auto count = static_cast<size_t>(n.duration * rate);
    double phase = 0;
    double noise = 0;
    // Seeding from the start frame makes a score render the same each time, while noises starting
    // on different frames differ.
    std::uint32_t seed = 0x2545F491u ^ static_cast<std::uint32_t>(first);
    for (size_t i = 0; i < count; ++i) {
        const size_t frame = first + i;
        // The mix reaches the end of the longest note, so this guards against a frame that
        // rounding pushes past it.
        if (frame * channels >= mix.size()) break;
        const double t = static_cast<double>(i) / rate;
        double env = 1;
        if (t < attack) env = t / attack;
        // The release lies inside the duration. The smaller ramp wins, so a note too short for
        // both peaks lower: at 0.02 s with the defaults, 0.01 s in, the level is 0.01 / 0.02 =
        // 0.5.
        if (n.duration - t < release) env = std::min(env, (n.duration - t) / release);
        if (decay > 0) env *= std::exp(-t / decay);
        double v = 0;
        if (n.kind == EWave::Noise) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed map to -1 up to just below 1. The output moves only
            // the lowpass share of the way to each new value; at 1 it follows fully.
            noise += lowpass * ((seed >> 8) / 8388608.0 - 1 - noise);
            v = noise;
        } else {
            double hz = n.pitch + (slide - n.pitch) * (t / n.duration);
            if (vibrato > 0) hz *= 1 + 0.01 * std::sin(2 * kPi * vibrato * t);
            // Phase is summed step by step because the pitch may change at each sample;
            // multiplying the current pitch by the time would make the wave jump.
            phase += hz / rate;
            v = Wave(n.kind, phase);
        }
        v *= env * n.amplitude;
        for (WORD c = 0; c < channels; ++c)
            mix[frame * channels + c] += static_cast<float>(v * (channels == 2 ? gains[c] : 1.0));
    }
}

}  // namespace

// Both pcm and loop must be valid pointers. A failure may already have changed the rate and
// channels in pcm, but not its samples or the loop.
bool RenderScore(const std::string& text, SPcm* pcm, SScoreLoop* loop, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    double length = 0;
    double loopStart = 0;
    double loopEnd = 0;
    std::vector<SNote> notes;
    pcm->rate = 44100;
    pcm->channels = 2;
    const auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        // Only a leading '#' ends the line, so a note such as C#4 is kept.
        for (std::string s; words >> s && s[0] != '#';)
            w.push_back(s);
        if (w.empty()) continue;
        // Leading numbers and names first, key=value options after them.
        std::map<std::string, double> options;
        // Options are taken from the back, so they must close the line. Of a repeated key the
        // leftmost wins, as it is stored last.
        while (w.size() > 1 && w.back().find('=') != std::string::npos) {
            const std::string& o = w.back();
            options[o.substr(0, o.find('='))] = 0;
            const std::string value = o.substr(o.find('=') + 1);
            double hz = 0;
            // Lets slide=C5 and slide=523 both work; values that are no valid pitch, such as 0 or
            // -0.5, fall back to atof.
            if (!ParsePitch(value, &hz)) hz = std::atof(value.c_str());
            options[o.substr(0, o.find('='))] = hz;
            w.pop_back();
        }
        const auto num = [&](size_t i) { return i < w.size() ? std::atof(w[i].c_str()) : -1.0; };
        // Checked before they are narrowed: a value beyond the field's type has no defined result.
        if (w[0] == "rate" && w.size() == 2) {
            const double rate = num(1);
            // The negated form refuses nan as well, since every comparison with it is false.
            if (!(rate >= 8000 && rate <= 192000)) return fail("rate " + w[1] + " out of range (8000 to 192000)");
            pcm->rate = static_cast<DWORD>(rate);
        } else if (w[0] == "channels" && w.size() == 2) {
            const double channels = num(1);
            if (channels != 1 && channels != 2) return fail("channels " + w[1] + " is not 1 or 2");
            pcm->channels = static_cast<WORD>(channels);
        } else if (w[0] == "length" && w.size() == 2) {
            length = num(1);
        } else if (w[0] == "loop" && w.size() == 3) {
            loopStart = num(1);
            loopEnd = num(2);
        } else if (w[0] == "tone" && w.size() == 6) {
            SNote n{num(1), num(2), w[3], 0, num(5), options};
            if (!ParsePitch(w[4], &n.pitch)) return fail("bad pitch " + w[4]);
            notes.push_back(n);
        } else if (w[0] == "noise" && w.size() == 4) {
            notes.push_back({num(1), num(2), "noise", 0, num(3), options});
        } else if (w[0] == "seq" && w.size() >= 6) {
            const double step = num(2);
            double at = num(1);
            for (size_t i = 5; i < w.size(); ++i) {
                std::string word = w[i];
                int hold = 1;
                if (const size_t star = word.find('*'); star != std::string::npos) {
                    // A missing, zero or negative count holds one step. In "C4 -*2 E4" with a step
                    // of 0.5 from 0, E4 starts at 1.5.
                    hold = std::max(1, std::atoi(word.c_str() + star + 1));
                    word.resize(star);
                }
                if (word != "-") {
                    SNote n{at, step * hold, w[3], 0, num(4), options};
                    if (!ParsePitch(word, &n.pitch)) return fail("bad note " + word);
                    notes.push_back(n);
                }
                at += step * hold;
            }
        } else {
            return fail("unknown statement " + w[0]);
        }
    }
    // Written so that a number that is no number (nan) fails too: times become sample counts.
    // The wave is named once here, not at every sample.
    for (SNote& n : notes) {
        if (!(n.start >= 0 && n.duration > 0 && n.amplitude >= 0 && n.amplitude <= 1)) return fail("a bad note");
        n.kind = WaveKind(n.wave);
        if (n.kind == EWave::Unknown) return fail("unknown wave " + n.wave);
        // A length statement can only add silence; it never cuts a note short.
        length = std::max(length, n.start + n.duration);
    }
    if (!(length > 0 && length <= kMaxSeconds)) return fail("length out of range");
    if (!(loopStart >= 0 && loopStart <= kMaxSeconds && loopEnd >= 0 && loopEnd <= kMaxSeconds))
        return fail("loop point out of range");
    // Truncating to whole frames before multiplying by the channels keeps the buffer from ending
    // in half a frame.
    std::vector<float> mix(static_cast<size_t>(length * pcm->rate) * pcm->channels, 0.0f);
    for (const SNote& n : notes)
        Render(n, pcm->rate, pcm->channels, mix);
    pcm->samples.resize(mix.size());
    // Overlapping notes can sum beyond 1, which would not fit a SHORT without the clamp.
    for (size_t i = 0; i < mix.size(); ++i)
        pcm->samples[i] = static_cast<SHORT>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
    // Bounded above, so the largest value is 600 * 192000 = 115200000 frames, which fits a DWORD.
    loop->start = static_cast<DWORD>(loopStart * pcm->rate);
    loop->end = static_cast<DWORD>(loopEnd * pcm->rate);
    return true;
}

}  // namespace Tools
