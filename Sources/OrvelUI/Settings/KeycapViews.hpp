#pragma once

#include <QWidget>

#include <vector>

#include "OrvelCore/Platform/KeyCap.hpp"
#include "OrvelCore/Settings/KeycapLayout.hpp"

namespace tovrin {

// One drawn keyboard key: the cap's text on a face in the page colour, outlined, with a
// band of the key's edge under it.
class KeycapView : public QWidget {
    Q_OBJECT
public:
    KeycapView(KeyCap cap, KeycapLayout::Size size, bool muted, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    KeyCap m_cap;
    KeycapLayout::Size m_size;
    bool m_muted;
};

// Keys in a line, optionally joined by "+", read by assistive technologies as one label.
class KeycapRow : public QWidget {
    Q_OBJECT
public:
    KeycapRow(std::vector<KeyCap> caps, KeycapLayout::Size size, bool joined, bool muted, QWidget* parent);
};

} // namespace tovrin
