/*
 * Turns an animation file, loose or from an archive, into a CEsoFileImage of parts and timeline
 * commands. Open picks the source and hands it to ReadFrom, which sets the file, position and size
 * shared by the private methods; InrRead then drives InrReadPart and InrReadCommand, with InrBytes
 * moving the position. Command bodies are decoded from step tables looked up by id. Once the parts
 * are in, further passes renumber layers, link composite objects to parts and count options of the
 * selected part. Substitution lists have to be set on the image before reading, because names are
 * rewritten as they come in.
 */
#include "Common/eso/EsoFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/StringUtility.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/PathRules.h"

namespace {

// Steps run in file order, while the word field says where the data lands in the body. The text of
// 64 file bytes fills 64 UTF-16 units, so it takes words 12 to 43 and the next step starts at 44.
// A version-0 body is 124 bytes in the file; the last step adds 12 in version 1.
constexpr SEsoBodyStep kObjectSet[] = {
    {ESO_STEP_FLOATS, 0, 4, false},   // stop, unused, composite start, composite end
    {ESO_STEP_INTS, 4, 5, false},     // unused, width, height, kind, composite part
    {ESO_STEP_TEXT, 12, 64, false},   // composite part name
    {ESO_STEP_INTS, 44, 1, false},    // draw flags
    {ESO_STEP_FLOATS, 45, 2, false},  // alpha, red
    {ESO_STEP_FLOATS, 48, 1, false},  // green is stored after blue
    {ESO_STEP_FLOATS, 47, 1, false},  // blue
    {ESO_STEP_INTS, 49, 1, false},    // option bits
    {ESO_STEP_INTS, 9, 3, true},      // parent layer, camera preset, camera mode
};
constexpr SEsoBodyStep kName[] = {{ESO_STEP_TEXT, 0, 260, false}};
constexpr SEsoBodyStep kLinear16[] = {{ESO_STEP_FLOATS, 0, 16, false}, {ESO_STEP_INTS, 16, 2, false}};
// The file puts six more floats before the two integers. They land at words 18 to 23, so that the
// integers stay at words 16 and 17, as in linear 16.
constexpr SEsoBodyStep kCurve16[] = {
    {ESO_STEP_FLOATS, 0, 16, false}, {ESO_STEP_FLOATS, 18, 6, false}, {ESO_STEP_INTS, 16, 2, false}};
// The first of the three file words is read and thrown away. Body word 0 keeps the zero it got
// when the command was created, and the two floats land at words 1 and 2.
constexpr SEsoBodyStep kPair[] = {{ESO_STEP_DROP, 0, 1, false}, {ESO_STEP_FLOATS, 1, 2, false}};
constexpr SEsoBodyStep kLinear14[] = {{ESO_STEP_FLOATS, 0, 14, false}, {ESO_STEP_INTS, 14, 2, false}};
// Two pairs are stored swapped: the file gives word 3 before word 2 and word 12 before word 11.
// The single-word steps put them back in ascending order in memory.
constexpr SEsoBodyStep kLinear18[] = {
    {ESO_STEP_FLOATS, 0, 2, false},  {ESO_STEP_FLOATS, 3, 1, false},  {ESO_STEP_FLOATS, 2, 1, false},
    {ESO_STEP_FLOATS, 4, 7, false},  {ESO_STEP_FLOATS, 12, 1, false}, {ESO_STEP_FLOATS, 11, 1, false},
    {ESO_STEP_FLOATS, 13, 5, false}, {ESO_STEP_INTS, 18, 2, false}};
constexpr SEsoBodyStep kIntegerSets[] = {
    {ESO_STEP_INTS, 0, 1, false}, {ESO_STEP_INTS, 1, 5, false}, {ESO_STEP_INTS, 6, 1, false},
    {ESO_STEP_INTS, 7, 5, false}, {ESO_STEP_INTS, 12, 2, false}};
constexpr SEsoBodyStep kTwoWords[] = {{ESO_STEP_INTS, 0, 2, false}};
constexpr SEsoBodyStep kOneWord[] = {{ESO_STEP_INTS, 0, 1, false}};
constexpr SEsoBodyStep kSixWords[] = {{ESO_STEP_INTS, 0, 6, false}};
constexpr SEsoBodyStep kFiveWords[] = {{ESO_STEP_INTS, 0, 5, false}};
constexpr SEsoBodyStep kLinear12[] = {{ESO_STEP_FLOATS, 0, 12, false}, {ESO_STEP_INTS, 12, 2, false}};

// The step count comes from the array's type, so adding a step to a table can't leave stepCount
// behind.
template <size_t N>
constexpr SEsoBodyLayout Layout(const char* name, const SEsoBodyStep (&steps)[N]) {
    return {name, steps, static_cast<DWORD>(N)};
}

constexpr SEsoBodyLayout kNone{"none", nullptr, 0};
// Indexed by the enum below, so both lists must keep the same order and grow together.
constexpr SEsoBodyLayout kLayouts[] = {
    Layout("object set", kObjectSet), Layout("name", kName),         Layout("linear 16", kLinear16),
    Layout("curve 16", kCurve16),     Layout("pair", kPair),         Layout("linear 14", kLinear14),
    Layout("linear 18", kLinear18),   Layout("integer sets", kIntegerSets), Layout("two words", kTwoWords),
    Layout("one word", kOneWord),     Layout("six words", kSixWords), Layout("five words", kFiveWords),
    Layout("linear 12", kLinear12)};
// NON comes last and equals the number of entries in kLayouts, one past its end. It must be tested
// before indexing, as EsoBodyLayoutOf does.
enum : BYTE { OBJ, NAM, L16, C16, PAI, L14, L18, INS, TWO, ONE, SIX, FIV, L12, NON };

// By id, 0 to 62.
constexpr BYTE kLayoutOfId[ESO_COMMAND_ID_MAX + 1] = {
    NON, OBJ, NAM, L16, C16, L16, L12, L12, L12, L12,  // 0-9
    L16, L16, C16, L16, C16, L12, L12, L12, L16, L12,  // 10-19
    L12, L12, PAI, PAI, L14, NAM, L12, L12, L12, L12,  // 20-29
    L18, L18, L18, L18, L16, C16, L16, C16, L16, C16,  // 30-39
    L16, C16, L16, C16, L12, L12, L12, L16, L12, L12,  // 40-49
    L16, C16, L12, INS, INS, INS, INS, TWO, L16, C16,  // 50-59
    ONE, SIX, FIV};

// The comparison takes in all four bytes, so the closing zero is part of the magic.
constexpr char kMagic0[4] = {'E', 'S', 'O', 0};
constexpr char kMagic1[4] = {'E', 'S', '3', 0};

std::u16string InrRemoveSpaces(std::u16string text) {
    text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
    return text;
}

// Runs of spaces and spaces at either end give no empty words: "a  b " yields "a" and "b". An
// empty list yields no words.
std::vector<std::u16string> InrWords(const std::u16string& list) {
    std::vector<std::u16string> words;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(u' ', start);
        if (end == std::u16string::npos) end = list.size();
        if (end > start) words.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// still ends: "a" to "aa" turns "aba" into "aabaa". An empty search text would match at every
// position without end, hence the early return.
void InrReplaceAll(std::u16string* text, const std::u16string& from, const std::u16string& to) {
    if (from.empty()) return;
    for (size_t at = text->find(from); at != std::u16string::npos; at = text->find(from, at + to.size())) {
        text->replace(at, from.size(), to);
    }
}

}  // namespace

// The range test has to come first, since it guards the table lookup. The reference is to static
// data and stays valid for the whole run.
const SEsoBodyLayout& EsoBodyLayoutOf(DWORD id) {
    if (id > ESO_COMMAND_ID_MAX || kLayoutOfId[id] == NON) return kNone;
    return kLayouts[kLayoutOfId[id]];
}

// Dropped words count too, because they take up room in the file: "pair" gives 4 + 8 = 12 bytes.
// Text counts in bytes, the other kinds in words of four bytes. The command header is not
// included.
DWORD EsoBodyFileBytes(const SEsoBodyLayout& layout, DWORD version) {
    DWORD bytes = 0;
    for (DWORD s = 0; s < layout.stepCount; ++s) {
        const SEsoBodyStep& step = layout.steps[s];
        if (step.v1Only && version == 0) continue;
        bytes += step.kind == ESO_STEP_TEXT ? step.count : step.count * 4u;
    }
    return bytes;
}

// With an empty "from" list the name is left untouched, spaces included. A null or empty "to" with
// a single "from" word deletes that word from the name.
void EsoSubstituteName(WCHAR* name, DWORD capacity, const WCHAR* from, const WCHAR* to) {
    if (!name || capacity == 0 || !from || from[0] == 0) return;
    const std::u16string fromList(from);
    const std::u16string toList(to ? to : u"");
    // The search for the terminator stops at capacity, so a name that fills its whole buffer is
    // not read past its end.
    std::u16string result = InrRemoveSpaces(std::u16string(name, std::find(name, name + capacity, 0)));
    if (fromList.find(u' ') == std::u16string::npos && toList.find(u' ') == std::u16string::npos) {
        InrReplaceAll(&result, fromList, toList);
    } else {
        const std::vector<std::u16string> fromWords = InrWords(fromList);
        const std::vector<std::u16string> toWords = InrWords(toList);
        if (fromWords.size() != toWords.size()) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return;
        }
        // The pairs are applied one after another to the same text, so a later pair sees what an
        // earlier one wrote. With "a b" to "b c", the name "a" becomes "b" and then "c".
        for (size_t i = 0; i < fromWords.size(); ++i) InrReplaceAll(&result, fromWords[i], toWords[i]);
    }
    // Capacity is at least 1 here, so one unit is left for the terminator. Units behind the
    // terminator keep their old content.
    const size_t kept = std::min<size_t>({result.size(), ESO_SUBST_RESULT_CHARS, capacity - 1});
    std::memcpy(name, result.data(), kept * sizeof(WCHAR));
    name[kept] = 0;
}

CEsoFileImage::CEsoFileImage() = default;

// The selection points into m_Parts and has to be cleared along with it. The header, entry name,
// substitution lists and option counts are left as they are, so the lists serve for several reads.
void CEsoFileImage::Release() {
    m_Parts.clear();
    m_Parts.shrink_to_fit();
    m_pSelected = nullptr;
}

// Both lists are copied, so the caller's strings need not outlive the call. At most 260 units are
// taken, and the last unit stays zero as the terminator.
void CEsoFileImage::SetSubstitution(const WCHAR* from, const WCHAR* to) {
    std::memset(m_From, 0, sizeof(m_From));
    std::memset(m_To, 0, sizeof(m_To));
    for (DWORD i = 0; from && from[i] && i < ESO_SUBST_UNITS - 1; ++i) m_From[i] = from[i];
    for (DWORD i = 0; to && to[i] && i < ESO_SUBST_UNITS - 1; ++i) m_To[i] = to[i];
}

CEsoFileReader::~CEsoFileReader() = default;

INT CEsoFileReader::Open(const WCHAR* relativePath, CEsoFileImage* image, const WCHAR* component,
                         const WCHAR* archiveName) {
    if (!image) return ESO_ERR_NO_IMAGE;
    if (!relativePath || !archiveName || !Platform::IsContainedName(relativePath)) {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\" is refused: its name could leave the data folder",
            relativePath ? relativePath : u"(null)");
        return ESO_ERR_READ;
    }
    const WCHAR* entryName = GetFileNamePartConst(relativePath);
    // The buffer is one unit longer than the copy limit, so the cleared last unit ends even a cut
    // name. It is filled before the file is opened because ReadFrom uses it in its log messages.
    std::memset(image->m_EntryName, 0, sizeof(image->m_EntryName));
    for (DWORD i = 0; entryName[i] && i < ESO_TEXT_BYTES; ++i) image->m_EntryName[i] = entryName[i];

    const std::u16string loose = std::u16string(GetDataFolder()) + relativePath;
    CPartialFile window;
    HRESULT hr = FileExists(loose.c_str()) ? OpenLooseFileWindow(loose.c_str(), &window)
                                             : OpenDataEntry(&window, archiveName, entryName);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\" did not open (archive \"%s\"): hr=0x%08x", relativePath,
            archiveName, hr);
        return ESO_ERR_READ;
    }
    const INT result = ReadFrom(&window, image, component);
    window.Close();
    return result;
}

INT CEsoFileReader::ReadFrom(IRFile* file, CEsoFileImage* image, const WCHAR* component) {
    if (!image) return ESO_ERR_NO_IMAGE;
    // Whatever fails, a failed read leaves an empty image.
    image->Release();
    LONGLONG size = 0;
    if (!file || FAILED(file->GetSize(&size)) || FAILED(file->SeekTo(0, FILE_BEGIN))) return ESO_ERR_READ;
    m_pFile = file;
    // A pointer into the image, not a copy. A caller that goes straight to ReadFrom gets whatever
    // entry name the image already holds in the messages.
    m_pName = image->m_EntryName;
    m_Position = 0;
    m_Size = static_cast<ULONGLONG>(size);
    // A null component is read as the empty name, which then selects a part whose name is empty.
    const INT result = InrRead(image, component ? component : u"");
    m_pFile = nullptr;
    return result;
}

// The size test comes before the read, so a request that runs past the end reads nothing and
// leaves the position where it was. The position moves on only after a successful read, which
// keeps InrLeft and the block limits in InrReadPart right.
INT CEsoFileReader::InrBytes(void* buffer, DWORD count) {
    if (count > InrLeft()) {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\" ends at byte %u: %u bytes asked at byte %u", m_pName,
            static_cast<DWORD>(m_Size), count, static_cast<DWORD>(m_Position));
        return ESO_ERR_SHORT;
    }
    const HRESULT hr = m_pFile->Read(buffer, count);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\": reading %u bytes at byte %u failed: hr=0x%08x", m_pName,
            count, static_cast<DWORD>(m_Position), hr);
        return ESO_ERR_READ;
    }
    m_Position += count;
    return ESO_OK;
}

// The caller's buffer must hold fileBytes units, which is twice as many bytes as the field has in
// the file. It is cleared even when the read fails.
INT CEsoFileReader::InrText(WCHAR* out, DWORD fileBytes) {
    // Both versions give a field of fileBytes units in memory: version 1 copies the bytes (half as
    // many units, the rest stays zero), version 0 converts the cp932 text before its terminator.
    std::vector<char> bytes(fileBytes);
    const INT r = InrBytes(bytes.data(), fileBytes);
    std::memset(out, 0, fileBytes * sizeof(WCHAR));
    if (r != ESO_OK) return r;
    if (m_Version == 1) {
        // A 64-byte field fills units 0 to 31, and unit 32 is the terminator.
        std::memcpy(out, bytes.data(), fileBytes);
        out[fileBytes / 2] = 0;
        return ESO_OK;
    }
    // A field without a terminator is converted as a whole. The copy then stops at fileBytes - 1
    // units, so the last unit stays zero.
    const size_t length = std::find(bytes.begin(), bytes.end(), 0) - bytes.begin();
    const std::u16string text = Platform::Cp932ToUtf16(std::string_view(bytes.data(), length));
    std::memcpy(out, text.data(), std::min<size_t>(text.size(), fileBytes - 1) * sizeof(WCHAR));
    return ESO_OK;
}

// The order of the stages matters: all parts must be read before layers are renumbered or
// composite names looked up, and the selected part must be known before its options are counted.
INT CEsoFileReader::InrRead(CEsoFileImage* image, const WCHAR* component) {
    BYTE lead[ESO_LEAD_BYTES];
    char magic[4];
    DWORD words[5];
    INT r = InrBytes(lead, sizeof(lead));
    if (r == ESO_OK) r = InrBytes(magic, sizeof(magic));
    if (r != ESO_OK) return r;
    if (std::memcmp(magic, kMagic0, 4) == 0) {
        m_Version = 0;
    } else if (std::memcmp(magic, kMagic1, 4) == 0) {
        m_Version = 1;
    } else {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\": the magic is neither ESO nor ES3", image->m_EntryName);
        return ESO_ERR_MAGIC;
    }
    if ((r = InrBytes(words, sizeof(words))) != ESO_OK) return r;
    std::memcpy(&image->m_Header[0], magic, 4);
    // The first two file words change places in the image; the other three keep their order. The
    // last one is the number of parts.
    image->m_Header[1] = words[1];
    image->m_Header[2] = words[0];
    image->m_Header[3] = words[2];
    image->m_Header[4] = words[3];
    image->m_Header[5] = words[4];
    if (image->m_Header[3] == 0) {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\": the fourth header word is 0", image->m_EntryName);
        return ESO_ERR_READ;
    }

    // A part takes at least its record: a count beyond what the data could hold is cut to it.
    const ULONGLONG fit = InrLeft() / ESO_PART_RECORD_BYTES;
    const DWORD count = static_cast<DWORD>(std::min<ULONGLONG>(image->m_Header[5], fit));
    if (count < image->m_Header[5]) {
        Log(SRC_LOC, LOG_WARNING, u"animation file \"%s\": %u parts declared, the data holds at most %u",
            m_pName, image->m_Header[5], count);
    }
    image->Release();
    try {
        // The array gets its final size here and must not be resized later, because m_pSelected
        // points at one of its elements.
        image->m_Parts.resize(count);
    } catch (const std::bad_alloc&) {
        image->Release();
        return ESO_ERR_MEMORY;
    }
    for (SEsoPart& part : image->m_Parts) {
        // When the data ends exactly between two parts, the remaining ones stay as resize made
        // them, with an empty name and no commands, and the read goes on without an error.
        if (InrLeft() == 0) break;
        r = InrReadPart(image, &part);
        if (r != ESO_OK) {
            image->Release();
            return r;
        }
        // The loop doesn't stop at a match, so of several parts with the same name the last one
        // read is selected. The comparison is exact, including case.
        if (std::u16string_view(part.name) == std::u16string_view(component)) image->m_pSelected = &part;
    }
    // The parts the cap left out could not hold a record in what is left: bytes there are a cut one.
    if (count < image->m_Header[5] && InrLeft() > 0) {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\" ends at byte %u inside the record of part %u", m_pName,
            static_cast<DWORD>(m_Size), count);
        image->Release();
        return ESO_ERR_SHORT;
    }

    // A file with a single part keeps its layer numbers as stored, and so does a version-1 file.
    if (image->m_Parts.size() > 1 && m_Version == 0) {
        // Dense layer numbers in order of first appearance; a number met in an earlier part keeps
        // the value given there.
        std::vector<INT> table(ESO_LAYER_TABLE_SIZE, -1);
        for (SEsoPart& part : image->m_Parts) {
            INT next = 0;
            // Negative numbers are no layer and stay as they are.
            auto renumber = [&](INT* layer) {
                if (*layer < 0) return true;
                if (*layer >= ESO_LAYER_TABLE_SIZE) return false;
                if (table[*layer] < 0) table[*layer] = next++;
                *layer = table[*layer];
                return true;
            };
            for (DWORD c = 0; c < part.commandCount; ++c) {
                SEsoCommand& command = part.commands[c];
                // Taken before renumbering, which overwrites both fields, so that the message can
                // show the numbers from the file.
                const INT layer = command.layer;
                const INT parent = command.body.i[ESO_OBJ_PARENT];
                // The command's own layer goes first, which settles the order in which numbers are
                // handed out. The id is tested because body word 9 is a parent only in object
                // sets; in other layouts it holds other data. A parent of -1 passes unchanged.
                if (!renumber(&command.layer) ||
                    (command.id == ESO_CMD_OBJECT_SET && !renumber(&command.body.i[ESO_OBJ_PARENT]))) {
                    Log(SRC_LOC, LOG_ERROR,
                        u"animation file \"%s\", part \"%s\", command %u: layer %d (parent %d) is outside the "
                        u"renumbering table of %d layers",
                        m_pName, part.name, c, layer, parent, ESO_LAYER_TABLE_SIZE);
                    image->Release();
                    return ESO_ERR_READ;
                }
            }
        }
    }
    // Composite objects name their part; an index the data gives is never trusted.
    for (SEsoPart& part : image->m_Parts) {
        for (DWORD c = 0; c < part.commandCount; ++c) {
            SEsoCommand& command = part.commands[c];
            if (command.id != ESO_CMD_OBJECT_SET || command.body.i[ESO_OBJ_KIND] != ESO_OBJ_KIND_COMPOSITE) continue;
            // The body holds two UTF-16 units per word, so word 12 starts at unit 24.
            const WCHAR* name = &command.body.text[ESO_OBJ_NAME * 2];
            // A name that matches no part leaves -1 here. Among parts with the same name the first
            // one wins, unlike the choice of the selected part.
            command.body.i[ESO_OBJ_COMP_PART] = -1;
            for (size_t p = 0; p < image->m_Parts.size(); ++p) {
                if (std::u16string_view(image->m_Parts[p].name) == std::u16string_view(name)) {
                    command.body.i[ESO_OBJ_COMP_PART] = static_cast<INT>(p);
                    break;
                }
            }
        }
    }

    if (!image->m_pSelected) {
        Log(SRC_LOC, LOG_ERROR, u"animation file \"%s\" has no part named \"%s\"", image->m_EntryName, component);
        image->Release();
        return ESO_ERR_NO_PART;
    }
    // Release doesn't reset these, so an image used again would otherwise add to the counts of the
    // previous file.
    image->m_MarkerCount = image->m_OptionCountA = image->m_OptionCountB = 0;
    image->m_Option11 = false;
    const SEsoCommand* groupA = nullptr;
    const SEsoCommand* groupB = nullptr;
    const SEsoCommand* lastObject = nullptr;
    for (DWORD c = 0; c < image->m_pSelected->commandCount; ++c) {
        const SEsoCommand& command = image->m_pSelected->commands[c];
        if (command.id == ESO_CMD_OBJECT_SET) {
            const DWORD options = command.body.w[ESO_OBJ_OPTIONS];
            // Each bit counts by itself, so an object with two of them set adds 2.
            for (DWORD bit : {ESO_OPTION_MARKER0, ESO_OPTION_MARKER1, ESO_OPTION_MARKER2}) {
                if (options & bit) ++image->m_MarkerCount;
            }
            if (options & ESO_OPTION_11) image->m_Option11 = true;
            // Group A is two bits, and either one is enough. Only the first object set of each
            // group is remembered, and the same object can stand for both.
            if (!groupA && (options & ESO_OPTION_GROUP_A)) groupA = &command;
            if (!groupB && (options & ESO_OPTION_GROUP_B)) groupB = &command;
            lastObject = &command;
        } else if (command.id == ESO_CMD_MARKER && lastObject) {
            if (lastObject == groupA) ++image->m_OptionCountA;
            if (lastObject == groupB) ++image->m_OptionCountB;
        }
    }
    return ESO_OK;
}

// Reads the 100-byte record, 64 bytes of name and nine words, then the blocks of commands. Errors
// go back to InrRead, which empties the image, so a half-filled part is never kept.
INT CEsoFileReader::InrReadPart(CEsoFileImage* image, SEsoPart* part) {
    INT r = InrText(part->name, ESO_PART_NAME_BYTES);
    DWORD words[9];
    if (r == ESO_OK) r = InrBytes(words, sizeof(words));
    if (r != ESO_OK) return r;
    part->word64 = words[0];
    const DWORD declared = words[1];
    part->word72 = words[2];
    part->word76 = words[3];
    part->word80 = words[4];
    std::memcpy(&part->length, &words[5], 4);
    part->width = static_cast<INT>(words[6]);
    part->height = static_cast<INT>(words[7]);
    part->word96 = words[8];
    part->commandCount = 0;
    // Without commands no block length follows, and the next part begins right after this record.
    if (declared == 0) return ESO_OK;

    // Every command takes at least its header, so no more than that many can be in the data. The
    // reading is not bounded by it: the data's end bounds it, and a cut command is a short read.
    const DWORD room = static_cast<DWORD>(std::min<ULONGLONG>(declared, InrLeft() / ESO_COMMAND_HEADER_BYTES));
    try {
        part->commands.reserve(room);
    } catch (const std::bad_alloc&) {
        return ESO_ERR_MEMORY;
    }
    DWORD read = 0;
    while (read < declared && InrLeft() > 0) {
        const ULONGLONG blockStart = m_Position;
        DWORD blockLength = 0;
        if ((r = InrBytes(&blockLength, 4)) != ESO_OK) return r;
        // The length includes its own four bytes: a block at byte 200 with length 44 ends at byte
        // 244 and holds 40 bytes of commands. The sum is made in 64 bits, so a huge length can't
        // wrap round.
        const ULONGLONG blockEnd = blockStart + blockLength;
        // The end of the block is tested between commands, so one that starts before it is read
        // whole even if it runs past. The next length is then read from where that command ended.
        // A length of 4 or less gives an empty block, and the outer loop still moves on by four
        // bytes.
        while (m_Position < blockEnd && read < declared && InrLeft() > 0) {
            // Starts with a zeroed body, so words that the layout doesn't fill are 0.
            SEsoCommand command{};
            if ((r = InrReadCommand(image, &command)) != ESO_OK) return r;
            part->commands.push_back(command);
            ++read;
        }
    }
    // Data that ends between two commands is accepted with a warning, and commandCount tells how
    // many there are. Data that ends inside a command has already returned an error above.
    if (read < declared) {
        Log(SRC_LOC, LOG_WARNING, u"animation file \"%s\", part \"%s\": data ends after %u of %u commands",
            image->m_EntryName, part->name, read, declared);
    }
    part->commandCount = read;
    return ESO_OK;
}

INT CEsoFileReader::InrReadCommand(CEsoFileImage* image, SEsoCommand* command) {
    DWORD header[4];
    if (const INT r = InrBytes(header, sizeof(header)); r != ESO_OK) {
        Log(SRC_LOC, LOG_ERROR, u"コマンドヘッダーの読み込みに失敗しました");
        return r;
    }
    command->layer = static_cast<INT>(header[0]);
    std::memcpy(&command->start, &header[1], 4);
    command->id = header[2];
    std::memcpy(&command->end, &header[3], 4);
    // The command is kept with a zero body and counts towards the declared number. No body bytes
    // are skipped, so reading goes on right behind its header.
    if (command->id == 0 || command->id > ESO_COMMAND_ID_MAX) {
        Log(SRC_LOC, LOG_ERROR, u"Layer Index = %d command = %d", command->layer, command->id);
        return ESO_OK;
    }
    if (command->id == ESO_CMD_OBJECT_SET) {
        // Version-0 object sets carry no parent or camera words: no parent, camera preset 0.
        command->body.i[ESO_OBJ_PARENT] = -1;
        command->body.i[ESO_OBJ_CAMERA_PRESET] = -1;
        command->body.i[ESO_OBJ_CAMERA_MODE] = 0;
    }
    // The defaults above must be set before the steps run: in version 1 the last step writes words
    // 9 to 11 over them, in version 0 it is left out.
    const SEsoBodyLayout& layout = EsoBodyLayoutOf(command->id);
    for (DWORD s = 0; s < layout.stepCount; ++s) {
        const SEsoBodyStep& step = layout.steps[s];
        if (step.v1Only && m_Version == 0) continue;
        INT r = ESO_OK;
        if (step.kind == ESO_STEP_TEXT) {
            r = InrText(&command->body.text[step.word * 2], step.count);
        } else if (step.kind == ESO_STEP_DROP) {
            DWORD dropped[4];
            for (DWORD k = 0; k < step.count && r == ESO_OK; ++k) r = InrBytes(dropped, 4);
        } else {
            // Floats and integers are copied alike as raw four-byte words; the union gives the
            // view.
            r = InrBytes(&command->body.w[step.word], step.count * 4u);
        }
        if (r != ESO_OK) return r;
    }
    // Both ids use the "name" layout, whose text fills the whole body of 260 units, hence the
    // capacity passed here.
    if (command->id == ESO_CMD_TEXTURE || command->id == ESO_CMD_SOUND_LOAD) {
        EsoSubstituteName(command->body.text, ESO_TEXT_BYTES, image->m_From, image->m_To);
    }
    return ESO_OK;
}
