/*
 * Puts requests into a list and, when they succeed, keeps a set of playing sounds up to date.
 * State answers from that set alone. The constructor installs the object as the sink and the
 * destructor clears it to null, so two must not overlap.
 */
#include "tests/support/RecordingSoundKit.h"

namespace TestSupport {

CRecordingSoundManager::CRecordingSoundManager() {
    SetSoundRequestSink(this);
}

CRecordingSoundManager::~CRecordingSoundManager() {
    SetSoundRequestSink(nullptr);
}

HRESULT CRecordingSoundManager::Request(const SSoundRequest& request) {
    requests.push_back(request);
    // A refused request stays in the list but changes nothing in the playing set.
    if (FAILED(result)) return result;
    if (request.op == SOUND_OP_PLAY) {
        m_playing.insert({request.bank, request.number});
    } else if (request.op == SOUND_OP_STOP) {
        for (auto it = m_playing.begin(); it != m_playing.end();) {
            // Number 0 stops the whole bank.
            const bool match =
                it->first == request.bank && (request.number == 0 || it->second == request.number);
            it = match ? m_playing.erase(it) : std::next(it);
        }
    }
    return result;
}

LONG CRecordingSoundManager::State(LONG number, DWORD bank) {
    if (number == 0) {
        // Number 0 asks about the bank as a whole.
        for (const auto& [b, n] : m_playing)
            if (b == bank) return SOUND_STATE_PLAYING;
        return SOUND_STATE_IDLE;
    }
    return Playing(bank, number) ? SOUND_STATE_PLAYING : SOUND_STATE_NONE;
}

std::vector<SSoundRequest> CRecordingSoundManager::Of(DWORD bank) const {
    std::vector<SSoundRequest> out;
    for (const SSoundRequest& request : requests)
        if (request.bank == bank) out.push_back(request);
    return out;
}

}  // namespace TestSupport
