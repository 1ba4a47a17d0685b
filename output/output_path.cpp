#include "output/output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Symbolic links followed from one name, at most (as the system does).
constexpr int kMaxLinks = 40;
// The first readlink buffer; it doubles for a longer target.
constexpr std::size_t kLinkBuffer = 256;
// Any of the owner's, the group's or the others' execute bits.
constexpr mode_t kExecuteBits = S_IXUSR | S_IXGRP | S_IXOTH;

// What the link at `path` points to; empty when it cannot be read.
std::string LinkTarget(const std::string& path) {
  std::vector<char> buffer(kLinkBuffer);
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The names between the slashes of a path, empty ones left out.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

bool IsHidden(std::string_view part) { return part.starts_with('.') && part != "."; }

bool HasHiddenPart(std::string_view path) {
  for (const std::string_view part : Components(path)) {
    if (IsHidden(part)) return true;
  }
  return false;
}

// The part of `path` within `folder` (both resolved), or none when it is
// not inside it.
std::optional<std::string_view> InsideOf(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.substr(1);
  if (!path.starts_with(folder) || path.size() <= folder.size() || path[folder.size()] != '/') {
    return std::nullopt;
  }
  return path.substr(folder.size() + 1);
}

}  // namespace

std::string FinalPath(std::string path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target = LinkTarget(path);
    if (target.empty()) return path;
    if (target.front() != '/') target = FolderOf(path) + target;
    path = std::move(target);
  }
  return path;
}

std::string ResolvedPath(const std::string& name) {
  const std::string path = FinalPath(name);
  std::string base = BaseOf(path);
  std::string folder = FolderOf(path);
  if (base.empty() || base == "." || base == "..") {
    // A folder's own name: the whole of it is resolved.
    folder = path;
    base.clear();
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(folder.empty() ? "." : folder, error);
  if (error) return {};
  // The part that is there is resolved by the system, links and all; a part
  // that is not there yet cannot hold a link.
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) return {};
  std::string text = resolved.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (base.empty()) return text;
  return text == "/" ? text + base : text + "/" + base;
}

std::optional<std::string> ReportFileRefusal(const std::string& name) {
  if (name.starts_with('/')) return "is an absolute path";
  for (const std::string_view part : Components(name)) {
    if (part == "..") return "goes up out of the current folder with \"..\"";
  }
  if (HasHiddenPart(name)) return "is a hidden file or in a hidden folder";
  const std::string here = ResolvedPath(".");
  const std::string path = ResolvedPath(name);
  if (here.empty() || path.empty()) return "cannot be told to be within the current folder";
  // The folder itself cannot be written, and opening it says so.
  if (path == here) return std::nullopt;
  const std::optional<std::string_view> inside = InsideOf(path, here);
  if (!inside) return "leads out of the current folder through a symbolic link";
  if (HasHiddenPart(*inside)) return "leads to a hidden file or folder through a symbolic link";
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & kExecuteBits) != 0) {
    return "is an executable file";
  }
  return std::nullopt;
}

// The folder part of a path with its last "/", or "" for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
