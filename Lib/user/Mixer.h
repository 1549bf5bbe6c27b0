// The system mixer's volume controls. One global mixer, static data; its reset runs at exit.
// Main thread only.
//
// The system mixer is not reached yet: the object holds nothing and Reset does nothing.
#pragma once

class CMixerHandy {
public:
    constexpr CMixerHandy() = default;

    // Gives back what the mixer holds.
    void Reset() {}
};

extern CMixerHandy g_MixerHandy;
