// Eso animation files: one or more named parts, each a timeline of commands that drive the layers
// (objects) of the part. The reader turns a file into a CEsoFileImage; tools/esowrite writes files
// through the same table of body layouts (EsoBodyLayoutOf), so the two can't drift apart.
//
// File: a 33-byte lead, the magic "ESO\0" (version 0, cp932 text) or "ES3\0" (version 1, UTF-16LE
// text), five header words, the part count and the parts. A part is a 100-byte record followed by
// blocks (a u32 length counted from the length field, then commands) until its command count is
// reached. A command is layer, start, id, end and a body whose layout the id selects.
//
// Reading is bounded by the data: a part count or command count is never allocated beyond what the
// bytes left could hold, a part whose data ends early keeps the commands it read (and says so in its
// count), and a layer number that the version-0 renumbering table can't hold fails the read.
#pragma once

#include <vector>

#include "Lib/app/File.h"
#include "Platform/win/WinTypes.h"

constexpr INT ESO_OK = 0;
constexpr INT ESO_ERR_READ = -2;       // read failure, file not opened, zero fourth header word, bad data
constexpr INT ESO_ERR_MAGIC = -3;      // neither "ESO" nor "ES3"
constexpr INT ESO_ERR_MEMORY = -4;     // no memory for the parts or a command array
constexpr INT ESO_ERR_SHORT = -5;      // fewer bytes than asked
constexpr INT ESO_ERR_NO_IMAGE = -8;   // no image given
constexpr INT ESO_ERR_NO_PART = -10;   // no part has the component name

constexpr DWORD ESO_LEAD_BYTES = 33;
constexpr DWORD ESO_PART_RECORD_BYTES = 100;
constexpr DWORD ESO_COMMAND_HEADER_BYTES = 16;
constexpr DWORD ESO_COMMAND_ID_MAX = 62;
constexpr DWORD ESO_BODY_WORDS = 130;
constexpr DWORD ESO_PART_NAME_BYTES = 64;   // in the file; as many UTF-16 units in memory
constexpr DWORD ESO_TEXT_BYTES = 260;
constexpr DWORD ESO_SUBST_UNITS = 261;      // a substitution list and its terminator
constexpr DWORD ESO_SUBST_RESULT_CHARS = 129;
constexpr INT ESO_LAYER_TABLE_SIZE = 8000;  // version-0 layer numbers lie below this

// Option bits of an object-set command that the reader counts.
constexpr DWORD ESO_OPTION_MARKER0 = 1u << 2;
constexpr DWORD ESO_OPTION_GROUP_A = (1u << 2) | (1u << 3);
constexpr DWORD ESO_OPTION_GROUP_B = 1u << 4;
constexpr DWORD ESO_OPTION_11 = 1u << 11;
constexpr DWORD ESO_OPTION_MARKER1 = 1u << 24;
constexpr DWORD ESO_OPTION_MARKER2 = 1u << 25;

// Command ids with a meaning for the reader.
constexpr DWORD ESO_CMD_OBJECT_SET = 1;
constexpr DWORD ESO_CMD_TEXTURE = 2;
constexpr DWORD ESO_CMD_SOUND_LOAD = 25;
constexpr DWORD ESO_CMD_MARKER = 60;

// Body words of the object-set command (id 1).
constexpr DWORD ESO_OBJ_STOP_TIME = 0;
constexpr DWORD ESO_OBJ_COMP_START = 2;
constexpr DWORD ESO_OBJ_COMP_END = 3;
constexpr DWORD ESO_OBJ_WIDTH = 5;
constexpr DWORD ESO_OBJ_HEIGHT = 6;
constexpr DWORD ESO_OBJ_KIND = 7;
constexpr DWORD ESO_OBJ_COMP_PART = 8;
constexpr DWORD ESO_OBJ_PARENT = 9;
constexpr DWORD ESO_OBJ_CAMERA_PRESET = 10;
constexpr DWORD ESO_OBJ_CAMERA_MODE = 11;
constexpr DWORD ESO_OBJ_NAME = 12;  // 64 units, words 12 to 43
constexpr DWORD ESO_OBJ_DRAW_FLAGS = 44;
constexpr DWORD ESO_OBJ_ALPHA = 45;
constexpr DWORD ESO_OBJ_RED = 46;
constexpr DWORD ESO_OBJ_BLUE = 47;
constexpr DWORD ESO_OBJ_GREEN = 48;
constexpr DWORD ESO_OBJ_OPTIONS = 49;
constexpr INT ESO_OBJ_KIND_COMPOSITE = 7;

// One step of a body layout: `count` file words into body words from `word` on (kind WORDS: F floats
// or I integers, as the writer's source gives them), `count` file words dropped (DROP), or a text
// field of `count` bytes into the body from word `word` on (TEXT). A step with v1Only is present in
// version-1 files only.
enum EEsoStepKind : BYTE { ESO_STEP_FLOATS, ESO_STEP_INTS, ESO_STEP_DROP, ESO_STEP_TEXT };

struct SEsoBodyStep {
    EEsoStepKind kind;
    BYTE word;
    WORD count;
    bool v1Only;
};

struct SEsoBodyLayout {
    const char* name;  // for tools and logs
    const SEsoBodyStep* steps;
    DWORD stepCount;
};

// The layout of an id (ids above 62 have the empty layout).
const SEsoBodyLayout& EsoBodyLayoutOf(DWORD id);
// Bytes the body of a layout takes in a file of the version.
DWORD EsoBodyFileBytes(const SEsoBodyLayout& layout, DWORD version);

struct SEsoCommand {
    INT layer;  // -1: no object
    float start;
    DWORD id;
    float end;
    union {
        DWORD w[ESO_BODY_WORDS];
        float f[ESO_BODY_WORDS];
        INT i[ESO_BODY_WORDS];
        WCHAR text[ESO_BODY_WORDS * 2];
    } body;
};
static_assert(sizeof(SEsoCommand) == 536);

struct SEsoPart {
    WCHAR name[ESO_PART_NAME_BYTES];
    DWORD word64;
    // The commands held: the count the file gives, or fewer when its data ended first.
    DWORD commandCount;
    DWORD word72;
    DWORD word76;
    DWORD word80;
    float length;  // seconds
    INT width;     // canvas, pixels
    INT height;
    DWORD word96;
    std::vector<SEsoCommand> commands;
};

class CEsoFileImage {
public:
    CEsoFileImage();
    ~CEsoFileImage() = default;

    // Frees every part and its commands; nothing is selected afterwards.
    void Release();
    // The camera presets of the selected part (Count ESO_CAMERA_PRESET_COUNT at most, built as a
    // player builds them at load); 0 without a selected part.
    INT ReadCameraPresets(class CEsoCamera* presets) const;
    // The substitution lists applied to texture and sound names while reading (null: empty).
    void SetSubstitution(const WCHAR* from, const WCHAR* to);

    SEsoPart* m_pSelected = nullptr;
    std::vector<SEsoPart> m_Parts;
    DWORD m_Header[6] = {};  // magic word, then the five header words in their stored order
    WCHAR m_EntryName[ESO_TEXT_BYTES + 1] = {};
    WCHAR m_From[ESO_SUBST_UNITS] = {};
    WCHAR m_To[ESO_SUBST_UNITS] = {};
    // Of the selected part.
    DWORD m_MarkerCount = 0;
    DWORD m_OptionCountA = 0;
    DWORD m_OptionCountB = 0;
    bool m_Option11 = false;
};

class CEsoFileReader {
public:
    CEsoFileReader() = default;
    ~CEsoFileReader();
    CEsoFileReader(const CEsoFileReader&) = delete;
    CEsoFileReader& operator=(const CEsoFileReader&) = delete;

    // relativePath: a folder of the data folder, '\' and the file name ("ef\flame.eso"). The loose
    // file of the data folder is read when it exists, else the entry of the file's name in the
    // archive. A path that could leave the data folder is refused (-2). The file is closed after.
    INT Open(const WCHAR* relativePath, CEsoFileImage* image, const WCHAR* component, const WCHAR* archiveName);
    // Reads the whole of an open window (from its start) into the image.
    INT ReadFrom(IRFile* file, CEsoFileImage* image, const WCHAR* component);

    DWORD GetVersion() const { return m_Version; }

private:
    INT InrRead(CEsoFileImage* image, const WCHAR* component);
    INT InrReadPart(CEsoFileImage* image, SEsoPart* part);
    INT InrReadCommand(CEsoFileImage* image, SEsoCommand* command);
    INT InrBytes(void* buffer, DWORD count);
    INT InrText(WCHAR* out, DWORD fileBytes);
    ULONGLONG InrLeft() const { return m_Position < m_Size ? m_Size - m_Position : 0; }

    IRFile* m_pFile = nullptr;
    const WCHAR* m_pName = u"";
    ULONGLONG m_Position = 0;
    ULONGLONG m_Size = 0;
    DWORD m_Version = 0;
};

// Name substitution of texture and sound names (ids 2 and 25): spaces removed, then the "from"
// text replaced by the "to" text, or word by word when either list has several words (a different
// number of words leaves the name as it is and logs "error"); cut to 129 characters.
void EsoSubstituteName(WCHAR* name, DWORD capacity, const WCHAR* from, const WCHAR* to);
