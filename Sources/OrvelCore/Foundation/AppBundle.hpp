#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tovrin {

// The installed tree the program runs from, if any. An installed program lives in
// "<prefix>/bin/tovrin" beside "<prefix>/share/tovrin/" (and the desktop entry in
// "<prefix>/share/applications/"); a program run from its build folder has no such tree,
// like a build outside its application bundle.
class AppBundle {
public:
    // When the program was started through a path that is not its real path (a symbolic
    // link, such as a command link in ~/.local/bin) and the real executable lies in an
    // installed tree, replaces the process with the real executable and the same arguments,
    // program path included. Otherwise, or when that cannot be done, returns and the caller
    // goes on. Never fails.
    static void resolveSymlinkedLaunch();

    // The installed tree's prefix; none for a program run from its build folder.
    static std::optional<std::filesystem::path> url();

    // The build's version for an installed program; "dev" otherwise.
    static std::string version();

    // The running executable, symbolic links resolved.
    static std::filesystem::path executable();

    // The prefix of the installed tree that holds `executable` (its folder's parent, when that
    // has "share/tovrin/" as a folder); none otherwise.
    static std::optional<std::filesystem::path> installedTree(const std::filesystem::path& executable);

    // The executable to start instead, for a launch through `startedAs` of the executable
    // whose real path is `realPath`; none when nothing needs doing.
    static std::optional<std::filesystem::path> symlinkedLaunchTarget(const std::filesystem::path& startedAs,
                                                                      const std::filesystem::path& realPath);
};

} // namespace tovrin
