// Ten values the theater player keeps and resets; nothing reads them yet.
#pragma once

struct STheaterParam {
    float values[10] = {};

    // {1, 0, 0, 0, 0, 0, 1, 0, 0, 0}.
    void Init() {
        for (float& v : values) v = 0;
        values[0] = 1;
        values[6] = 1;
    }
    void SetFirst(float x) { values[0] = x; }
    // Values 1 to 5 zero and value 6 one; the others kept.
    void ResetTail() {
        for (int i = 1; i <= 5; ++i) values[i] = 0;
        values[6] = 1;
    }
};
