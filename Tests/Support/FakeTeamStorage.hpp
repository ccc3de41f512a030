#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/TeamStorage.hpp"

namespace tovrin {

// Team storage in memory for the sync model's tests. Every operation completes through the
// main queue, so a test sees what runs in between; keys in `failing` fail with "HTTP 500:
// refused", and operations on keys in `held` wait until the test calls `release`.
class FakeTeamStorage final : public TeamStorage {
public:
    explicit FakeTeamStorage(MainQueue& queue)
        : m_queue(queue) {}

    void putFile(const std::filesystem::path& file, const std::string& key, const std::string& contentType,
                 Completion<void> completion) override {
        calls.push_back("putFile " + key + " " + contentType);
        run(key, [this, file, key, completion] {
            if (!std::filesystem::exists(file))
                return completion(Result<void>::failure(std::make_exception_ptr(std::runtime_error("no file"))));
            objects[key] = "<file " + file.filename().string() + ">";
            completion(Result<void>::success());
        }, completion);
    }
    void putData(std::string bytes, const std::string& key, const std::string& contentType,
                 Completion<void> completion) override {
        calls.push_back("putData " + key + " " + contentType);
        run(key, [this, bytes, key, completion] {
            objects[key] = bytes;
            completion(Result<void>::success());
        }, completion);
    }
    void get(const std::string& key, std::size_t maxBytes, Completion<std::string> completion) override {
        calls.push_back("get " + key);
        ++m_gets;
        maxConcurrentGets = std::max(maxConcurrentGets, m_gets);
        run(key, [this, key, maxBytes, completion] {
            --m_gets;
            const auto found = objects.find(key);
            if (found == objects.end())
                return completion(Result<std::string>::failure(
                    std::make_exception_ptr(std::runtime_error("HTTP 404: NoSuchKey"))));
            if (found->second.size() > maxBytes)
                return completion(Result<std::string>::failure(
                    std::make_exception_ptr(HttpBodyTooLargeError(maxBytes))));
            completion(Result<std::string>::success(found->second));
        }, [this, completion](Result<void> failed) {
            --m_gets;
            completion(Result<std::string>::failure(failed.error()));
        });
    }
    void remove(const std::string& key, Completion<void> completion) override {
        calls.push_back("delete " + key);
        run(key, [this, key, completion] {
            objects.erase(key);
            completion(Result<void>::success());
        }, completion);
    }
    void list(const std::string& prefix, Completion<std::vector<std::string>> completion) override {
        calls.push_back("list " + prefix);
        run(prefix, [this, prefix, completion] {
            std::vector<std::string> keys;
            for (const auto& [key, value] : objects)
                if (key.starts_with(prefix)) keys.push_back(key);
            completion(Result<std::vector<std::string>>::success(keys));
        }, [completion](Result<void> failed) {
            completion(Result<std::vector<std::string>>::failure(failed.error()));
        });
    }
    void presignedURL(const std::string& key, Completion<std::string> completion) override {
        calls.push_back("presign " + key);
        m_queue.post([this, key, completion] { completion(Result<std::string>::success(signedBase + key)); });
    }

    // Lets the held operations on `key` go on.
    void release(const std::string& key) {
        auto waiting = std::move(m_waiting[key]);
        m_waiting.erase(key);
        for (auto& task : waiting)
            m_queue.post(task);
    }

    std::map<std::string, std::string> objects;
    std::vector<std::string> calls;
    std::set<std::string> failing;
    std::set<std::string> held;
    int maxConcurrentGets = 0;
    std::string signedBase = "https://signed/"; // what presigned addresses begin with

private:
    void run(const std::string& key, std::function<void()> succeed, Completion<void> fail) {
        std::function<void()> task = [this, key, succeed, fail] {
            if (failing.contains(key))
                return fail(Result<void>::failure(std::make_exception_ptr(std::runtime_error("HTTP 500: refused"))));
            succeed();
        };
        if (held.contains(key)) {
            m_waiting[key].push_back(task);
            return;
        }
        m_queue.post(task);
    }

    MainQueue& m_queue;
    int m_gets = 0;
    std::map<std::string, std::vector<std::function<void()>>> m_waiting;
};

} // namespace tovrin
