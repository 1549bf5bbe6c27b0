// Whether a definition-file error (LogDefFileError) goes anywhere: the log file, the second hook
// or the debugger output. None does in a fuzz run, where neither the line nor its text need be made.
#pragma once

bool LogDefFileErrorHeard();
