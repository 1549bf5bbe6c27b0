// Answers the script message boxes with a fixed choice for as long as it lives, and counts them.
#pragma once

#include "Lib/app/LogScriptAnswer.h"

namespace TestSupport {

class CScriptAnswer {
public:
    explicit CScriptAnswer(int answer) {
        s_answer = answer;
        s_asked = 0;
        LogSetScriptAnswerHook(Answer);
    }
    ~CScriptAnswer() { LogSetScriptAnswerHook(nullptr); }
    CScriptAnswer(const CScriptAnswer&) = delete;
    CScriptAnswer& operator=(const CScriptAnswer&) = delete;

    int Asked() const { return s_asked; }

private:
    static int Answer(const WCHAR*, const WCHAR*) {
        ++s_asked;
        return s_answer;
    }
    static inline int s_answer = 0;
    static inline int s_asked = 0;
};

}  // namespace TestSupport
