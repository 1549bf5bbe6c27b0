/*
 * Lists the process's threads from /proc/self/task and renames new ones through their comm files;
 * the caller takes the list before a library starts its threads and passes it in afterwards.
 */
#include "Platform/win/ThreadNames.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace Platform {

namespace {

std::string ThreadComm(const std::string& path) {
    std::string name;
    std::getline(std::ifstream(path), name);
    return name;
}

}  // namespace

std::set<pid_t> ProcessThreads() {
    std::set<pid_t> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            // The entries "." and ".." parse as 0 and drop out here.
            if (const long id = std::strtol(entry->d_name, nullptr, 10); id > 0)
                ids.insert(static_cast<pid_t>(id));
        }
        closedir(dir);
    }
    return ids;
}

void NameNewThreads(const std::set<pid_t>& before, const char* first, const char* rest) {
    const std::string program = ThreadComm("/proc/self/comm");
    const char* name = first;
    for (const pid_t id : ProcessThreads()) {
        if (before.count(id)) continue;
        const std::string comm = "/proc/self/task/" + std::to_string(id) + "/comm";
        if (ThreadComm(comm) != program) continue;
        std::ofstream(comm) << name;
        // Ids come in ascending order: of new threads 120 and 121, 120 gets first and 121 gets
        // rest.
        name = rest;
    }
}

}  // namespace Platform
