#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <QByteArray>

#include "OrvelCore/MenuBar/MenuSnapshotScenes.hpp"
#include "OrvelUI/MenuBar/MenuPreview.hpp"

namespace tovrin::MenuSnapshot {

// Writes a PNG of every scene, light then dark, into `out` (made with its parents when
// missing): the English pass, then, when `spanish` names a strings file or property list
// that reads, a Spanish pass through that table with Spanish dates. Says on `error` why a
// Spanish file was not used and names each file that could not be written. Returns 0, or 1
// when a file could not be written. Main thread only, with a QGuiApplication; it sets the
// process-wide lookup override while it runs and clears it at the end.
int run(const std::string& out, const std::optional<std::filesystem::path>& spanish, std::ostream& error);

// The picture of one scene; none when it cannot be drawn.
std::optional<QByteArray> render(const Scene& scene, MenuPreview::Appearance appearance);

} // namespace tovrin::MenuSnapshot
