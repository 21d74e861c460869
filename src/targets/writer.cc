#include "targets/writer.h"

namespace ao::writer_detail {

void runAndWait(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::jthread> threads;
  threads.reserve(tasks.size());
  for (const std::function<void()>& task : tasks) {
    try {
      threads.emplace_back(task);
    } catch (const std::system_error&) {
      task();  // no thread to be had: run it here rather than never
    }
  }
}  // joins the threads

}  // namespace ao::writer_detail
