#include "OrvelUI/Design/DesignRun.hpp"

namespace tovrin::design {

SceneTask settingsScenes(DesignRun& run) {
    // Four tabs of the settings window, in a window of its own that opens without the gate.
    SettingsNavigation* navigation = nullptr;
    SettingsWindowWidget* settingsWidget = nullptr;
    auto settings = std::make_unique<SettingsWindow>(
        [&run, &settingsWidget](SettingsNavigation& shown) -> std::unique_ptr<SettingsWindowSurface> {
            auto widget = std::make_unique<SettingsWindowWidget>(settingsServices(run, *run.account), shown);
            settingsWidget = widget.get();
            return widget;
        },
        nullptr, true);
    navigation = &settings->navigation();
    navigation->setPreviewLinear(true);
    settings->show();
    if (settingsWidget) {
        settingsWidget->move(120, 120);
        const std::pair<SettingsTab, const char*> tabs[] = {{SettingsTab::general, "settings-general"},
                                                            {SettingsTab::dictation, "settings-dictation"},
                                                            {SettingsTab::recording, "settings-recording"},
                                                            {SettingsTab::integrations, "settings-integrations"}};
        for (const auto& [tab, name] : tabs) {
            navigation->setTab(tab);
            co_await captureWindow(name, settingsWidget, *run.target, 1.4);
        }
        settingsWidget->close();
    }

    // The account popover for a hosted workspace, then for the sample bucket.
    TeamSettings hosted = run.store.current().team;
    hosted.workspaceID = "w1";
    hosted.workspaceName = "Kelvane";
    hosted.hostedMemberName = std::string(sampleMemberName);
    hosted.role = "owner";
    hosted.plans = true;
    const std::pair<const char*, TeamSettings> accounts[] = {{"account-hosted", hosted},
                                                             {"account-bucket", run.store.current().team}};
    for (const auto& [name, team] : accounts) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Account"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* popover = new AccountPopoverView(run.recordings->model, AccountMenu(team, std::string(sampleMemberName)),
                                               [] {}, window.get());
        layout->addWidget(popover);
        window->resize(280, 300);
        window->adjustSize();
        window->move(80, 80);
        co_await captureWindow(name, window.get(), *run.target, 0.6);
        window->close();
    }

    // The home place with the plans entry of the account on.
    Settings withPlans = run.store.current();
    withPlans.team.plans = true;
    run.store.save(withPlans);
    run.recordings->model.show(RecordingsPlace::home);
    co_await captureWindow("home-plans", run.recordingsWidget(), *run.target, 1.2);
    Settings withoutPlans = run.store.current();
    withoutPlans.team.plans = false;
    run.store.save(withoutPlans);

    // The storage window shows placeholder keys, never the keyring's.
    TeamStorageWindow storage({.store = run.store,
                               .keychain = nullptr,
                               .previewKeys = TeamKeychain::Keys{"AKIA7KELVANE2DEMO4", "sample-secret1"},
                               .check = {},
                               .requestAccess = {},
                               .accountFullName = [] { return std::optional<std::string>(sampleMemberName); }});
    storage.show();
    if (QWidget* window = storage.window()) {
        co_await captureWindow("team-storage", window, *run.target, 1.2);
        window->close();
    }
}

// A window of its own for one picture: the view at the top left of the screen, the window
// sized to what the view needs (at least `width` × `height`).
std::unique_ptr<QWidget> pictureWindow(QWidget* content, int width, int height) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(width, height);
    window->move(0, 0);
    return window;
}

SettingsViewServices settingsServices(DesignRun& run, AccountStore& account) {
    LoginItemControl login = LoginItemControl::system();
    login.setEnabled = [](bool) {}; // the login entry is only read
    // The dictations, voice notes and dictionary of the sample workspace, never the user's.
    const TranscriptionSection::Places places{
        .appSupport = run.workspace, .recordings = run.workspace / "recordings", .config = run.workspace};
    return SettingsViewServices{.store = run.store,
                                .account = account,
                                .keychain = &run.keychain,
                                .loginItem = login,
                                .trialGrab = [](const KeyCombo&) { return true; },
                                .places = places};
}

// The settings window on one tab, with `account` as its account; none when it was not made.
SettingsPicture settingsWindow(DesignRun& run, AccountStore& account) {
    SettingsPicture picture;
    picture.controller = std::make_unique<SettingsWindow>(
        [&run, &account, &picture](SettingsNavigation& shown) -> std::unique_ptr<SettingsWindowSurface> {
            auto widget = std::make_unique<SettingsWindowWidget>(settingsServices(run, account), shown);
            picture.widget = widget.get();
            return widget;
        },
        nullptr, true);
    picture.controller->navigation().setPreviewLinear(true);
    return picture;
}

// The first-run view in a window of `width` × `height`.
WelcomePicture welcomeWindow(DesignRun& run, AccountStore::Preview state, OnboardingStep step, int offset,
                             int height, std::optional<Settings> settings) {
    WelcomePicture picture;
    picture.account = AccountStore::preview(state, run.clock.now());
    // Sample permissions: the pictures never ask the desktop for its own.
    picture.model = std::make_unique<OnboardingModel>(settings.value_or(run.store.current()), SpokenLanguage::preferredCodes(),
                                                      OnboardingPermissions{true, true, true});
    picture.model->setStep(step);
    const LoginItemControl login = LoginItemControl::system();
    const bool opensAtLogin = login.isAvailable && login.isAvailable() && login.isEnabled && login.isEnabled();
    auto* view = new OnboardingView(*picture.model, run.store, *picture.account, [] { return false; },
                                    {.showsLanguages = false,
                                     .opensAtLogin = opensAtLogin,
                                     .initialStep = step,
                                     .preview = true,
                                     .previewScrollOffset = offset});
    view->setFixedSize(420, height);
    picture.view = view;
    picture.window = pictureWindow(view, 420, height);
    picture.window->setFixedSize(420, height);
    return picture;
}

SceneTask accountGroup(DesignRun& run) {
    using Preview = AccountStore::Preview;
    constexpr double wait = 0.4;

    // The first-run window as a returning user sees it.
    const bool completed = run.store.current().onboarding.completed;
    Settings returning = run.store.current();
    returning.onboarding.completed = true;
    run.store.save(returning);
    {
        auto picture = welcomeWindow(run, Preview::disconnected, OnboardingStep::account, 0, 508);
        co_await captureWindow("welcome-returning-account", picture.window.get(), *run.target, wait);
        picture.window->close();
    }
    Settings restored = run.store.current();
    restored.onboarding.completed = completed;
    run.store.save(restored);

    // The account popover with no team storage, then with the sample bucket.
    const auto sampleAccount = AccountStore::preview(Preview::connected, run.clock.now());
    const std::string accountName = sampleAccount->user() ? sampleAccount->user()->name : std::string();
    const std::pair<const char*, TeamSettings> menus[] = {{"account-menu-local", TeamSettings{}},
                                                          {"account-menu-bucket", run.store.current().team}};
    for (const auto& [name, team] : menus) {
        auto* popover = new AccountPopoverView(run.recordings->model, AccountMenu(team, accountName), [] {}, nullptr);
        auto window = pictureWindow(popover, 280, 200);
        window->adjustSize();
        co_await captureWindow(name, window.get(), *run.target, wait);
        window->close();
    }

    // The Account tab in every account state.
    for (const Preview state : AccountStore::allPreviews) {
        auto account = AccountStore::preview(state, run.clock.now());
        auto picture = settingsWindow(run, *account);
        picture.controller->navigation().setTab(SettingsTab::account);
        picture.controller->show();
        if (!picture.widget) continue;
        co_await captureWindow("settings-account-" + std::string(AccountStore::rawValue(state)), picture.widget,
                               *run.target, wait);
        picture.widget->close();
    }

    // The first-run account step in every state, then the setup step scrolled to its top and further.
    for (const Preview state : AccountStore::allPreviews) {
        auto picture = welcomeWindow(run, state, OnboardingStep::account, 0, 900);
        co_await captureWindow("welcome-account-" + std::string(AccountStore::rawValue(state)), picture.window.get(),
                               *run.target, wait);
        picture.window->close();
    }
    for (const Preview state : {Preview::disconnected, Preview::connected}) {
        for (const auto& [position, offset] : {std::pair<const char*, int>{"top", 0}, {"bottom", 140}}) {
            auto picture = welcomeWindow(run, state, OnboardingStep::setup, offset, 688);
            const std::string name = "welcome-setup-" + std::string(AccountStore::rawValue(state)) + "-" + position;
            // A step that fits its window does not scroll: its bottom is the picture of its top.
            // Shown, the window has its size, and the scroll its reach.
            picture.window->show();
            if (offset > 0 && picture.view->scrolledBy() == 0) {
                picture.window->close();
                run.log.append(name, run.target->variant, "not taken: the step fits its window, as in the top picture");
                continue;
            }
            co_await captureWindow(name, picture.window.get(), *run.target, wait);
            picture.window->close();
        }
    }
}

} // namespace tovrin::design
