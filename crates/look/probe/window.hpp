#pragma once
// theme-probe --window: one window that follows the look while it runs.

namespace theme_probe {

// Flags after --window: --dark-mode-support, --always-dark. Prints "dark 0|1", "theme <id>"
// and "themes <id> <id>..." on every change, and the program's log lines as "log <text>".
int run_window(int argc, char** argv);

}  // namespace theme_probe
