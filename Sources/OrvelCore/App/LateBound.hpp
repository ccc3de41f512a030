#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace tovrin {

template <class Signature>
class LateBound;

// A shared cell holding an optional closure, for handlers made before the object they call
// exists: every copy sees what is put in later. Calling an empty cell does nothing and gives
// the result type's default value (false, none, an empty text): the feature is absent from
// this build or this run. Main thread only.
template <class Result, class... Arguments>
class LateBound<Result(Arguments...)> {
public:
    LateBound()
        : m_cell(std::make_shared<std::function<Result(Arguments...)>>()) {}

    void fill(std::function<Result(Arguments...)> body) const { *m_cell = std::move(body); }
    bool isFilled() const { return static_cast<bool>(*m_cell); }

    Result operator()(Arguments... arguments) const {
        if (!*m_cell) return Result();
        return (*m_cell)(std::forward<Arguments>(arguments)...);
    }

private:
    std::shared_ptr<std::function<Result(Arguments...)>> m_cell;
};

} // namespace tovrin
