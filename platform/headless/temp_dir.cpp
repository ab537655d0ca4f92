// SPDX-License-Identifier: MIT
// Temporary folders for fixture drives, removed with everything in them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "platform/headless/headless.h"

namespace headless {
namespace {

namespace fs = std::filesystem;

// Removes a tree without following symbolic links; directories a test made read-only
// are opened up first so that their entries can go.
void RemoveTree(const fs::path& path) {
    // Failures go into ec instead of being thrown, since the destructor runs this; what cannot be
    // removed is left behind quietly.
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return;
    if (fs::is_directory(status)) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        // The entries are gathered before any is removed, because it is unspecified whether a
        // directory iterator notices changes made during its walk.
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            entries.push_back(it->path());
        }
        for (const fs::path& entry : entries) RemoveTree(entry);
    }
    fs::remove(path, ec);
}

}  // namespace

TempDir::TempDir() {
    // An unset and an empty TMPDIR both give /tmp.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tcrest-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, zero-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
    path_ = name.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

// Missing parents are made too, and an existing directory is no error. The relative path must not
// start with a slash, or the join would drop path_.
std::string TempDir::MakeDir(const std::string& relative) {
    fs::path path = fs::path(path_) / relative;
    fs::create_directories(path);
    return path.string();
}

std::string TempDir::MakeFile(const std::string& relative, const std::string& content) {
    fs::path path = fs::path(path_) / relative;
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path.string();
}

// A file that cannot be opened reads as an empty string; Exists tells a missing file from an empty
// one.
std::string TempDir::Read(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& relative) const {
    std::error_code ec;
    // The link itself is looked at, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(fs::path(path_) / relative, ec));
}

}  // namespace headless
