// A recording sound manager: stands behind the sound requests while it lives, keeps every request
// in order and answers the state queries from what was asked (a played sound plays until it is
// stopped or the test ends it), without loading or playing anything.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "Common/SoundControl/SoundRequest.h"

namespace TestSupport {

class CRecordingSoundManager : public ISoundRequestSink {
public:
    CRecordingSoundManager();
    ~CRecordingSoundManager() override;
    CRecordingSoundManager(const CRecordingSoundManager&) = delete;
    CRecordingSoundManager& operator=(const CRecordingSoundManager&) = delete;

    HRESULT Request(const SSoundRequest& request) override;
    LONG State(LONG number, DWORD bank) override;

    // The sound ended by itself.
    void End(DWORD bank, LONG number) { m_playing.erase({bank, number}); }
    bool Playing(DWORD bank, LONG number) const { return m_playing.count({bank, number}) != 0; }
    // The requests of a bank, in order.
    std::vector<SSoundRequest> Of(DWORD bank) const;

    std::vector<SSoundRequest> requests;
    HRESULT result = S_OK;  // what every request answers

private:
    std::set<std::pair<DWORD, LONG>> m_playing;
};

}  // namespace TestSupport
