/*
 * Finds the documents folder from the environment or the home folder, and writes it as UTF-16 into
 * the caller's buffer. The buffer is written only after every check has passed, so a failed call
 * leaves it as it was.
 */
#include "Platform/win/ShellFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Platform/win/CodePage.h"

namespace {

std::string InrHomeFolder() {
    // A relative or empty HOME is passed over for the user database.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir) {
        // The entry's text lies in the local buffer, so it is copied into the returned string.
        return found->pw_dir;
    }
    return {};
}

}  // namespace

BOOL SHGetSpecialFolderPathW(HWND /*owner*/, LPWSTR path, int csidl, BOOL create) {
    if (!path || csidl != CSIDL_PERSONAL) return FALSE;
    std::string folder;
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && documents[0] == '/') {
        folder = documents;
    } else {
        const std::string home = InrHomeFolder();
        if (home.empty()) return FALSE;
        folder = home + "/Documents";
    }
    // Stops at one character, so that "/" stays the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::u16string text = Platform::Utf8ToUtf16(folder);
    // Counts UTF-16 units and leaves room for the final zero. Coming before the creation, it keeps
    // a path that is too long from being made on disk.
    if (text.size() >= MAX_PATH) return FALSE;
    if (create) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // A folder that exists already is no error.
        if (error) return FALSE;
    }
    text.copy(path, text.size());
    path[text.size()] = u'\0';
    return TRUE;
}
