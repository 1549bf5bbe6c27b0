// The standard party: the characters the player's party is made of in the running game.
// One static object of the game. Main thread only.
//
// The party record is not built yet: it holds nothing to empty.
#pragma once

class CStdPartyInfo {
public:
    CStdPartyInfo() = default;
    virtual ~CStdPartyInfo() = default;
    CStdPartyInfo(const CStdPartyInfo&) = delete;
    CStdPartyInfo& operator=(const CStdPartyInfo&) = delete;

    void Clear() {}
};
