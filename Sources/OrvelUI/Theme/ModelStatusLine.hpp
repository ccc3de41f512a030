#pragma once

#include <QWidget>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

class ModelLoadStatus;

// The dictation model's state now in one row: a bar (download of known size) or a ring while
// it is fetched or loaded, the state's sentence, and "Try Again" after a failure that can be
// tried again. None when the model is ready. Drawn once; the owner remakes it on a change.
QWidget* modelStatusLine(ModelLoadStatus& status, QWidget* parent);

// A band that follows the model's state where the user works: the status line while the
// model is fetched, loaded or failed, and nothing (hidden) once it is ready.
class ModelStatusBanner final : public QWidget {
public:
    // A box among a page's rows, or a band across the top of a window, a hairline under it.
    enum class Shape { box, band };
    ModelStatusBanner(ModelLoadStatus& status, Shape shape, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ModelLoadStatus& m_status;
    Shape m_shape;
    QWidget* m_line = nullptr;
    Connection m_changed;
};

} // namespace tovrin
