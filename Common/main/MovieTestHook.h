// Test hook of the main loop: TALVONEX_TEST_MOVIE lists what an end-to-end run does while a movie
// plays, by the movie's own time, comma-separated: "shot:MS:X:Y" logs the colour of screen pixel
// (X, Y) once the movie has played MS ms ("test hook : movie %u ms colour 0x%06x at (%d, %d)"),
// and "click:MS" clicks the left button in the middle of the screen. Each item runs once a movie, in the frame
// after the one in which the movie's time passed it: the boot movie and the story's movies each get the list.
#pragma once

// Every frame, after the frame has drawn.
void StepMovieTestHook();
