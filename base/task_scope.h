#pragma once

#include <cstddef>
#include <list>

#include "base/task.h"

namespace orvanta {

// Owns tasks that nobody awaits: the operations an operator starts, the poll of each unit. A
// task leaves the scope when it finishes; CancelAll() ends every task still waiting. A task the
// scope takes stands on its own: ending the operation that started it does not end it.
//
// CancelAll() may be called from anywhere, also from inside one of the scope's own tasks: a task
// that is executing is never resumed again and is destroyed once it has stopped executing (see
// Task).
class TaskScope {
public:
    TaskScope() = default;
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;
    ~TaskScope() { CancelAll(); }

    // Keeps `task` until it finishes (a task that finished at once is simply dropped).
    void Spawn(Task<void> task) {
        if (task.done()) {
            return;
        }
        task.detachFromStarter();
        running_.push_back(std::move(task));
        const auto entry = std::prev(running_.end());
        entry->setOnFinished([this, entry] { running_.erase(entry); });
    }

    void CancelAll() {
        // Moved out first, so that the scope is empty and usable again while they are destroyed.
        std::list<Task<void>> cancelled = std::move(running_);
        running_.clear();
        for (Task<void>& task : cancelled) {
            task.setOnFinished({});
        }
    }

    std::size_t size() const { return running_.size(); }
    bool empty() const { return running_.empty(); }

private:
    std::list<Task<void>> running_;
};

}  // namespace orvanta
