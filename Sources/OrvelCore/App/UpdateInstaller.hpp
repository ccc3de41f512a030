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
// Entries that would land outside the tree (absolute names, ".."), links, names the installer
// gives its own files (".NAME.update", ".NAME.previous") and an archive that names one place
// twice are refused before anything is written, and so is a tree whose folders on the way to an
// entry are links: the tree is walked a folder at a time, never through a link. A record in the tree
// (".tovrin-update.json") says how far an install got, so that one a crash cut short is
// finished or undone by `recover`.
namespace UpdateInstaller {

// Throws UpdateInstallError or the file system's error.
void install(const std::filesystem::path& archive, const std::filesystem::path& tree);

// Settles an install a crash cut short, as the next start of the program does: one cut short
// while its files were renamed into place is finished, one cut short while they were written
// is undone; either way no staged or kept file stays behind. Does nothing without a record;
// logs what it did. Never throws.
void recover(const std::filesystem::path& tree);

} // namespace UpdateInstaller
} // namespace tovrin
