#include "OrvelUI/Meetings/MeetingBadgeView.hpp"

#include "OrvelCore/Meetings/MeetingBadge.hpp"
#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tovrin {

MeetingBadgeView::MeetingBadgeView(MeetingIdentity::Badge badge, double size, QWidget* parent)
    : QWidget(parent)
    , m_badge(std::move(badge))
    , m_size(size) {
    setFixedSize(sizeHint());
    setToolTip(qtText(m_badge.label));
    setAccessibleName(QString()); // decoration: the row around it names the meeting
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize MeetingBadgeView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void MeetingBadgeView::setBadge(MeetingIdentity::Badge badge) {
    const bool sameKey = badge.image == m_badge.image;
    m_badge = std::move(badge);
    setToolTip(qtText(m_badge.label));
    if (!sameKey) {
        m_asked = false;
        if (isVisible())
            if (MeetingImageStore* store = MeetingImageStore::shared()) load(*store);
    }
    update();
}

void MeetingBadgeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_asked) return;
    if (MeetingImageStore* store = MeetingImageStore::shared()) load(*store);
}

void MeetingBadgeView::setPicture(MeetingIdentity::ImageKey key, QImage picture) {
    if (picture.isNull()) {
        m_loaded.reset();
    } else {
        m_loaded.emplace(std::move(key), std::move(picture));
    }
    update();
}

void MeetingBadgeView::load(MeetingImageStore& store) {
    m_asked = true;
    const MeetingIdentity::ImageKey key = m_badge.image;
    store.image(key, [view = QPointer<MeetingBadgeView>(this), key](std::optional<std::string> bytes) {
        if (!view || view->m_badge.image != key) return;
        QImage picture;
        if (bytes) picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
        view->setPicture(key, std::move(picture));
    });
}

void MeetingBadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, m_size, m_size);
    const double radius = MeetingBadge::cornerRadius(m_size);
    QPainterPath square;
    square.addRoundedRect(frame, radius, radius);

    painter.fillPath(square, themeColor(MeetingBadge::fill));
    painter.save();
    painter.setClipPath(square);
    if (const auto letter = MeetingBadge::letter(m_badge.label); !letter.empty()) {
        QFont font = themeFont(MeetingBadge::letterSize(m_size), FontStyle::Weight::regular, FontStyle::Design::serif);
        painter.setFont(font);
        painter.setPen(themeColor(MeetingBadge::letterColor));
        painter.drawText(frame, Qt::AlignCenter, qtText(letter));
    }
    if (m_loaded && m_loaded->first == m_badge.image) {
        const QImage& picture = m_loaded->second;
        const QSizeF pictureSize = picture.size();
        if (m_badge.image.kind == MeetingIdentity::ImageKey::Kind::company) {
            painter.fillRect(frame, themeColor(MeetingBadge::companyBackground));
            const QSizeF fitted = pictureSize.scaled(frame.size(), Qt::KeepAspectRatio);
            const QRectF target(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            painter.drawImage(target, picture);
        } else {
            const QSizeF filled = pictureSize.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(frame.center().x() - filled.width() / 2, frame.center().y() - filled.height() / 2,
                                filled.width(), filled.height());
            painter.drawImage(target, picture);
        }
    }
    painter.restore();
    const double inset = MeetingBadge::borderWidth / 2;
    QPainterPath edge;
    edge.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.setPen(QPen(themeColor(MeetingBadge::borderColor), MeetingBadge::borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

} // namespace tovrin
