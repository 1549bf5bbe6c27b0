/*
 * Answers registry reads from a map that RegOpenKeyExW builds afresh for each open: the program's
 * defaults with the user's file over them, or one file named by the environment. The opened key
 * copies its values into a handle object and RegQueryValueExW reads only that copy, so an edit of
 * the file shows only after another open. Names and paths are folded both when stored and when
 * looked up, which is what makes them meet. Problems in the file gather in a list of the opening
 * thread, so TakeRegistryReports must be called on that same thread.
 */
#include "Platform/win/WinRegistry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/HandleTable.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinModule.h"

namespace {

// The data holds the bytes just as RegQueryValueExW copies them out: a REG_SZ with its terminator,
// a REG_DWORD low byte first.
struct SRegValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Values by name folded to lower case, as keys are: the registry ignores case in both.
using RegValues = std::map<std::u16string, SRegValue>;
using RegKeys = std::map<std::u16string, RegValues>;

class CRegKey final : public Platform::Inr::CKernelObject {
public:
    CRegKey(std::u16string path, RegValues values) : m_path(std::move(path)), m_values(std::move(values)) {}
    const std::u16string& Path() const { return m_path; }
    const RegValues& Values() const { return m_values; }

private:
    std::u16string m_path;
    RegValues m_values;  // as the registry was when the key was opened
};

Platform::Inr::CHandleTable& Keys() {
    // Apart from the kernel handles, so that a file handle is never taken for a key.
    static auto* table = new Platform::Inr::CHandleTable(0x40000000);
    return *table;
}

std::u16string InrFold(std::u16string_view text) {
    std::u16string folded(text);
    // Only ASCII letters fold, so names that differ in the case of an accented letter stay two
    // names.
    for (auto& c : folded) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return folded;
}

// A key path folded, with empty components dropped: "\Software\\Vell\" is "software\vell".
std::u16string InrKeyPath(std::u16string_view path) {
    std::u16string out;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find(u'\\', pos);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > pos) {
            if (!out.empty()) out += u'\\';
            out += path.substr(pos, end - pos);
        }
        pos = end + 1;
    }
    return InrFold(out);
}

SRegValue InrStringValue(std::u16string_view text) {
    SRegValue value;
    value.type = REG_SZ;
    // The extra unit stays zero and is the terminator: "ab" takes (2 + 1) * 2 = 6 bytes.
    value.data.resize((text.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(value.data.data(), text.data(), text.size() * sizeof(char16_t));
    return value;
}

SRegValue InrDwordValue(DWORD number) {
    SRegValue value;
    value.type = REG_DWORD;
    // Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        value.data.push_back(static_cast<BYTE>(number >> (8 * i)));
    return value;
}

int InrHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view InrTrim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The '\r' matters because lines are split at '\n' alone, so a CRLF file leaves one at the end
    // of each line.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A quoted text at the start of line, with \\ and \" escapes; the line is moved past it.
std::optional<std::string> InrQuoted(std::string_view& line) {
    if (line.empty() || line.front() != '"') return std::nullopt;
    std::string text;
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // The line moves only on success; without a closing quote the caller's view stays as
            // it was.
            line.remove_prefix(i + 1);
            return text;
        }
        // Skips the backslash of a known escape only. Before other characters it is kept, so \n in
        // the file gives a backslash and an n, not a line break.
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) ++i;
        text += line[i];
    }
    return std::nullopt;
}

std::optional<SRegValue> InrParseValue(std::string_view text) {
    if (!text.empty() && text.front() == '"') {
        auto quoted = InrQuoted(text);
        // Anything but blanks after the closing quote, a comment included, rejects the whole
        // value.
        if (!quoted || !InrTrim(text).empty()) return std::nullopt;
        return InrStringValue(Platform::Utf8ToUtf16(*quoted));
    }
    if (text.starts_with("dword:")) {
        text.remove_prefix(6);
        // Eight hex digits fill a DWORD exactly, so the shift below never loses a bit. "dword:1f"
        // gives 1 * 16 + 15 = 31.
        if (text.empty() || text.size() > 8) return std::nullopt;
        DWORD number = 0;
        for (const char c : text) {
            const int digit = InrHexDigit(c);
            if (digit < 0) return std::nullopt;
            number = (number << 4) | static_cast<DWORD>(digit);
        }
        return InrDwordValue(number);
    }
    if (text.starts_with("hex:")) {
        text.remove_prefix(4);
        SRegValue value;
        value.type = REG_BINARY;
        // A bare "hex:" is a valid binary value of no bytes.
        if (InrTrim(text).empty()) return value;
        while (true) {
            const size_t comma = text.find(',');
            const std::string_view byte = InrTrim(text.substr(0, comma));
            // One or two digits keep the number within 0 to 255. An empty part fails too, so the
            // trailing comma in "hex:0a,ff," rejects the value.
            if (byte.empty() || byte.size() > 2) return std::nullopt;
            int number = 0;
            for (const char c : byte) {
                const int digit = InrHexDigit(c);
                if (digit < 0) return std::nullopt;
                number = number * 16 + digit;
            }
            value.data.push_back(static_cast<BYTE>(number));
            if (comma == std::string_view::npos) break;
            text.remove_prefix(comma + 1);
        }
        return value;
    }
    // Other forms, such as "hex(2):", end here, and InrReadFile reports their line as skipped.
    return std::nullopt;
}

// The reports of the calling thread's last registry read.
thread_local std::vector<std::u16string> t_reports;

void InrReport(std::u16string line) {
    OutputDebugStringW((line + u"\n").c_str());
    t_reports.push_back(std::move(line));
}

// The offset of the first byte that keeps the text from being UTF-8 text (a NUL, a malformed or
// overlong sequence, a surrogate, a code point past U+10FFFF), or npos.
size_t InrFirstNonTextByte(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) return i;
        size_t more = 0;
        unsigned char low = 0x80;  // the second byte's range
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // These narrower ranges belong to the second byte alone: E0 with less than A0 would be
            // overlong, ED with more than 9F a surrogate. The F0 and F4 limits below likewise shut
            // out overlong forms and code points past the last one.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        // The lead byte and its followers must all fit: with more = 2, at least three bytes have
        // to remain, or the loop below would read past the end.
        if (text.size() - i <= more) return i;
        for (size_t k = 1; k <= more; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return i;
        }
        i += more + 1;
    }
    return std::string_view::npos;
}

// Reads a .reg-style file into keys (later values win). False when the file cannot be read;
// lines that make no sense are reported and skipped, and a file that is not UTF-8 text is
// reported and not read at all.
bool InrReadFile(const std::string& path, RegKeys& keys) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    // text and each line cut from it point into content's buffer, so content has to stay alive and
    // unchanged until the parse ends.
    std::string_view text = content.view();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (const size_t bad = InrFirstNonTextByte(text); bad != std::string_view::npos) {
        // The offset counts from the start of the file: text may have lost a 3-byte mark, so a bad
        // byte at 5 in text is reported at 8.
        InrReport(Platform::Format(u"registry: %s is not UTF-8 text (byte 0x%02x at offset %u), not read",
                                   Platform::Utf8ToUtf16(path),
                                   static_cast<DWORD>(static_cast<unsigned char>(text[bad])),
                                   static_cast<DWORD>(content.view().size() - text.size() + bad)));
        return false;
    }

    // Points into the map, whose elements stay in place when further sections are added.
    RegValues* section = nullptr;
    bool skippedSection = false;  // its values are skipped with it
    unsigned lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = InrTrim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == ';' || line.front() == '#' || line.starts_with("REGEDIT") ||
            line.starts_with("Windows Registry Editor")) {
            continue;
        }
        bool ok = false;
        if (line.front() == '[') {
            if (line.back() == ']') {
                // Keys are the current user's: as exported they carry its root, else they are
                // written below it. Other roots and deletions are not kept here.
                const std::u16string key = InrKeyPath(Platform::Utf8ToUtf16(line.substr(1, line.size() - 2)));
                // Lower case, since InrKeyPath has already folded the key it is compared with.
                const std::u16string_view user = u"hkey_current_user";
                section = nullptr;
                if (key == user) {
                    // Indexing creates the key even if no value follows, so a section without
                    // values can still be opened. A section that appears twice gathers its values
                    // in one key.
                    section = &keys[u""];
                } else if (key.starts_with(user) && key[user.size()] == u'\\') {
                    section = &keys[key.substr(user.size() + 1)];
                } else if (!key.starts_with(u"hkey_") && !key.starts_with(u"-")) {
                    section = &keys[key];
                }
                skippedSection = section == nullptr;
                if (skippedSection) {
                    InrReport(Platform::Format(u"registry: skipped section %s at line %u of %s",
                                               Platform::Utf8ToUtf16(line), lineNumber,
                                               Platform::Utf8ToUtf16(path)));
                }
                ok = true;
            }
        } else if (skippedSection) {
            // The report of the section covers its lines, so they are not reported one by one.
            ok = true;
        } else if (section) {
            std::optional<std::string> name;
            if (line.front() == '@') {
                // '@' stands for the key's default value, stored under the empty name, where a
                // query with a null or empty name finds it.
                name.emplace();
                line.remove_prefix(1);
            } else {
                name = InrQuoted(line);
            }
            line = InrTrim(line);
            if (name && !line.empty() && line.front() == '=') {
                if (auto value = InrParseValue(InrTrim(line.substr(1)))) {
                    (*section)[InrFold(Platform::Utf8ToUtf16(*name))] = std::move(*value);
                    ok = true;
                }
            }
        }
        // Reached by a value ahead of the first section, a header without its closing bracket, and
        // a name or value that does not parse.
        if (!ok) {
            InrReport(Platform::Format(u"registry: skipped line %u of %s", lineNumber,
                                       Platform::Utf8ToUtf16(path)));
        }
    }
    return true;
}

std::string InrUserRegistryFile() {
    std::string config;
    // A relative XDG_CONFIG_HOME is ignored; the order is then HOME, then the home folder in the
    // password database.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string fromPasswd;
        if (!home || !*home) {
            passwd entry{};
            passwd* found = nullptr;
            char buffer[4096];
            if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found) {
                // pw_dir points into buffer, which ends with this block, so the text is copied out
                // first.
                fromPasswd = found->pw_dir;
            }
            home = fromPasswd.c_str();
        }
        // With no home folder at all the empty answer makes InrLoadRegistry keep to the defaults.
        if (!*home) return {};
        config = std::string(home) + "/.config";
    }
    return config + "/Vell/Talvonex/registry.reg";
}

// The executable's folder with a trailing '/', or empty.
std::u16string InrModuleFolder() {
    // The last error is put back after the loop, so that looking up the folder does not change
    // what the program sees there.
    const DWORD savedError = GetLastError();
    std::u16string path(512, u'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            path.clear();
            break;
        }
        // A result that fills the buffer counts as cut short, so the size doubles, 512 to 1024 and
        // on, until there is room to spare.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    SetLastError(savedError);
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

RegKeys InrLoadRegistry() {
    // Cleared per load, so the list speaks of this read only. An open refused for its arguments
    // never gets here and leaves the earlier reports in place.
    t_reports.clear();
    RegKeys keys;
    if (const char* only = std::getenv("TALVONEX_REGISTRY"); only && *only) {
        // The result is not needed: if the file cannot be read, the registry is empty and only
        // HKEY_CURRENT_USER itself opens.
        InrReadFile(only, keys);
        return keys;
    }
    RegValues& program = keys[InrKeyPath(u"Software\\Vell\\Talvonex")];
    if (const std::u16string install = InrModuleFolder(); !install.empty()) {
        // Names written straight into the map must be in lower case already, as lookups fold
        // theirs.
        program[u"install"] = InrStringValue(install);
        program[u"data"] = InrStringValue(install + u"data/");
        program[u"voice"] = InrStringValue(install + u"voice/");
    }
    program[u"patch"] = InrDwordValue(0);
    // Read last, so that a value in the file replaces the default of the same name and the other
    // defaults remain.
    if (const std::string file = InrUserRegistryFile(); !file.empty()) InrReadFile(file, keys);
    return keys;
}

// A key exists when it has values of its own or a key below it does.
const RegValues* InrFindKey(const RegKeys& keys, const std::u16string& path, bool* exists) {
    // Static, because the answer points to it after the return. It stands for a key that exists
    // only through the keys below it.
    static const RegValues none;
    *exists = path.empty();
    const auto it = keys.find(path);
    if (it != keys.end()) {
        *exists = true;
        return &it->second;
    }
    const std::u16string prefix = path + u'\\';
    // The map is sorted, so if any key starts with the prefix, the first one not less than it
    // does. "software" is found through "software\vell\talvonex", but not through "software2".
    const auto below = keys.lower_bound(prefix);
    if (below != keys.end() && below->first.starts_with(prefix)) *exists = true;
    return &none;
}

}  // namespace

LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD /*options*/, DWORD /*access*/, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string base;
    if (root != HKEY_CURRENT_USER) {
        const auto parent = Keys().FindAs<CRegKey>(reinterpret_cast<std::uintptr_t>(root));
        if (!parent) return ERROR_INVALID_HANDLE;
        base = parent->Path();
    }
    // A null or empty subKey opens the base again, as InrKeyPath drops the empty component; the
    // same goes for the leading backslash when the base is the root.
    const std::u16string path = InrKeyPath(base + u'\\' + (subKey ? subKey : u""));
    const RegKeys keys = InrLoadRegistry();
    bool exists = false;
    // Points into keys, which ends with this call, or to the shared empty set; the key object
    // therefore takes a copy.
    const RegValues* values = InrFindKey(keys, path, &exists);
    if (!exists) return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(Keys().Add(std::make_shared<CRegKey>(path, *values)));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* size) {
    const auto object = Keys().FindAs<CRegKey>(reinterpret_cast<std::uintptr_t>(key));
    if (!object) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    const auto it = object->Values().find(InrFold(name ? name : u""));
    if (it == object->Values().end()) return ERROR_FILE_NOT_FOUND;
    const SRegValue& value = it->second;
    // Set ahead of the size checks, so a caller told ERROR_MORE_DATA, or asking only for the size,
    // learns the type too.
    if (type) *type = value.type;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    // A buffer of 4 bytes for the 6-byte "ab" gets nothing copied, not a shortened text.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed > 0) std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // The root is a fixed value that was never added to the table, so there is nothing to remove.
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    return Keys().Remove(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace Platform {

std::vector<std::u16string> TakeRegistryReports() {
    return std::exchange(t_reports, {});
}

}  // namespace Platform
