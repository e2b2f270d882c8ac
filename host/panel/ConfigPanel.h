// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef CONFIG_PANEL_H
#define CONFIG_PANEL_H

#include <string>

// Loads the add-on at path, has it make its settings panel and shows the
// panel in a window on the terminal: interactively, until q, or, with
// printOnly, printed once on standard output. Afterwards the panel is
// deleted and the add-on unloaded, which is when it saves its settings.
// Returns the program's exit status: 0, 1 when the add-on or the terminal
// fails, 128 plus the signal's number when a signal ended the panel.
int RunConfigPanel(const std::string& path, bool printOnly);

#endif
