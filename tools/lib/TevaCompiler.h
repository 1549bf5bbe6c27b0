// The script compiler: turns the text form of a scenario script (UTF-8, or cp932) into compiled
// command data. One statement a line; "//" starts a comment outside strings.
//
//   *name                      a label: the next command's place, for Goto, Call and the jumps
//   function Name(a, b)        a function: the next command's place for CallFunction; a and b
//   ...                        name its arguments inside, up to
//   endfunction
//   Name p, p, ...             a command of the shared command table (ScriptCommandTable.h);
//                              a command of entries (Bustup) gets their count in its command word
//   #12 p, p, ...              a command by its number
//   Voice 100007               the voice id, an integer, is the command's own word (no parameter)
//   call Name(p, ...) [from "file"] [^ret]
//                              CallFunction "Name", file or -, the arguments, a return point
//   Text N, VOICE [, name("NAME")] [, "LINE"]... [, ruby(LINE, COLUMN, BASE, TYPE, "RUBY")]...
//                              a text: its number among the file's read flags, its voice id (0
//                              none), the speaker's name line, the lines, and ruby over BASE
//                              characters from LINE and COLUMN (1-based, of the lines without the
//                              name); the record's word holds the line and ruby counts (Text60 alike)
//   MultiSpeak VOICE           a voice for the next text, held in the record's word
//   Choice "A", "B"            the answers; ChoiceEx "A", 0, "B", 2 with their conditions; the
//                              record's word holds the answer count
//
// Parameters:
//   12  -7  0x1F               an integer
//   "text"                     a string (\" \\ \n \t escapes), stored as cp932, at most 1024 bytes
//   nChapter                   a scenario variable by its name in the variable list
//   $a  $2                     an argument of the enclosing function, by name or by index (the
//                              first argument is index 2: CallFunction's level holds the
//                              function's name and file before them)
//   copy($a)                   that argument's value, copied
//   ref(5)                     an integer that can be written to
//   *name                      the name of a label or function of this file, as a string; a
//                              label of another file is written as a string: "name", "file"
//   ^name  ^                   a return point at this command (named, or numbered "@1", "@2", ...
//                              in the file), given as its name; at most 64 characters
//   -                          an omitted parameter (the integer 0)
//   data(1, 2, "bytes")        a place in the data block holding these u32 values and bytes
//   raw(1, 2)                  a record holding the two numbers as its operands
//
// A call's integer arguments are stored as integers that can be written to, so that the
// function can read and write them through its argument references.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/TevaWriter.h"
#include "tools/lib/VarWriter.h"

namespace Tools {

// The longest script name (file name without extension): a save keeps 64 characters.
constexpr size_t TEVA_MAX_SCRIPT_NAME_CHARS = 64;

// Where a command record lies in the stream, and the source line it came from.
struct STevaLine {
    DWORD offset;
    size_t line;
};

// A message of the script: the text (cp932) of a Note, the line the message window shows, and
// the place of that text in the source.
struct STevaMessage {
    size_t line;
    size_t column;
    std::string text;
};

// What every message must fit: the message window's lines, and its text area's width in columns,
// a full-width character taking two and a half-width one one. Zero lines: no check.
struct STevaFit {
    size_t lines = 0;
    size_t columns = 0;
};

// Compiles the text: UTF-8 when it is valid (with or without a BOM), else cp932. False with
// "file:line:column: message (read as ...)" in the error, naming the encoding taken. A source
// without commands is an error. `lines` gets each command's line, `messages` the Notes' texts.
// Which command table a source is written against: the scenario's, the theater's own
// (TheaterCommandTable.h: its commands and "#N" only, no functions or texts) or the battle's
// (BattleCommandTable.h: its commands, "#N" and texts, no functions; a jump that leaves out its
// file stays in this file, and Balloon takes its voice number first, as Voice does).
enum class ETevaCommands { Scenario, Theater, Battle };

bool CompileTeva(const std::string& fileName, const std::string& text,
                 const std::vector<SVarInput>& variables, STevaImage* out, std::string* error = nullptr,
                 std::vector<STevaLine>* lines = nullptr, std::vector<STevaMessage>* messages = nullptr,
                 ETevaCommands commands = ETevaCommands::Scenario);

// The lines a message (cp932) takes in that many columns, as the message window lays it out:
// wrapped on the width by the line-start and line-end rules, and broken at each newline.
size_t CountMessageLines(const std::string& text, size_t columns);
// "file:line:column: warning: ..." for each message that takes more lines than the fit has.
std::vector<std::string> CheckMessageFit(const std::string& fileName, const std::vector<STevaMessage>& messages,
                                         const STevaFit& fit);

// Reads the source and the variable list (VarWriter's text form; none when empty), compiles
// and writes the output, and beside it the line map (OUT with the extension ".map"). The
// output's file name without extension is the script's name. With a fit, `warnings` gets the
// messages that do not fit it.
bool CompileTevaFile(const std::string& sourcePath, const std::string& varListPath,
                     const std::string& outPath, std::string* error = nullptr, const STevaFit& fit = {},
                     std::vector<std::string>* warnings = nullptr,
                     ETevaCommands commands = ETevaCommands::Scenario);

// The line map's text: "teva-map SOURCE", "size N" (the stream's bytes), then "OFFSET LINE" for
// each command in stream order.
std::string TevaLineMap(const std::string& sourcePath, const STevaImage& image,
                        const std::vector<STevaLine>& lines);
// "SOURCE:LINE" of the command holding a stream offset (a command's record or its parameters),
// as the runtime's errors log it; false for an offset outside the stream or a text not a map.
bool LocateTevaOffset(const std::string& map, DWORD offset, std::string* where, std::string* error = nullptr);

}  // namespace Tools
