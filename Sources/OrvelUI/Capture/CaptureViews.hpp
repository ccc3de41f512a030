#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Foundation/CaptureIssue.hpp"

namespace tovrin {

// The banner of a problem that blocks recording, in the banners' own amber colours, with
// its fix button (doing nothing without `fix`).
class RecordingProblemBanner : public QWidget {
    Q_OBJECT
public:
    RecordingProblemBanner(RecordingPermissionProblem problem, std::function<void()> fix, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Ended when <source> closed", under a recording that stopped with its window.
class SourceEndedNote : public QWidget {
    Q_OBJECT
public:
    SourceEndedNote(const std::string& source, QWidget* parent);
};

// The problems of a partial recording, listed.
class PartialRecordingNote : public QWidget {
    Q_OBJECT
public:
    PartialRecordingNote(const std::vector<CaptureIssue>& issues, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovrin
