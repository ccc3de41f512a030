// A popover in its window: the account popover and a task's popover are placed inside the
// window that holds their button, below its title bar, and a content taller than two thirds of
// the screen (a task with its paragraphs in Spanish) is laid out whole, each part below the one
// before it, rather than squeezed over one another.
#include "OrvelUI/Account/AccountPopoverView.hpp"
#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"

#include <QLayout>
#include <QScreen>

#include <fstream>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/PNGBytes.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using AnchoredPopovers = ThemeSheetTest;

// The parts of the popover's content in their layout's order, each below the one before and
// all inside the popover; what is wrong, one a line.
std::string overlaps(const AnchoredPopover& popover, QWidget& content) {
    std::string faults;
    QLayout* layout = content.layout();
    if (!layout) return "the content has no layout";
    int bottom = 0;
    for (int index = 0; index < layout->count(); ++index) {
        QWidget* part = layout->itemAt(index)->widget();
        if (!part || part->isHidden()) continue;
        const QRect placed(part->mapTo(&popover, QPoint(0, 0)), part->size());
        if (placed.top() < bottom)
            faults += "part " + std::to_string(index) + " starts at " + std::to_string(placed.top()) +
                      ", over the one before it, which ends at " + std::to_string(bottom) + "\n";
        if (!popover.rect().contains(placed))
            faults += "part " + std::to_string(index) + " reaches past the popover's edge\n";
        bottom = placed.bottom() + 1;
    }
    return faults;
}

// Cards of a screen recording's moments, drawn at once as a plain picture.
class PlainCardRenderer final : public EvidenceRenderer {
public:
    std::string card(const std::filesystem::path&, const Caption&, const std::optional<CursorTrack>&) override {
        return solidPNG(320, 260, QColor(40, 90, 160));
    }
    std::string audioCard(const AudioPeaks&, const Caption&) override { return {}; }
    std::string gif(const std::filesystem::path&, const Caption&, const std::optional<CursorTrack>&) override { return {}; }
};

TEST_F(AnchoredPopovers, aTallTasksPartsLieOneBelowTheOtherInSpanish) {
    useInterfaceLanguage("es");
    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    HandoffContext context;
    context.id = "r";
    context.title = "Revisión";
    const std::string notes =
        "## Tasks\n- Enviar la exportación con el archivo zip y la nota de la versión al equipo de diseño antes del "
        "viernes [0:40]\n";
    context.document = SummaryDocument::parse(notes);
    context.transcript = TranscriptDocument::paragraphs(
        "**[00:30]** **Ana:** La exportación sale el viernes, con el zip, pero antes quiero que revisemos juntos las "
        "tarjetas, porque los títulos largos se cortan y el pie de la tarjeta no se lee bien en modo oscuro.\n\n"
        "**[00:40]** **Ben:** De acuerdo, yo preparo la nota de la versión y se la mando al equipo de diseño con el "
        "archivo zip, así pueden revisar las tarjetas y los colores antes de la reunión del jueves.\n\n"
        "**[00:50]** **Ana:** Perfecto, y que incluyan también las capturas de pantalla de la grabación, para que el "
        "equipo vea cómo queda el texto sobre el vídeo cuando la tarjeta es muy estrecha.\n");

    QWidget window;
    const QRect screen = window.screen()->availableGeometry();
    window.setGeometry(screen);
    auto* button = new QWidget(&window);
    button->setGeometry(screen.width() - 60, 40, 26, 26);
    window.show();
    // A screen recording's task, so the popover has the card and its buttons too.
    PlainCardRenderer renderer;
    const EvidenceTools tools{.renderer = renderer, .mainQueue = queue, .peaks = {}, .scratchParent = folder.path()};
    RecordingLibrary library{folder / "Recordings"};
    RecordingInfo info;
    info.id = "tall-task-popover";
    info.title = "Revisión";
    info.createdAt = Date(std::chrono::seconds(1'750'000'000));
    info.duration = 90;
    info.videoFile = "screen.mp4";
    info.summary = RecordingInfo::Stage::done;
    std::filesystem::create_directories(library.folder(info.id));
    library.save(info);
    std::ofstream(library.file(info.id, "summary.md")) << notes;
    std::ofstream(library.file(info.id, "screen.mp4")) << "";
    auto* content = new TaskPopover(context.tasks().at(0), context, EvidenceExporter(library, info, tools), handoff,
                                    settings, keychain, queue, {});
    queue.runUntil([&] { return content->card() || content->cardFailed(); });
    AnchoredPopover popover(button, content, Qt::RightEdge);
    popover.present();
    ASSERT_GT(content->layout()->totalHeightForWidth(content->width()), screen.height() * 2 / 3)
        << "the content is taller than a window's adjusted size allows";
    EXPECT_EQ(overlaps(popover, *content), "");
    EXPECT_TRUE(window.geometry().contains(popover.geometry()));
    useInterfaceLanguage("en");
}

TEST_F(AnchoredPopovers, bothPopoversLieInsideTheWindowOfTheirButton) {
    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    HandoffContext context;
    context.id = "r";
    context.title = "Sync";
    context.document = SummaryDocument::parse("## Tasks\n- Send the deck to Ana [0:40]\n");
    context.transcript = TranscriptDocument::paragraphs(
        "**[00:38]** **Ana:** I still need the deck, ideally before Thursday, so I can read it on the train.\n");

    QWidget window;
    const QRect screen = window.screen()->availableGeometry();
    // The window's own area, below a title bar the window manager would draw above it.
    const QRect area(screen.x() + 40, screen.y() + 30, screen.width() - 80, screen.height() - 60);
    window.setGeometry(area);
    // A task's button near the top of the page, and the account button at the foot of a
    // sidebar along the window's leading edge.
    auto* task = new QWidget(&window);
    task->setGeometry(area.width() - 60, 6, 26, 26);
    auto* account = new QWidget(&window);
    account->setGeometry(10, area.height() - 54, 180, 44);
    window.show();

    AnchoredPopover taskPopover(task, new TaskPopover(context.tasks().at(0), context, std::nullopt, handoff, settings,
                                                      keychain, queue, {}),
                                Qt::RightEdge);
    taskPopover.present();
    EXPECT_TRUE(area.contains(taskPopover.geometry())) << "the task's popover leaves the window";
    EXPECT_EQ(taskPopover.arrowEdge(), Qt::RightEdge) << "still before its button";
    EXPECT_LE(taskPopover.geometry().right(), task->mapToGlobal(QPoint(0, 0)).x());
    taskPopover.close();

    AccountPopoverView* view = new AccountPopoverView(AccountMenu(TeamSettings{}, "Mira"), {}, [] {}, nullptr);
    AnchoredPopover accountPopover(account, view, Qt::BottomEdge);
    accountPopover.present();
    EXPECT_TRUE(area.contains(accountPopover.geometry())) << "the account popover leaves the window";
    EXPECT_EQ(accountPopover.arrowEdge(), Qt::BottomEdge) << "still above its button";
    EXPECT_LE(accountPopover.geometry().bottom(), account->mapToGlobal(QPoint(0, 0)).y());
}

} // namespace
} // namespace tovrin
