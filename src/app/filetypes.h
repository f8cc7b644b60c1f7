#pragma once
// The program's file types on the desktop: a desktop entry for the program
// and the MIME types of its area-scan (.arz), single-point (.ptz) and
// previous-generation (.fld) files, written into the user's own data folder
// ($XDG_DATA_HOME, else ~/.local/share) so that file managers open these
// files with it. Nothing is ever written outside that folder.
#include <string>
#include <vector>

// The user's data folder with a trailing '/'; empty when there is none (no
// absolute $XDG_DATA_HOME and no absolute $HOME).
std::string UserDataFolder();
// The texts of the two files.
std::string DesktopEntryText(const std::string& programPath);
std::string MimeTypesText();
// One argument of a desktop entry's Exec line, quoted where it must be.
std::string QuoteExecArgument(const std::string& argument);
// Writes the two files into `dataFolder` (applications/tav.desktop and
// mime/packages/tav.xml) where they are missing or differ; returns the paths
// written. The installation writes them under its prefix with this too.
std::vector<std::string> WriteShellFileTypes(const std::string& dataFolder, const std::string& programPath);
// The same into the user's data folder.
// `programPath` empty: the running program.
std::vector<std::string> RegisterShellFileTypes(const std::string& programPath = "");
