/*
 * Turns variable entries into the bytes of a definitions file. ParseVarList reads entries from
 * text, BuildVarFile checks them and lays out header, scrambled entries and CRC in memory, and
 * WriteVarFile stores that result on disk. The helpers report failure by filling the optional
 * error and returning false, and the outputs are assigned only once everything has succeeded, so a
 * failed call leaves them as they were.
 */
#include "tools/lib/VarWriter.h"

#include <fstream>
#include <set>
#include <sstream>

#include "Common/ScenarioControl/QavVariableDataBase.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Lib/app/CRC.h"
#include "Platform/win/CodePage.h"

namespace Tools {
namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

void PutU32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// What LoadScenarioVariableDefs would refuse.
bool Check(const std::vector<SVarInput>& entries, std::string* error) {
    if (entries.size() > VAR_FILE_MAX_ENTRIES) return Fail(error, "more than 550 entries");
    std::set<std::u16string> names;
    DWORD globals = 0, locals = 0;
    for (const SVarInput& e : entries) {
        const std::string what = "variable \"" + Platform::Utf16ToUtf8(e.name) + "\"";
        if (e.id > VAR_FILE_MAX_ID) return Fail(error, what + ": id above 0xFFFF");
        const bool local = (e.id & VAR_ID_LOCAL) != 0;
        // The index is judged against the set its id selects: 0x81F4 is local index 500 and is
        // refused, while 0x81F3 is the last local accepted.
        if ((e.id & VAR_ID_INDEX_MASK) >= (local ? VAR_MAX_LOCALS : VAR_MAX_GLOBALS))
            return Fail(error, what + ": index outside its set");
        ++(local ? locals : globals);
        const std::string bytes = Platform::Utf16ToCp932(e.name);
        // A character that cp932 cannot hold does not survive the trip there and back, so
        // comparing the result with the original finds it.
        if (e.name.empty() || Platform::Cp932ToUtf16(bytes) != e.name)
            return Fail(error, what + ": empty or not cp932");
        if (e.name.find(u'\0') != std::u16string::npos) return Fail(error, what + ": holds a NUL");
        if (bytes.size() > VAR_MAX_NAME_BYTES) return Fail(error, what + ": name above 64 bytes");
        if (!names.insert(e.name).second) return Fail(error, what + ": defined twice");
    }
    // Ids are not compared with each other, so the index test above does not bound how many
    // entries a set has; the totals are tested separately.
    if (globals > VAR_MAX_GLOBALS) return Fail(error, "more than 50 globals");
    if (locals > VAR_MAX_LOCALS) return Fail(error, "more than 500 locals");
    return true;
}

}  // namespace

bool BuildVarFile(const std::vector<SVarInput>& entries, const SVarFaults& faults, std::vector<BYTE>* out,
                  std::string* error) {
    if (!faults.unchecked && !Check(entries, error)) return false;
    std::vector<BYTE> file;
    const std::string magic =
        faults.magic.value_or(std::string(reinterpret_cast<const char*>(VAR_FILE_MAGIC), 4));
    // Checked even with unchecked set, because the fields that follow rely on the version starting
    // at offset 4.
    if (magic.size() != 4) return Fail(error, "magic must be 4 bytes");
    file.insert(file.end(), magic.begin(), magic.end());
    PutU32(file, faults.version.value_or(VAR_FILE_VERSION));
    // Magic and version fill bytes 0 to 7; zeros up to 16 put the entry count at offset 16.
    file.resize(16, 0);
    PutU32(file, faults.entryCount.value_or(static_cast<DWORD>(entries.size())));
    file.resize(VAR_FILE_HEADER_SIZE, 0);

    // The CRC covers the finished header and then the entries before scrambling. Faults put in the
    // header are therefore included in it, and a reader meets them with a matching CRC.
    WORD crc = Crc16Init();
    Crc16Update(file.data(), VAR_FILE_HEADER_SIZE, &crc);
    for (const SVarInput& e : entries) {
        const std::string name = Platform::Utf16ToCp932(e.name);
        std::vector<BYTE> plain;
        PutU32(plain, e.id);
        PutU32(plain, static_cast<DWORD>(name.size()));
        plain.insert(plain.end(), name.begin(), name.end());
        Crc16Update(plain.data(), static_cast<DWORD>(plain.size()), &crc);
        for (BYTE b : plain)
            file.push_back(ScrambleVarByte(b));
    }
    if (faults.badCrc) crc ^= 1;
    // High byte first, unlike the little-endian fields written by PutU32.
    file.push_back(static_cast<BYTE>(crc >> 8));
    file.push_back(static_cast<BYTE>(crc));
    *out = std::move(file);
    return true;
}

bool WriteVarFile(const std::string& path, const std::vector<SVarInput>& entries, const SVarFaults& faults,
                  std::string* error) {
    std::vector<BYTE> bytes;
    if (!BuildVarFile(entries, faults, &bytes, error)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // reports both.
    if (!out.flush()) return Fail(error, "cannot write " + path);
    return true;
}

bool ParseVarList(const std::string& text, std::vector<SVarInput>* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    std::vector<SVarInput> entries;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto end = line.find_last_not_of(" \t\r");
        line.erase(end == std::string::npos ? 0 : end + 1);
        const auto begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos || line[begin] == '#') continue;
        const auto idEnd = line.find_first_of(" \t", begin);
        // A missing separator is passed on as npos, so a lone id and an id without a name fail in
        // the same test.
        const auto nameBegin = idEnd == std::string::npos ? idEnd : line.find_first_not_of(" \t", idEnd);
        const std::string where = "line " + std::to_string(number);
        if (nameBegin == std::string::npos) return Fail(error, where + ": \"id name\" expected");
        const std::string id = line.substr(begin, idEnd - begin);
        // A bare "0x" is too short to count as hex and is then refused as decimal because of its
        // x. A leading zero does not mean octal: "010" is 10.
        const bool hex = id.size() > 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X');
        const std::string digits = hex ? id.substr(2) : id;
        // At most eight digits of the right base reach stoull, so it cannot throw.
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
            return Fail(error, where + ": bad id \"" + id + "\"");
        const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
        if (value > 0xFFFFFFFFull) return Fail(error, where + ": bad id \"" + id + "\"");
        const std::string name = line.substr(nameBegin);
        for (const char c : name) {
            // The cast keeps UTF-8 bytes from 0x80 up from looking negative and being refused as
            // control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return Fail(error, where + ": control character in the name");
        }
        entries.push_back({static_cast<DWORD>(value), Platform::Utf8ToUtf16(name)});
    }
    *out = std::move(entries);
    return true;
}

}  // namespace Tools
