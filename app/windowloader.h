#pragma once

// The window road for main: loads the window module that lies next to the
// executable and runs it. Needs the QGuiApplication; returns the window's exit
// code, or 1 with one line on standard error when the module cannot be loaded.
int runWindowModule();
