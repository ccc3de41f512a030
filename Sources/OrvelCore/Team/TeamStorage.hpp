#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

// A listing that the store ended before its last key, at a limit of its own: the pages handed
// out are all it read, and what is beyond them is unknown.
class ListingCutShort final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where team sharing reads and writes objects, whatever holds them: an own S3-compatible
// bucket or the hosted team service. Keys are full object keys from the bucket root. Every
// operation completes once, on the main queue, with its value or the error it failed with.
class TeamStorage {
public:
    virtual ~TeamStorage() = default;

    // Stores the file's bytes as the object `key`, streamed from disk.
    virtual void putFile(const std::filesystem::path& file, const std::string& key, const std::string& contentType,
                         Completion<void> completion) = 0;
    virtual void putData(std::string bytes, const std::string& key, const std::string& contentType,
                         Completion<void> completion) = 0;
    // A missing object is an error, and so is one longer than `maxBytes`: its download stops
    // when it passes the limit.
    virtual void get(const std::string& key, std::size_t maxBytes, Completion<std::string> completion) = 0;
    virtual void remove(const std::string& key, Completion<void> completion) = 0;
    // Every key that begins with `prefix`, across all pages, in the store's order.
    virtual void list(const std::string& prefix, Completion<std::vector<std::string>> completion) = 0;
    // The same keys page by page, as the store hands them out: `page` runs for each page in
    // order, then `completion` once; a failure ends the pages, and so does `page` answering
    // false (the listing then completes at once, without asking for more). A listing the
    // store stopped at a limit of its own completes with `ListingCutShort`. A store that lists
    // in one reply hands out one page.
    using Page = std::function<bool(std::vector<std::string> keys)>;
    virtual void listInPages(const std::string& prefix, Page page, Completion<void> completion) {
        list(prefix, [page = std::move(page), completion = std::move(completion)](
                         Result<std::vector<std::string>> keys) mutable {
            if (!keys) return completion(Result<void>::failure(keys.error()));
            page(std::move(keys.value()));
            completion(Result<void>::success());
        });
    }
    // The same storage with its own queue of transfers: at most `transfers` of its requests run
    // at once, and the rest wait their turn where the transfers run, so that one ending starts
    // the next at once, whatever the main thread is doing. A caller that sends requests ahead
    // of that bound keeps it full. None when the storage has no such queue: the caller then
    // keeps to the bound itself.
    virtual std::shared_ptr<TeamStorage> withTransferLimit(int transfers) const {
        (void)transfers;
        return nullptr;
    }
    // A URL from which anyone holding it reads the object with a plain GET, for a while.
    virtual void presignedURL(const std::string& key, Completion<std::string> completion) = 0;
};

} // namespace tovrin
