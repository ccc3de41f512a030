#include "OrvelUI/MenuBar/MenuSnapshot.hpp"

#include <system_error>
#include <vector>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin::MenuSnapshot {
namespace {

struct Pass {
    std::string language;
    std::optional<StringTable> table;
};

} // namespace

std::optional<QByteArray> render(const Scene& scene, MenuPreview::Appearance appearance) {
    if (scene.strip) return MenuPreview::stripPicture(*scene.strip, appearance);
    return MenuPreview::menuPicture(MenuBarContent::entries(scene.state, scene.microphones),
                                    MenuBarContent::statusLook(scene.state), scene.openSubmenu, appearance);
}

int run(const std::string& out, const std::optional<std::filesystem::path>& spanish, std::ostream& error) {
    const std::filesystem::path folder(out);
    std::error_code made;
    std::filesystem::create_directories(folder, made); // a failure shows in the writes below

    std::vector<Pass> passes{{"en", std::nullopt}};
    if (spanish) {
        try {
            passes.push_back({"es", readStringTableFile(*spanish)});
        } catch (const StringTableError& failure) {
            error << "menu-snapshot: " << spanish->string() << " was not used for the Spanish pictures: "
                  << failure.what() << "\n";
        }
    }

    bool failed = false;
    const std::pair<const char*, MenuPreview::Appearance> appearances[] = {
        {"light", MenuPreview::Appearance::light}, {"dark", MenuPreview::Appearance::dark}};
    for (const Pass& pass : passes) {
        setLocalizationOverride(pass.table);
        setInterfaceLocale(pass.language == "es" ? "es_ES" : "en_US");
        for (const auto& [stem, scene] : scenes()) {
            for (const auto& [name, appearance] : appearances) {
                const std::filesystem::path file = folder / fileName(stem, name, pass.language);
                const auto picture = render(scene, appearance);
                if (!picture) {
                    error << "menu-snapshot: could not draw " << file.string() << "\n";
                    failed = true;
                    continue;
                }
                try {
                    writeFileAtomically(file, std::string_view(picture->constData(), picture->size()), 0644);
                } catch (const std::exception& failure) {
                    error << "menu-snapshot: could not write " << file.string() << ": " << failure.what() << "\n";
                    failed = true;
                }
            }
        }
    }
    setLocalizationOverride(std::nullopt);
    return failed ? 1 : 0;
}

} // namespace tovrin::MenuSnapshot
