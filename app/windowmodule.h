#pragma once

// The seam between the program and its window module, "pelmora-window.so"
// next to the executable: one C function that runs the window road on the
// application object the program has already built and returns the exit code.
extern "C" {
using WindowEntry = int();
}

inline constexpr char windowModuleName[] = "pelmora-window.so";
inline constexpr char windowEntryName[] = "pelmoraWindowMain";
