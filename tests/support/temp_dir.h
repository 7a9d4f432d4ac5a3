#pragma once
// A temporary folder that removes itself, with small file helpers.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vemba_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view child) const { return path_ / std::string(child); }

 private:
  fs::path path_;
};

/// Writes `bytes` to `path`, creating parent folders.
void write_file(const fs::path& path, std::string_view bytes);
/// The whole file, or an empty text when it cannot be read.
std::string slurp(const fs::path& path);
/// File names in a folder, sorted.
std::vector<std::string> list_names(const fs::path& folder);
/// Everything under `folder`, links not followed: each entry's path from
/// there, with "dir", a link's target, or a file's bytes; entries named
/// `except` anywhere are left out.
std::map<std::string, std::string> tree_of(const fs::path& folder, std::string_view except = {});

/// Makes an empty file at `path`, in a folder that stands: the error of its
/// creation, empty when made.
std::error_code make_file(const fs::path& path);
/// Why a test that makes a name that is not UTF-8 is skipped where the file
/// system refuses such names, by the EILSEQ their creation returns (APFS).
inline constexpr const char* kNotUtf8Refused = "the file system refuses names that are not UTF-8 (EILSEQ)";

}  // namespace vemba_test
