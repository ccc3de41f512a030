#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tovrin {

// A scoped subscription: the slot is disconnected when the connection is destroyed or
// reset. Keep it as a member of the subscriber so the subscription dies with it.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect)
        : m_disconnect(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept
        : m_disconnect(std::exchange(other.m_disconnect, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            reset();
            m_disconnect = std::exchange(other.m_disconnect, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { reset(); }

    void reset() {
        if (auto disconnect = std::exchange(m_disconnect, nullptr)) disconnect();
    }
    bool connected() const { return static_cast<bool>(m_disconnect); }

private:
    std::function<void()> m_disconnect;
};

// Published state changes of an observable object. Used on the main thread only. A slot
// may connect or disconnect slots (itself included) while the signal is being emitted;
// slots connected during an emission are first called by the next one. A connection may
// outlive the signal.
template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal()
        : m_slots(std::make_shared<Slots>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot) {
        const std::uint64_t id = ++m_slots->lastID;
        m_slots->entries.push_back({id, std::make_shared<Slot>(std::move(slot))});
        return Connection([weak = std::weak_ptr<Slots>(m_slots), id] {
            if (auto slots = weak.lock()) slots->remove(id);
        });
    }

    void emit(Args... args) const {
        const auto snapshot = m_slots->entries;
        for (const auto& entry : snapshot) {
            if (m_slots->contains(entry.id)) (*entry.slot)(args...);
        }
    }
    void operator()(Args... args) const { emit(std::forward<Args>(args)...); }

    std::size_t slotCount() const { return m_slots->entries.size(); }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Slot> slot;
    };
    struct Slots {
        std::uint64_t lastID = 0;
        std::vector<Entry> entries;
        void remove(std::uint64_t id) {
            std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
        }
        bool contains(std::uint64_t id) const {
            for (const auto& entry : entries) {
                if (entry.id == id) return true;
            }
            return false;
        }
    };
    std::shared_ptr<Slots> m_slots;
};

} // namespace tovrin
