#pragma once

// tracks: what the current user's instances publish for each other, as a window that shows other
// tracks sees it. Prints one line per track; returns the process's exit code.
int listPublishedTracks (int waitMs);
