#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tovrin {

class UpdateInstallError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Unpacks a verified update archive (a zip of the installed tree: "bin/tovrin",
// "share/…") over the installed tree. Every file is first written beside its place under a
// staging name and only renamed into place once all of them were written; the files it
// replaces are kept until every rename succeeded and put back when one fails, so a failure
// leaves the installed program as it was, with no staging file or new folder left behind.
// Entries that would land outside the tree (absolute names, "..") and links are refused.
namespace UpdateInstaller {

// Throws UpdateInstallError or the file system's error.
void install(const std::filesystem::path& archive, const std::filesystem::path& tree);

} // namespace UpdateInstaller
} // namespace tovrin
