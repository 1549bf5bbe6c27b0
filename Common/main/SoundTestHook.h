// Test hook of the main loop: TALVONEX_TEST_BGM=n plays BGM number n (looping, full volume)
// once the start-up job has finished (the sound manager attached and its banks registered), and
// the frame limit's last frame logs its state, so that an end-to-end run can show a bank sound
// playing on the null device.
#pragma once

// Every frame: plays the BGM once the start-up job has finished.
void StepSoundTestHook();
// At the frame limit: "test hook : BGM %d state %d".
void LogSoundTestHook();
