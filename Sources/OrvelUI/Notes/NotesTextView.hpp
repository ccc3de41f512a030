#pragma once

#include <QImage>
#include <QTextBrowser>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "OrvelCore/Notes/NotesText.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"

namespace tovrin {

// A recording's notes as read-only, selectable rich text: titles, lead lines, paragraphs and
// bullets in two levels. Time stamps in the text are links that ask for a seek; the bullet
// under the pointer and the host's current bullet get a rounded highlight, and after such a
// block its time shows as a clickable mark. A block's quote is its tooltip. The view opens no
// link and loads nothing. Main thread only.
class NotesTextView final : public QTextBrowser {
    Q_OBJECT
public:
    // Copies go to `pasteboard` when there is one, else to Qt's clipboard.
    explicit NotesTextView(QWidget* parent = nullptr, Pasteboard* pasteboard = nullptr);
    ~NotesTextView() override;

    // The host's update: the actions and marks are set every time; new blocks rebuild the text,
    // the same ones leave it; another current block only redraws.
    void setOnHover(std::function<void(int)> onHover) { m_onHover = std::move(onHover); }
    void setOnSeek(std::function<void(double)> onSeek) { m_onSeek = std::move(onSeek); }
    void setMarks(bool marks);
    void setBlocks(std::vector<NoteBlock> blocks);
    void setHighlighted(std::optional<int> highlighted);
    // The bullet shown as hovered; the design pictures set it to show a hover.
    void setHovered(std::optional<int> hovered);

    const std::vector<NoteBlock>& blocks() const { return m_blocks; }
    std::optional<int> highlighted() const { return m_highlighted; }
    std::optional<int> hovered() const { return m_hovered; }
    std::optional<int> markHovered() const { return m_markHovered; }
    bool marks() const { return m_marks; }

    // Per block, its characters in the text, without the newline that ends it.
    struct Range {
        int start = 0;
        int length = 0;
    };
    const std::vector<Range>& ranges() const { return m_ranges; }
    // The block's lines, in the view's coordinates; none for an empty or unknown block.
    std::optional<QRectF> blockRect(int index) const;
    // The block's lines across the whole width, 2.5 points more above and below.
    std::optional<QRectF> blockRow(int index) const;
    // The first bullet whose row holds the point.
    std::optional<int> blockIndex(QPointF point) const;
    // Where the time mark of a timed block is drawn.
    std::optional<QRectF> markRect(int index) const;
    std::vector<int> visibleMarks() const;
    // The quote shown as the tooltip at `point`, in its quotation marks.
    std::optional<QString> toolTipAt(QPointF point) const;

    // What a copy of the selection writes: one item with RTF, HTML and plain text; none when
    // nothing is selected.
    std::optional<PasteboardSnapshot> copySnapshot() const;
    // Copies the selection; with nothing selected the clipboard keeps what it holds.
    void copyNotes();
    // Runs the accessibility action named `name`; false for an unknown name.
    bool performGoTo(const QString& name);
    std::vector<NotesText::GoToAction> goToActions() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Lays the text out at `width` now, as a resize to that width would, remembers its height
    // there and draws its top, as much as a screen shows, over `background` (the colour the view
    // will show through to) into a picture kept for its showing: a view kept hidden until a
    // later moment is then shown at that width without its text being laid out, shaped or drawn
    // again; only the highlighted rows are drawn afresh. The picture serves while the text, its
    // width and the scale stay and nothing in it is selected or has the keyboard; past its foot
    // the text is drawn as usual.
    void layOutAt(int width, QColor background);
    // Whether a picture made by layOutAt is kept for the text as it stands.
    bool hasPreparedPicture() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The room kept after a timed bullet for its mark.
    static double markWidth();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void render();
    void followLink(const QUrl& url);
    void clearHover();
    std::optional<int> markAt(QPointF point) const;
    QPointF contentOffset() const;
    // Whether `area` of the viewport can be drawn from `picture`, one of the prepared pictures,
    // as it stands now; drawPrepared then draws it.
    bool fitsPrepared(const QImage& picture, const QRegion& area);
    // Drops the prepared pictures and the background they were drawn over.
    void forgetPrepared();
    void drawPrepared(const QImage& picture, const QRegion& area);
    // The fill under the current row, as its shading draws it.
    static QColor highlightedRowFill();

    Pasteboard* m_pasteboard;
    std::vector<NoteBlock> m_blocks;
    std::optional<int> m_highlighted;
    bool m_marks = true;
    std::function<void(int)> m_onHover = [](int) {};
    std::function<void(double)> m_onSeek = [](double) {};
    std::optional<int> m_hovered;
    std::vector<Range> m_ranges;
    mutable std::map<int, int> m_measured;
    std::optional<int> m_markHovered;
    // The top of the text drawn over its background by layOutAt, and the text and width it shows;
    // and the same drawn over the current row's fill, of which the current row is drawn as the
    // playhead reaches it.
    QImage m_prepared;
    QImage m_preparedHighlighted;
    // The opaque background the pictures were drawn over, which the view then draws itself.
    std::optional<QColor> m_background;
    int m_preparedRevision = -1;
    int m_preparedWidth = 0;
};

} // namespace tovrin
