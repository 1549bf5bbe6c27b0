/*
 * Turns a Win32 error code into English text by searching a fixed table, and falls back to a text
 * with the bare number for a code that is not in it.
 */
#include "Platform/win/SystemMessage.h"

#include "Platform/win/Format.h"

namespace Platform {

std::u16string SystemErrorText(DWORD code) {
    struct SText {
        DWORD code;
        const WCHAR* text;
    };
    static constexpr SText kTexts[] = {
        {0, u"The operation completed successfully."},
        {1, u"Incorrect function."},
        {2, u"The system cannot find the file specified."},
        {3, u"The system cannot find the path specified."},
        {4, u"The system cannot open the file."},
        {5, u"Access is denied."},
        {6, u"The handle is invalid."},
        {8, u"Not enough memory resources are available to process this command."},
        {13, u"The data is invalid."},
        {14, u"Not enough memory resources are available to complete this operation."},
        {29, u"The system cannot write to the specified device."},
        {30, u"The system cannot read from the specified device."},
        {32, u"The process cannot access the file because it is being used by another process."},
        {38, u"Reached the end of the file."},
        {80, u"The file exists."},
        {87, u"The parameter is incorrect."},
        {112, u"There is not enough space on the disk."},
        {122, u"The data area passed to a system call is too small."},
        {123, u"The filename, directory name, or volume label syntax is incorrect."},
        {183, u"Cannot create a file when that file already exists."},
        {206, u"The filename or extension is too long."},
        {1168, u"Element not found."},
        {1223, u"The operation was canceled by the user."},
    };
    // Plain search from the top, so the rows need no order; if a code stood in two rows, the upper
    // one would win.
    for (const auto& t : kTexts) {
        if (t.code == code) return t.text;
    }
    // The table has gaps: code 7 has no row and comes out as "Error 7.", so a caller gets a
    // readable text for an unlisted code too.
    return Format(u"Error %u.", code);
}

}  // namespace Platform
