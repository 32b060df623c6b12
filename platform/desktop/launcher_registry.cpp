/*
 * Finds installed launcher packages under a user root and the system data roots, caches the list,
 * and names applications by package id. package_roots orders the roots. scan walks each root's
 * package directories through for_each_package_dir and keeps the first readable manifest per id.
 * list_installed reuses the last scan until signature_of, which stamps roots, package directories
 * and manifests, reports a change. PackageNames maps package ids and application ids to manifest
 * names, and otherwise builds a name from the id's last dot-separated part.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "desktop_entry/desktop_entry.h"
#include "launcher/registry.h"
#include "orvo_runtime/system_paths.h"

namespace launcher::registry {
namespace {

namespace fs = std::filesystem;

// Calls `visit` with the id and directory of every package directory of `root`, in the order the
// file system gives them.
template <class Visit>
void for_each_package_dir(const fs::path& root, Visit visit) {
  std::error_code ec;
  // A missing or unreadable root sets ec, so the loop body never runs and that root adds nothing.
  fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  // An error while advancing also ends the walk, so a root that is read only partly yields just
  // the entries seen so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // is_directory follows symbolic links, so a link to a directory counts as a package directory;
    // an entry whose status cannot be read is skipped.
    if (!it->is_directory(entry_ec)) continue;
    // Half-finished installs and anything else that is no package id are not packages.
    std::string id = it->path().filename().string();
    if (!manifest::is_well_formed_id(id)) continue;
    visit(std::move(id), it->path());
  }
}

struct Stamp {
  std::string path;
  // Raw tick count of the last write time, or 0 when the path could not be read, so a path that
  // appears later changes its stamp.
  fs::file_time_type::rep modified = 0;
  // Filled only for manifests; it stays 0 for directories and for a missing manifest.
  std::uintmax_t size = 0;
  bool operator==(const Stamp&) const = default;
};
using Signature = std::vector<Stamp>;

// Every root, package directory and manifest with its modification time, and each manifest's size:
// an install, a removal or a rewritten manifest changes it, also within one tick of the file
// system's clock when the rewrite changed the size.
Signature signature_of(std::span<const fs::path> roots) {
  Signature signature;
  auto record = [&signature](const fs::path& path, bool sized) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    Stamp stamp{path.string(), ec ? 0 : time.time_since_epoch().count(), 0};
    if (sized) {
      const auto size = fs::file_size(path, ec);
      stamp.size = ec ? 0 : size;
    }
    signature.push_back(std::move(stamp));
  };
  for (const auto& root : roots) {
    // A root is stamped even when it does not exist yet, so creating it later changes the
    // signature.
    record(root, false);
    for_each_package_dir(root, [&](std::string, const fs::path& dir) {
      record(dir, false);
      // The manifest is stamped whether or not it exists: a missing one gives time 0 and size 0,
      // and writing it later changes both.
      record(dir / manifest::kManifestFile, true);
    });
  }
  // Signatures compare element by element, so a change in listing order alone also counts as a
  // change and costs only an extra scan.
  return signature;
}

std::string name_from_id(std::string_view id) {
  std::string_view last = id;
  // The last part is taken only if something follows the final dot: "org.example.mail-client"
  // gives "mail-client", while "trailing." keeps the whole id.
  if (const auto dot = id.find_last_of('.'); dot != std::string_view::npos && dot + 1 < id.size()) {
    last = id.substr(dot + 1);
  }
  std::string name(last);
  std::replace(name.begin(), name.end(), '-', ' ');
  std::replace(name.begin(), name.end(), '_', ' ');
  // Only the first character is upper-cased, passed through unsigned char to keep toupper's
  // argument in range: "mail client" becomes "Mail client".
  if (!name.empty()) name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
  return name;
}

}  // namespace

std::optional<fs::path> user_package_dir() {
  auto data = system_paths::user_data_dir();
  // Without a user data directory there is no user root, and package_roots then lists only system
  // roots.
  if (!data) return std::nullopt;
  return *data / "orvo" / "packages";
}

std::vector<fs::path> package_roots() {
  std::vector<fs::path> roots;
  // The user root goes first, so its copy of a package shadows a system copy in scan.
  if (auto user = user_package_dir()) roots.push_back(std::move(*user));
  for (const auto& data : desktop_entry::system_data_dirs()) {
    fs::path root = data / "orvo" / "packages";
    // A system root equal to one already listed is dropped, keeping its first position.
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(std::move(root));
  }
  return roots;
}

std::vector<InstalledPackage> scan(std::span<const fs::path> roots) {
  std::set<std::string, std::less<>> found;
  std::vector<InstalledPackage> packages;
  for (const auto& root : roots) {
    for_each_package_dir(root, [&](std::string id, const fs::path& dir) {
      // A later root never replaces a package already taken from an earlier one.
      if (found.contains(id)) return;
      auto manifest = manifest::read_manifest(dir);
      // An unreadable manifest does not claim the id, so the same id in a later root can still be
      // used.
      if (!manifest) return;
      found.insert(id);
      packages.push_back(InstalledPackage{std::move(id), dir, std::move(*manifest)});
    });
  }
  // Ids are unique here, so sorting by id alone gives one fixed order whatever the root or
  // directory order.
  std::sort(packages.begin(), packages.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return packages;
}

std::vector<InstalledPackage> list_installed() {
  // Kept for the life of the process (never destroyed): a worker may still scan while it exits.
  struct Cache {
    std::mutex mutex;
    std::optional<std::pair<Signature, std::vector<InstalledPackage>>> scanned;
  };
  static Cache& cache = *new Cache;
  // The roots are worked out again on each call, so changed user or system paths take effect at
  // the next call.
  const auto roots = package_roots();
  // The signature is taken before the lock, so these file system reads do not hold up other
  // callers. If the tree changes between this point and the scan, the stored signature is older
  // than the list, and the next call scans again, so no change is missed.
  Signature signature = signature_of(roots);
  std::lock_guard lock(cache.mutex);
  // Scanning under the lock makes concurrent callers with the same new signature wait and then
  // reuse one result instead of each scanning.
  if (!cache.scanned || cache.scanned->first != signature) cache.scanned.emplace(std::move(signature), scan(roots));
  // Returns a copy, so a caller's list stays intact when a later call replaces the cache.
  return cache.scanned->second;
}

PackageNames::PackageNames(std::span<const InstalledPackage> installed) {
  for (const auto& package : installed) {
    // Packages without a name are left out, so their ids fall through to name_from_id.
    if (package.manifest.name.empty()) continue;
    by_package_id_.emplace(package.id, package.manifest.name);
    by_app_id_.emplace(package.app_id(), package.manifest.name);
  }
}

// Package ids are tried before application ids, so a package id that equals another package's
// application id gets its own package's name.
std::string PackageNames::operator()(std::string_view id) const {
  if (const auto found = by_package_id_.find(id); found != by_package_id_.end()) return std::string(found->second);
  if (const auto found = by_app_id_.find(id); found != by_app_id_.end()) return std::string(found->second);
  return name_from_id(id);
}

// Builds both maps for a single lookup; for many ids, build one PackageNames and call it
// repeatedly.
std::string display_name_for_package_id(std::string_view id, std::span<const InstalledPackage> installed) {
  return PackageNames(installed)(id);
}

// Each call reads the installed list through list_installed, which rescans only when the signature
// differs.
std::string display_name_for_package_id(std::string_view id) { return display_name_for_package_id(id, list_installed()); }

}  // namespace launcher::registry
