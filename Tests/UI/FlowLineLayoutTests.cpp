#include "OrvelUI/Recordings/FlowLineLayout.hpp"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// A widget of a fixed preferred size.
class Block final : public QWidget {
public:
    Block(int width, int height, QWidget* parent)
        : QWidget(parent)
        , m_size(width, height) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

TEST(FlowLineLayoutTest, widgetsWrapAndHiddenOnesTakeNoRoom) {
    int argc = 1;
    char name[6] = "tests";
    char* argv[1] = {name};
    QApplication application(argc, argv);

    QWidget holder;
    auto* layout = new FlowLineLayout(&holder, 8);
    auto* first = new Block(40, 10, &holder);
    auto* hidden = new Block(500, 50, &holder);
    auto* second = new Block(40, 16, &holder);
    auto* third = new Block(40, 12, &holder);
    for (QWidget* block : {static_cast<QWidget*>(first), static_cast<QWidget*>(hidden), static_cast<QWidget*>(second),
                           static_cast<QWidget*>(third)})
        layout->addWidget(block);
    hidden->hide();

    EXPECT_EQ(layout->sizeHint(), QSize(136, 16)) << "one line without a width";
    EXPECT_EQ(layout->heightForWidth(100), 31);
    layout->setGeometry(QRect(0, 0, 100, 31));
    EXPECT_EQ(first->geometry(), QRect(0, 0, 40, 10));
    EXPECT_EQ(second->geometry(), QRect(48, 0, 40, 16));
    EXPECT_EQ(third->geometry(), QRect(0, 19, 40, 12));
}

} // namespace
} // namespace tovrin
