/*
 * Turns the line-based eso source into the binary animation file. CParser splits each line into
 * words and fills an SEsoSource of parts, blocks and commands; BuildEsoFile then writes that tree
 * out in file order, and WriteEsoFile joins the two and saves the result. Command bodies are
 * parsed and written by walking the same step table from EsoBodyLayoutOf, so values in the text
 * stand in the order of the file. Counts and block lengths are worked out from the tree unless the
 * source overrides or shifts them, which is how inconsistent files are made.
 */
#include "tools/lib/EsoWriter.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Platform/win/CodePage.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/SourceNumbers.h"

namespace Tools {

namespace {

struct SCommandName {
    const char* name;
    DWORD id;
};
// Ids without a name here can still be written as numbers, see EsoCommandId.
constexpr SCommandName kNames[] = {
    {"object", 1},   {"texture", 2}, {"position", 3}, {"curve", 4},    {"scale", 5},   {"rotz", 6},
    {"alpha", 7},    {"rotx", 8},    {"roty", 9},     {"baserot", 10}, {"target", 11}, {"eye", 13},
    {"zoom", 19},    {"se", 22},     {"sestop", 23},  {"seload", 25},  {"visible", 57}, {"pivot", 58},
    {"marker", 60},  {"shake", 61},  {"markerpos", 62}};

// Words of a line; "..." keeps spaces (and marks the word as quoted text).
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '"') {
            // A quote opens a quoted word only where a word starts: a"b c" gives the two words a"b
            // and c". An unclosed quote runs to the end of the line, and "" gives an empty word.
            const size_t end = line.find('"', i + 1);
            const size_t stop = end == std::string::npos ? line.size() : end;
            words.push_back(line.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

void PutWord(Bytes* out, DWORD value) {
    // Low byte first whatever the host order: 0x01020304 is stored as 04 03 02 01.
    for (int b = 0; b < 4; ++b) out->push_back(static_cast<BYTE>(value >> (8 * b)));
}

void PutFloat(Bytes* out, float value) {
    DWORD word = 0;
    std::memcpy(&word, &value, 4);
    PutWord(out, word);
}

// A text field of `bytes` bytes: cp932 in version 0, UTF-16LE in version 1, zero-terminated and
// cut to fit.
void PutText(Bytes* out, const WCHAR* text, DWORD bytes, DWORD version) {
    std::u16string units(text);
    // The field starts as zeros, so copying less than its size leaves both terminator and padding
    // in place.
    Bytes field(bytes, 0);
    if (version == 1) {
        // One unit is kept for the terminator: a field of 64 bytes holds at most 31 units. `bytes`
        // must be at least 2, or the subtraction wraps.
        units.resize(std::min<size_t>(units.size(), bytes / 2 - 1));
        std::memcpy(field.data(), units.data(), units.size() * 2);
    } else {
        const std::string cp932 = Platform::Utf16ToCp932(units);
        std::memcpy(field.data(), cp932.data(), std::min<size_t>(cp932.size(), bytes - 1));
    }
    out->insert(out->end(), field.begin(), field.end());
}

// Writes a body step by step from the same storage that CParser::Command filled; floats go out
// through the word view `w`, which keeps their bit patterns.
void PutBody(Bytes* out, const SEsoCommand& command, DWORD version) {
    const SEsoBodyLayout& layout = EsoBodyLayoutOf(command.id);
    for (DWORD s = 0; s < layout.stepCount; ++s) {
        const SEsoBodyStep& step = layout.steps[s];
        // The body in memory has the same layout for both versions; a version-0 file just leaves
        // these words out, so its bodies are shorter.
        if (step.v1Only && version == 0) continue;
        if (step.kind == ESO_STEP_TEXT) {
            // step.word counts 4-byte words and `text` is indexed in 2-byte units, hence the
            // doubling. For a text step `count` is in bytes, for the other kinds in words.
            PutText(out, &command.body.text[step.word * 2], step.count, version);
        } else {
            for (DWORD k = 0; k < step.count; ++k) PutWord(out, command.body.w[step.word + k]);
        }
    }
}

// Parser for a single source. Run reads the lines and handles the keywords, passing other lines to
// Command; both report through Fail, and the first failure ends the loop.
class CParser {
public:
    bool Run(const std::string& text, SEsoSource* source, std::string* error);

private:
    // Returns false so that a check can be written as `condition || Fail(...)`.
    bool Fail(const std::string& reason) {
        m_Error = "line " + std::to_string(m_Line) + ": " + reason;
        return false;
    }
    bool Command(const std::vector<std::string>& words);
    bool Ints(const std::vector<std::string>& words, size_t count, DWORD* out);

    size_t m_Line = 0;
    std::string m_Error;
    SEsoSource* m_Source = nullptr;
};

// Reads exactly `count` numbers after the keyword in words[0]. Values are cut to 32 bits, so -1 is
// stored as 0xFFFFFFFF. On failure the numbers before the bad one are already in `out`.
bool CParser::Ints(const std::vector<std::string>& words, size_t count, DWORD* out) {
    if (words.size() != count + 1) return Fail("\"" + words[0] + "\" takes " + std::to_string(count) + " numbers");
    for (size_t i = 0; i < count; ++i) {
        long long value = 0;
        if (!ToInt(words[i + 1], &value)) return Fail("not a number: " + words[i + 1]);
        out[i] = static_cast<DWORD>(value);
    }
    return true;
}

// Parses LAYER START END COMMAND VALUES... and appends the command to the last block of the last
// part. Nothing is appended when a check fails.
bool CParser::Command(const std::vector<std::string>& words) {
    if (m_Source->parts.empty()) return Fail("a command before the first part");
    if (words.size() < 4) return Fail("a command takes a layer, a start, an end and a command");
    // Zeroed, so values missing at the end of the line stay 0 and copied texts are terminated.
    SEsoCommand command{};
    long long layer = 0;
    double start = 0, end = 0;
    if (!ToInt(words[0], &layer) || !ToDouble(words[1], &start) || !ToDouble(words[2], &end))
        return Fail("a command starts with its layer, start and end");
    if (!EsoCommandId(words[3], &command.id)) return Fail("unknown command: " + words[3]);
    command.layer = static_cast<INT>(layer);
    command.start = static_cast<float>(start);
    command.end = static_cast<float>(end);
    // These two words of an object default to -1 instead of 0. They are set before the values are
    // read, so that the line can still override them.
    if (command.id == ESO_CMD_OBJECT_SET) {
        command.body.i[ESO_OBJ_PARENT] = -1;
        command.body.i[ESO_OBJ_CAMERA_PRESET] = -1;
    }
    const SEsoBodyLayout& layout = EsoBodyLayoutOf(command.id);
    size_t next = 4;
    // Steps marked v1Only are not skipped here: a version-0 source may list their values, which
    // are parsed and then dropped by PutBody.
    for (DWORD s = 0; s < layout.stepCount && next < words.size(); ++s) {
        const SEsoBodyStep& step = layout.steps[s];
        if (step.kind == ESO_STEP_TEXT) {
            const std::u16string text = Platform::Utf8ToUtf16(words[next++]);
            // The limit is in UTF-16 units with one left for the terminator, whichever version is
            // written: a 64-byte field accepts 31 units and refuses 32. It also keeps the copy
            // below inside the field.
            if (text.size() >= step.count / 2u) return Fail("text longer than its field: " + words[next - 1]);
            std::memcpy(&command.body.text[step.word * 2], text.data(), text.size() * 2);
            continue;
        }
        for (DWORD k = 0; k < step.count && next < words.size(); ++k, ++next) {
            if (step.kind == ESO_STEP_FLOATS) {
                double value = 0;
                if (!ToDouble(words[next], &value)) return Fail("not a number: " + words[next]);
                command.body.f[step.word + k] = static_cast<float>(value);
            } else {
                long long value = 0;
                if (!ToInt(words[next], &value)) return Fail("not an integer: " + words[next]);
                command.body.w[step.word + k] = static_cast<DWORD>(value);
            }
        }
    }
    // Words are left over only when the layout ran out of steps first.
    if (next < words.size()) return Fail("more values than the command's body holds");
    SEsoSourcePart& part = m_Source->parts.back();
    // Commands given before a "block" line need a block to go in; a later "block" line then starts
    // a second one.
    if (part.blocks.empty()) part.blocks.emplace_back();
    part.blocks.back().commands.push_back(command);
    return true;
}

// Clears `source` and fills it line by line. After a failure it still holds what was parsed before
// the bad line.
bool CParser::Run(const std::string& text, SEsoSource* source, std::string* error) {
    *source = {};
    m_Source = source;
    std::istringstream in(text);
    std::string line;
    bool ok = true;
    while (ok && std::getline(in, line)) {
        ++m_Line;
        const std::vector<std::string> words = SplitWords(line);
        // A '#' starts a comment only at the first word; further along the line it is part of a
        // value.
        if (words.empty() || words[0][0] == '#') continue;
        const std::string& keyword = words[0];
        // Looked up afresh for each line, because adding a part can move the vector's elements.
        SEsoSourcePart* part = source->parts.empty() ? nullptr : &source->parts.back();
        if (keyword == "version") {
            // The range check runs only when Ints succeeded, so its message does not replace the
            // earlier one. The version is used when the file is built, so the line may stand
            // anywhere in the source.
            ok = Ints(words, 1, &source->version) && (source->version <= 1 || Fail("version is 0 or 1"));
        } else if (keyword == "header") {
            ok = Ints(words, 4, source->header);
        } else if (keyword == "parts") {
            DWORD count = 0;
            ok = Ints(words, 1, &count);
            source->partCount = count;
        } else if (keyword == "part") {
            // The name is cut from the raw line, not from the split words, so inner spaces and
            // quotes survive; only blanks around it go.
            const size_t at = line.find("part") + 4;
            const size_t first = line.find_first_not_of(" \t", at);
            const size_t last = line.find_last_not_of(" \t\r");
            SEsoSourcePart fresh;
            if (first != std::string::npos) fresh.name = Platform::Utf8ToUtf16(line.substr(first, last - first + 1));
            // The name must leave room for a terminating unit in its field, as command texts must.
            if (fresh.name.size() >= ESO_PART_NAME_BYTES / 2) ok = Fail("part name longer than its field");
            source->parts.push_back(fresh);
        } else if (!part && (keyword == "size" || keyword == "words" || keyword == "count" || keyword == "block")) {
            ok = Fail("\"" + keyword + "\" before the first part");
        } else if (keyword == "size") {
            double values[3] = {};
            ok = words.size() == 4 || Fail("\"size\" takes a length, a width and a height");
            // Stops at the first bad number. Width and height are read as decimals and then
            // truncated, so 640.9 gives 640.
            for (size_t i = 0; ok && i < 3; ++i) ok = ToDouble(words[i + 1], &values[i]) || Fail("not a number");
            part->length = static_cast<float>(values[0]);
            part->width = static_cast<INT>(values[1]);
            part->height = static_cast<INT>(values[2]);
        } else if (keyword == "words") {
            ok = Ints(words, 5, part->words);
        } else if (keyword == "count") {
            DWORD count = 0;
            ok = Ints(words, 1, &count);
            part->count = count;
        } else if (keyword == "block") {
            SEsoSourceBlock block;
            if (words.size() > 2 || (words.size() == 2 && !ToInt(words[1], &block.lengthDelta)))
                ok = Fail("\"block\" takes at most a byte count");
            part->blocks.push_back(block);
        } else {
            // A misspelt keyword also lands here, so "sizes 1 2 3" after a part is reported as a
            // malformed command.
            ok = Command(words);
        }
    }
    if (!ok && error) *error = m_Error;
    return ok;
}

}  // namespace

// Names are tried first, then a number in the DWORD range. `id` is left alone when neither fits.
bool EsoCommandId(const std::string& word, DWORD* id) {
    for (const SCommandName& entry : kNames) {
        if (word == entry.name) {
            *id = entry.id;
            return true;
        }
    }
    long long value = 0;
    if (!ToInt(word, &value) || value < 0 || value > 0xFFFFFFFFll) return false;
    *id = static_cast<DWORD>(value);
    return true;
}

bool ParseEsoSource(const std::string& text, SEsoSource* out, std::string* error) {
    CParser parser;
    return parser.Run(text, out, error);
}

// Serialises the tree without checking it: overridden counts and shifted block lengths are written
// as they are. The truncation fault comes last, on the finished bytes.
Bytes BuildEsoFile(const SEsoSource& source, const SEsoFaults& faults) {
    Bytes out(ESO_LEAD_BYTES, 0);
    // The explicit length 4 takes the literal's closing zero along as the fourth byte of the
    // magic.
    std::string magic = source.version == 1 ? std::string("ES3", 4) : std::string("ESO", 4);
    if (faults.magic) magic = *faults.magic;
    // A shorter replacement is padded with zeros and a longer one is cut, so the fields after it
    // keep their offsets.
    magic.resize(4, 0);
    out.insert(out.end(), magic.begin(), magic.end());
    for (DWORD word : source.header) PutWord(&out, word);
    PutWord(&out, source.partCount.value_or(static_cast<DWORD>(source.parts.size())));
    for (const SEsoSourcePart& part : source.parts) {
        PutText(&out, part.name.c_str(), ESO_PART_NAME_BYTES, source.version);
        DWORD commands = 0;
        // The part record holds the total over its blocks; the blocks themselves store a byte
        // length, not a count.
        for (const SEsoSourceBlock& block : part.blocks) commands += static_cast<DWORD>(block.commands.size());
        // The five uninterpreted words are not contiguous in the file: the first stands before the
        // command count, three after it and the last behind the height.
        PutWord(&out, part.words[0]);
        PutWord(&out, part.count.value_or(commands));
        PutWord(&out, part.words[1]);
        PutWord(&out, part.words[2]);
        PutWord(&out, part.words[3]);
        PutFloat(&out, part.length);
        PutWord(&out, static_cast<DWORD>(part.width));
        PutWord(&out, static_cast<DWORD>(part.height));
        PutWord(&out, part.words[4]);
        for (const SEsoSourceBlock& block : part.blocks) {
            const size_t start = out.size();
            // Placeholder for the block length, which is known only once the commands are written;
            // it is patched below.
            PutWord(&out, 0);
            for (const SEsoCommand& command : block.commands) {
                PutWord(&out, static_cast<DWORD>(command.layer));
                PutFloat(&out, command.start);
                PutWord(&out, command.id);
                PutFloat(&out, command.end);
                PutBody(&out, command, source.version);
            }
            // The length includes its own 4 bytes, so an empty block declares 4, and with a delta
            // of 2 it declares 6. The delta changes only the declared number, not the bytes
            // written.
            const DWORD length = static_cast<DWORD>(static_cast<long long>(out.size() - start) + block.lengthDelta);
            for (int b = 0; b < 4; ++b) out[start + b] = static_cast<BYTE>(length >> (8 * b));
        }
    }
    // Can only shorten: a limit at or above the file's size leaves it whole.
    if (faults.truncate && *faults.truncate < out.size()) out.resize(*faults.truncate);
    return out;
}

bool WriteEsoFile(const std::string& path, const std::string& sourceText, const SEsoFaults& faults,
                  std::string* error) {
    SEsoSource source;
    // A source that fails to parse leaves an existing file at `path` untouched.
    if (!ParseEsoSource(sourceText, &source, error)) return false;
    return WriteFileBytes(path, BuildEsoFile(source, faults), error);
}

}  // namespace Tools
