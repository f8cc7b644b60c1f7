#pragma once
// The program's file types on the desktop: a desktop entry for the program
// and the MIME types of its area-scan (.arz), single-point (.ptz) and
// previous-generation (.fld) files, written into the user's own data folder
// ($XDG_DATA_HOME, else ~/.local/share) so that file managers open these
// files with it. An installed program's entry in the system's data folders
// ($XDG_DATA_DIRS) is never shadowed: the user's own is then not written, and
// one written here earlier is taken away. Nothing is ever written outside the
// user's folder.
#include <string>
#include <vector>

// The user's data folder with a trailing '/'; empty when there is none (no
// absolute $XDG_DATA_HOME and no absolute $HOME).
std::string UserDataFolder();
// The system's data folders ($XDG_DATA_DIRS, else /usr/local/share and
// /usr/share), each with a trailing '/'; relative entries are left out.
std::vector<std::string> SystemDataFolders();
// The texts of the two files.
std::string DesktopEntryText(const std::string& programPath);
std::string MimeTypesText();
// One argument of a desktop entry's Exec line, quoted where it must be.
std::string QuoteExecArgument(const std::string& argument);
// Writes the two files into `dataFolder` (applications/tav.desktop and
// mime/packages/tav.xml) where they are missing or differ; returns the paths
// written. The installation writes them under its prefix with this too.
std::vector<std::string> WriteShellFileTypes(const std::string& dataFolder, const std::string& programPath);
// The same into the user's data folder, where a system data folder does not
// hold them already; a desktop entry there that this program wrote (whatever
// program it names) is removed when the system has one, and one the user
// wrote is left alone. `programPath` empty: the running program.
std::vector<std::string> RegisterShellFileTypes(const std::string& programPath = "");
