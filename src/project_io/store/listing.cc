/*
 * Finds the projects in a library and the asset names in a project. project_folders opens the
 * library and keeps each entry of the root that is_project accepts. asset_names lists the
 * project's assets folder and keeps the names that is_confined_file accepts.
 */
#include "project_io/store/listing.h"

#include "project_io/json/text.h"
#include "project_io/store/os.h"
#include "project_io/store/store.h"
#include "project_io/store/temporaries.h"

namespace vemba_core::project_io {
namespace {

// A folder, marker or state document that leads outside the library is not
// one of its projects, nor is one still being made under a temporary name.
bool is_project(const Folder& root, const std::string& name) {
  // A name of one of this code's own temporaries is a project still being made.
  if (is_own_temp_name(name)) return false;
  auto folder = locate(root, root.path() / name);
  if (!folder || folder->missing) return false;
  auto held = folder->folder.child(folder->name);
  // The marker file must pass is_confined_file, checked from the held project folder.
  return held && is_confined_file(root, held->path() / kMarkerFile, &*held);
}

}  // namespace

ProjectFolders project_folders(const fs::path& root) {
  ProjectFolders found;
  // A root with a NUL byte yields an empty result with no library opened.
  if (holds_nul(root)) return found;
  auto library = open_library(root);
  if (!library) return found;
  found.root = std::move(*library);
  found.library = found.root.path();
  // Returned paths join the root as given, not its real path, with each accepted name.
  for (const std::string& name : names_in(found.root))
    if (is_project(found.root, name)) found.folders.push_back(root / name);
  return found;
}

std::vector<std::string> asset_names(const Folder& root, const Folder& project) {
  std::vector<std::string> names;
  auto where = locate(root, project.path() / kAssetsDir, &project);
  // A missing or unreachable assets folder gives no names.
  if (!where || where->missing) return names;
  auto assets = where->folder.child(where->name);
  if (!assets) return names;
  for (const std::string& name : names_in(*assets))
    if (is_confined_file(root, assets->path() / name, &*assets)) names.push_back(lossy_utf8(name));
  return names;
}

std::vector<std::string> asset_names(const fs::path& library, const fs::path& project_folder) {
  auto held = held_folders(library, project_folder);
  if (!held) return {};
  return asset_names(held->first, held->second);
}

}  // namespace vemba_core::project_io
