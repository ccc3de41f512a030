#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

#include "OrvelCore/Platform/Pasteboard.hpp"

namespace tovrin {

// The desktop clipboard through Qt (the X11 CLIPBOARD selection). What the program writes
// with a marker carries "x-kde-passwordManagerHint" = "secret", which clipboard managers
// honour by neither showing nor keeping it. The program must stay alive while it owns the
// clipboard: X11 clipboard contents live in their owner. Needs a QGuiApplication; main thread.
class QtPasteboard final : public QObject, public Pasteboard {
public:
    static constexpr const char* concealedType = "x-kde-passwordManagerHint";

    explicit QtPasteboard(QObject* parent = nullptr);

    std::int64_t changeCount() const override;
    std::optional<PasteboardSnapshot> snapshot() override;
    void restore(const PasteboardSnapshot& snapshot) override;
    void write(std::string_view text, std::span<const PasteboardMarker> markers) override;
    // True once another application asked for the text of the last write.
    bool hasBeenRead() const override;

private:
    std::shared_ptr<std::atomic<bool>> m_read = std::make_shared<std::atomic<bool>>(true);
    std::int64_t m_ownWrites = 0;
    std::int64_t m_otherWrites = 0;
};

} // namespace tovrin
