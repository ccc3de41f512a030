#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <utility>

#include "OrvelCore/Meetings/MeetingIdentity.hpp"

namespace tovrin {

class MeetingImageStore;

// The square badge of a meeting's other party: the first letter of its label on the badge
// fill, covered by the party's picture once one has been loaded for the badge's key (a
// company icon fitted whole on the surface colour, a person's avatar filling the square),
// clipped to a rounded square with a hairline border. It follows the theme's appearance.
// Once shown it asks the application's shared store for the picture of its key by itself,
// unless `load` has asked a store already.
class MeetingBadgeView final : public QWidget {
public:
    MeetingBadgeView(MeetingIdentity::Badge badge, double size, QWidget* parent = nullptr);

    // The picture loaded for `key`; drawn only while `key` is the badge's key.
    void setPicture(MeetingIdentity::ImageKey key, QImage picture);
    void setBadge(MeetingIdentity::Badge badge);
    // Asks `store` for the picture of the badge's key; an answer that comes after the key
    // changed, or after the view went, is dropped.
    void load(MeetingImageStore& store);
    // Whether the badge draws a loaded picture of its key rather than the letter.
    bool showsPicture() const { return m_loaded && m_loaded->first == m_badge.image && !m_loaded->second.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    MeetingIdentity::Badge m_badge;
    bool m_asked = false; // whether a store was asked for the current key
    double m_size;
    std::optional<std::pair<MeetingIdentity::ImageKey, QImage>> m_loaded;
};

} // namespace tovrin
