/*
 * Hands out the comma-separated entries of an environment variable, one per call. For each
 * variable name it remembers the value last seen and the number of entries taken, all under one
 * mutex. The variable is read again on each call, and a changed value resets the count.
 */
#include "Platform/win/ScriptedSteps.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

namespace Platform {

namespace {

struct SStepList {
    std::string value;  // the list last seen, and how far it has been taken
    size_t next = 0;
};

struct SStepState {
    std::mutex mutex;
    std::map<std::string, SStepList> lists;
};

SStepState& State() {
    static auto* state = new SStepState;  // steps may be asked for from threads during exit
    return *state;
}

std::string_view InrTrim(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> NextScriptedStep(const char* variable) {
    if (!variable) return std::nullopt;
    SStepState& state = State();
    std::lock_guard lock(state.mutex);
    const char* env = std::getenv(variable);
    // Unset is stored as an empty value, which is how the same list starts over when it is set
    // again after a call saw it missing.
    const std::string value = env ? env : "";
    SStepList& list = state.lists[variable];
    if (value != list.value) {
        list.value = value;
        list.next = 0;
    }
    if (list.value.empty()) return std::nullopt;
    std::string_view rest = list.value;
    // With "ok,no" and one step taken, "ok," is cut off and "no" is left. After two steps no comma
    // remains, and the count stays at 2.
    for (size_t i = 0; i < list.next; ++i) {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return std::nullopt;  // all taken
        rest.remove_prefix(comma + 1);
    }
    ++list.next;
    return std::string(InrTrim(rest.substr(0, rest.find(','))));
}

}  // namespace Platform
