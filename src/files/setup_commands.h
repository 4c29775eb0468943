// Named setup files: Open, Save and Save As of the File menu, without the
// file choosers. The working setup file "ZVsetup.zvd" of the program folder
// holds every setting; these commands copy it to and from files the user
// names. A copy replaces its target only when complete, and nothing here
// changes the current folder.
#pragma once

#include <filesystem>
#include <string>

#include "state/model.h"

namespace zelvane {

// The copy buffer of a copy into the program folder.
inline constexpr const char* kSetupCopyName = "Zelvane.tmp";
// The choosers' filter: setup files, all files.
inline constexpr const char* kSetupFilter = "Zelvane setup files (*.zvd);;All Files (*)";
inline constexpr const char* kSetupSuffix = "zvd";

// The named file last opened or chosen with Save As (empty: none), and the
// folder the next file chooser starts in.
struct SetupFileNames {
  std::string SetupFileName;
  std::string LastFolder;
};

// The folder the next chooser starts in: LastFolder while it is an existing
// folder, otherwise the program folder (which LastFolder then becomes).
std::filesystem::path ChooserFolder(SetupFileNames& names, const std::filesystem::path& appPath);

// Copies the file `from` to `to`. The whole text is read first; `to` is
// replaced only once the new text is complete (through "Zelvane.tmp" when it
// lies in the program folder). Raises on failure, `to` left as it was.
void CopySetupFile(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::filesystem::path& appPath);

// Save: rewrites the working file (a setup read in part is then the user's,
// and runs may start); with a named file, copies it there and
// sets the caption " Zelvane [<full name>]". A failure shows "File error!"
// and forgets the name. True on success.
bool SaveSetupCommand(Model& m, SetupFileNames& names);

// Save As, before its chooser: rewrites the working file, as Save does. A
// setup read in part is not written here: the working file and the mark stay
// until the user has chosen a name. A failure shows "File error!" and
// forgets the name.
bool SaveAsWriteWorking(Model& m, SetupFileNames& names);
// Save As, after the user chose `chosen`: a setup read in part is written to
// the working file now (it is then the user's, as after Save); the working
// file is copied there; the chosen file becomes the named file and its
// folder the next start folder. The caption stays. A failure shows "File
// error!" and forgets the name.
bool SaveAsCopy(Model& m, SetupFileNames& names, const std::filesystem::path& chosen);

// Open, after the user chose `chosen`: the file is first read into a scratch
// model (a failure is told with the chosen file's name); only a complete read
// lets it replace the working file, which is then read into the model as a
// column no run has reached (iteration 0, no time elapsed, no time step, no
// pile top, as at start-up), the dialogs refreshed and the working file
// rewritten in the program's own form; the run labels are filled as at
// start-up (FillRunLabels) and the caption becomes "Zelvane [<file name>]".
// A file that fails to read leaves the working file, the model and the
// caption as they were (the reader tells why; an unreadable file is shown
// with " No file found!") and forgets the name. True on success.
bool OpenSetupCommand(Model& m, SetupFileNames& names, const std::filesystem::path& chosen);

}  // namespace zelvane
