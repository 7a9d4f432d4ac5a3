#pragma once
// The server's temporaries, in one place: the files that atomic writes go
// through and the folders that new projects are made in (drafts), their
// names, made and recognised here only, and the removal of those that
// writers which died left behind.

#include "project_io/json/json.h"
#include "project_io/store/folder.h"
#include "project_io/store/journal.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vemba_core::project_io {

namespace fs = std::filesystem;

/// A name of its own for one temporary: ".vemba-tmp-" and a random tag of
/// 16 lower-case hex digits. Short, so that a target of any name the folder
/// takes can be written, and random, so that writers on other machines or in
/// other PID namespaces never pick the same one.
std::string temp_name();
std::string random_tag();

/// Whether `name` is one this server's writes make, or servers before it
/// made: the form above, "STEM.tmp-TAG-NAME" with a tag of 16 hex digits, and
/// the fixed "STEM.tmp-NAME", where STEM is NAME's stem. A user's file that
/// only looks alike is none, and so is the form with a process number
/// ("STEM.tmp-4711-NAME"), which cannot be told from one ("take.tmp-2-take.mov").
bool is_temp_name(std::string_view name);
/// Only the form above: the one this server makes, for a file or for a
/// draft. No asset and no project may have such a name.
bool is_own_temp_name(std::string_view name);

/// Which temporaries a folder may hold: in assets/, where the app puts files
/// of every name, only the current form is the server's.
enum class TempForms { kEvery, kCurrent };

/// Removes `folder`'s temporary files older than a minute (no write lasts
/// that long, so their writer died), once per process, so that the cost of a
/// write never grows with the folder; a failed write there (see
/// `sweep_again`) has the next one look again. Links and folders are left
/// alone.
void sweep_temporaries(const Folder& folder, TempForms forms = TempForms::kEvery);
void sweep_again(const Folder& folder);
/// The same for a folder named by its path.
void sweep_temporaries(const fs::path& folder);
void sweep_again(const fs::path& folder);

/// Removes the drafts in the library root older than a minute, each only
/// when it holds nothing but what a draft holds (its marker, its
/// project.json, an empty assets folder and temporaries). A draft is made
/// only under the library's lock, so the caller holds it (where the system
/// gives one): one found then is dead.
void sweep_drafts(const Folder& root);

/// A new project made whole in a folder of its own under a temporary name in
/// the library, so that no one sees it before it is complete. Everything in
/// it is held by the call's journal until it is renamed in.
class ProjectDraft {
 public:
  /// The folder with its assets folder, marker and project.json holding
  /// `text`, all synced; "create assets dir: …", "write marker: …", or the
  /// write's text.
  static std::expected<ProjectDraft, std::string> make(const Folder& root, std::string_view text, Journal& journal);

  /// Renames the draft in under the first free name among "base", "base
  /// (2)", "base (3)", ...: whatever stands at a name, it moves on. "create
  /// assets dir: …" when the system finds the name too long, else
  /// "commit: …". Once renamed in, it is the project.
  std::expected<std::string, std::string> name_in(const std::string& base);

 private:
  ProjectDraft(Folder root, std::string name) : root_(std::move(root)), name_(std::move(name)) {}
  Folder root_;
  std::string name_;
};

}  // namespace vemba_core::project_io
