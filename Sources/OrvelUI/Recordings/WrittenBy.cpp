#include "OrvelUI/Recordings/WrittenBy.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

WrittenBy::WrittenBy(const std::string& author, QWidget* parent)
    : ThemeText(qtText(localizedFormat("Written by %@", {author})),
                FontStyle{12, FontStyle::Weight::regular, FontStyle::Design::standard}, Theme::secondaryInk, parent,
                Qt::PlainText) {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

} // namespace tovrin
