// The one background job: its thread, and its collection on the main thread.
#include "qorcontent/session/session.h"

#include <exception>

namespace videotools::gui {

bool Session::startJob(std::string name, std::filesystem::path folder, std::uint64_t count, Work work,
                       std::function<void()> then) {
    if (job_)
        return false;
    job_ = std::make_unique<Job>();
    Job& job = *job_;
    job.name = std::move(name);
    job.folder = std::move(folder);
    job.progress.total = count;
    job.then = std::move(then);
    job.thread = std::thread([&job, work = std::move(work)] {
        try {
            job.result = work(job.progress);
        } catch (const std::exception& e) {
            job.error = e.what();
            if (job.error.empty())
                job.error = "unknown error";
            job.result.clear();
        } catch (...) {
            job.error = "unknown error";
            job.result.clear();
        }
        job.finished.store(true, std::memory_order_release);
    });
    return true;
}

void Session::pollJob() {
    if (!job_ || !job_->finished.load(std::memory_order_acquire))
        return;
    job_->thread.join();
    const std::unique_ptr<Job> job = std::move(job_);
    if (!job->error.empty()) {
        fail(job->name + " failed: " + job->error);
        setStatus(job->name + " failed");
        return;
    }
    setStatus(std::move(job->result), job->folder);
    if (job->then)
        job->then();
}

} // namespace videotools::gui
