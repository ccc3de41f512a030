#include "OrvelUI/App/TrayIcon.hpp"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

// The mark drawn at run time (the desktop may have no icon theme): a ring around a dot.
QIcon trayMark() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = size / 10.0;
        painter.setPen(QPen(QColor(0x2b, 0x2b, 0x2b), stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(stroke, stroke, size - 2 * stroke, size - 2 * stroke));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe5, 0x48, 0x4d));
        const qreal dot = size * 0.36;
        painter.drawEllipse(QRectF((size - dot) / 2, (size - dot) / 2, dot, dot));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString text(const char* key) {
    return QString::fromStdString(localized(key));
}

} // namespace

TrayIcon::TrayIcon(Actions actions)
    : m_actions(std::move(actions))
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>()) {
    m_record = m_menu->addAction(text("Record Screen"));
    m_stop = m_menu->addAction(text("Stop Recording"));
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(text("Quit Tovrin"));
    QObject::connect(m_record, &QAction::triggered, m_menu.get(), [this] {
        if (m_actions.onRecord) m_actions.onRecord();
    });
    QObject::connect(m_stop, &QAction::triggered, m_menu.get(), [this] {
        if (m_actions.onStop) m_actions.onStop();
    });
    QObject::connect(quit, &QAction::triggered, m_menu.get(), [this] {
        if (m_actions.onQuit) m_actions.onQuit();
    });
    updateActions();
    m_icon->setIcon(trayMark());
    m_icon->setToolTip("Tovrin");
    m_icon->setContextMenu(m_menu.get());
    m_icon->show();
}

TrayIcon::~TrayIcon() {
    m_icon->hide();
}

void TrayIcon::setRecordingAvailable(bool available) {
    m_available = available;
    updateActions();
}

void TrayIcon::setRecording(bool recording) {
    m_recording = recording;
    updateActions();
}

void TrayIcon::updateActions() {
    m_record->setEnabled(m_available && !m_recording);
    m_stop->setEnabled(m_available && m_recording);
}

void TrayIcon::setStatus(const std::string& status) {
    m_icon->setToolTip(QString::fromStdString(status.empty() ? std::string("Tovrin") : "Tovrin · " + status));
}

bool TrayIcon::isShown() const {
    return QSystemTrayIcon::isSystemTrayAvailable() && m_icon->isVisible();
}

} // namespace tovrin
