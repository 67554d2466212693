// The run's tasks, found by name.
#include "rules/run.h"

namespace tik {

const TaskRun* Run::task(const QString& taskName) const {
    for (const TaskRun& task : tasks) {
        if (task.name == taskName) {
            return &task;
        }
    }
    return nullptr;
}

TaskRun& Run::taskNamed(const QString& taskName) {
    for (TaskRun& task : tasks) {
        if (task.name == taskName) {
            return task;
        }
    }
    // Growing the vector can move its elements, so pointers and references handed out earlier by
    // task() or taskNamed() must not be used after a new name is added.
    TaskRun& task = tasks.emplace_back();
    task.name = taskName;
    return task;
}

} // namespace tik
