#include "OrvelCore/Account/AccountAccess.hpp"

namespace tovrin {
namespace {

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

bool ask(const std::function<bool()>& hook) {
    return hook && hook();
}

} // namespace

void AccountCaptureFinalizer::finish(const SaveCapture& saveCapture, std::function<void()> done) {
    if (done) m_waiters.push_back(std::move(done));
    if (m_pending) return;
    m_pending = true;
    const auto saved = [this, alive = std::weak_ptr(m_alive)] {
        if (alive.expired()) return;
        m_pending = false;
        auto waiters = std::exchange(m_waiters, {});
        for (auto& waiter : waiters)
            waiter();
    };
    if (saveCapture) {
        saveCapture(saved);
    } else {
        saved();
    }
}

void AccountCaptureFinalizer::whenIdle(std::function<void()> done) {
    if (!m_pending) return done();
    m_waiters.push_back(std::move(done));
}

AccountAccessCoordinator::AccountAccessCoordinator(AccountStore& account, MainQueue& queue, AccountAccessHooks hooks,
                                                   SaveCapture saveCapture, std::function<void()> becameReady)
    : m_account(account)
    , m_queue(queue)
    , m_hooks(std::move(hooks))
    , m_saveCapture(std::move(saveCapture))
    , m_becameReady(std::move(becameReady))
    , m_alive(std::make_shared<AccountAccessCoordinator*>(this)) {
    // Sign-out runs this after the session was cleared and waits for it.
    m_account.beforeSignOut = [alive = std::weak_ptr(m_alive)](std::function<void()> finished) {
        const auto coordinator = alive.lock();
        if (!coordinator) return finished();
        (*coordinator)->endAccess(std::move(finished));
    };
    // Evaluated on a later turn, so that the evaluation sees the change complete.
    m_observation = m_account.changed.connect([this] { later([this] { refresh(); }); });
    m_timer = m_queue.every(checkInterval, [alive = std::weak_ptr(m_alive)] {
        const auto coordinator = alive.lock();
        if (!coordinator) return;
        (*coordinator)->m_account.expireSessionIfNeeded();
        (*coordinator)->refresh();
    });
    refresh();
    later([this] { m_account.refresh(); });
}

AccountAccessCoordinator::~AccountAccessCoordinator() {
    m_queue.cancel(m_timer);
    m_account.beforeSignOut = nullptr;
}

template <class Work>
void AccountAccessCoordinator::later(Work work) {
    m_queue.post([alive = std::weak_ptr(m_alive), work = std::move(work)]() mutable {
        if (alive.lock()) work();
    });
}

void AccountAccessCoordinator::refresh() {
    const bool access = m_account.isSignedIn();
    if (m_previous == access) return;
    const bool first = !m_previous.has_value();
    m_previous = access;
    call(m_hooks.refreshMenuBar);
    if (access) {
        later([this, first] { resumeAccess(first); });
    } else {
        later([this] { endAccess({}); });
    }
}

void AccountAccessCoordinator::endAccess(std::function<void()> done) {
    call(m_hooks.closeWindowsExceptOnboarding);
    m_finalizer.finish(m_saveCapture, [this, alive = std::weak_ptr(m_alive), done = std::move(done)] {
        if (alive.lock() && !m_account.isSignedIn()) call(m_hooks.showOnboarding);
        call(done);
    });
}

void AccountAccessCoordinator::resumeAccess(bool first) {
    m_finalizer.whenIdle([this, alive = std::weak_ptr(m_alive), first] {
        if (!alive.lock() || !m_account.isSignedIn()) return;
        call(m_hooks.refreshMenuBar);
        call(m_becameReady);
        // The first evaluation at start-up leaves the windows to the application shell.
        if (!first && ask(m_hooks.onboardingCompleted) && ask(m_hooks.permissionsInPlace)) {
            call(m_hooks.closeOnboarding);
            call(m_hooks.openApp);
            return;
        }
        call(m_hooks.presentOnboarding);
    });
}

AccountAppAccess::AccountAppAccess(AccountStore& account, MainQueue& queue, bool isApp, AccountAccessHooks hooks)
    : m_account(account)
    , m_queue(queue)
    , m_isApp(isApp)
    , m_hooks(std::move(hooks)) {}

bool AccountAppAccess::allowsCapture() const {
    if (gateOpen()) return true;
    if (!m_account.isSignedIn()) return false;
    return !m_coordinator || !m_coordinator->finalizer().pending();
}

bool AccountAppAccess::requestAccess() {
    if (allowsCapture()) return true;
    if (m_coordinator) m_coordinator->refresh();
    call(m_hooks.showOnboarding);
    return false;
}

std::optional<std::string> AccountAppAccess::userEmail() const {
    if (!m_account.user()) return std::nullopt;
    return m_account.user()->email;
}

void AccountAppAccess::install(std::function<void(std::function<void()>)> accessEnded,
                               std::function<void()> accessReturned) {
    // A command, and a build without a service, have nothing to watch: the gate stays open.
    if (gateOpen() || m_coordinator) return;
    m_coordinator = std::make_unique<AccountAccessCoordinator>(m_account, m_queue, m_hooks, std::move(accessEnded),
                                                               std::move(accessReturned));
}

} // namespace tovrin
