#pragma once
// A run without a window: a program folder with its settings, the run's queue, abort signal and
// log, and an observer that writes down what the run reported. The run is made on first use,
// so a test can change the settings before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/Session.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/item/UpdateQueue.h"
#include "updater/run/RunObserver.h"
#include "updater/run/UpdateRun.h"
#include "updater/settings/RunSettings.h"
#include "updater/shared/AbortSignal.h"
#include "updater/shared/RunLog.h"

namespace testsupport {

// What the run reported, one line per event ("started a.dat", "verified a.dat",
// "failed a.dat: <text>", "not installed: <text>", "finished", "cancelled"); the figures are
// kept apart.
class RecordingObserver {
public:
    // The observer a run is given; it writes down here.
    RunObserver Callbacks() {
        RunObserver observer;
        observer.itemStarted = [this](const UpdateItem& item) { Add(std::string("started ") + item.szName); };
        observer.bytesReceived = [this](const UpdateItem& item, const RunProgress& progress) {
            {
                std::lock_guard lock(m_mutex);
                m_last = progress;
                m_lastName = item.szName;
            }
            if (onBytes) onBytes(progress);
        };
        observer.itemVerified = [this](const UpdateItem& item) { Add(std::string("verified ") + item.szName); };
        observer.failed = [this](const UpdateItem& item, const std::string& text) {
            Add(std::string("failed ") + item.szName + ": " + text);
        };
        observer.installFailed = [this](const std::string& text) { Add("not installed: " + text); };
        observer.finished = [this] { Add("finished"); };
        observer.cancelled = [this] { Add("cancelled"); };
        return observer;
    }

    std::vector<std::string> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    RunProgress LastProgress() const {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    // The item the latest figures were about (the one the window's label names).
    std::string LastProgressName() const {
        std::lock_guard lock(m_mutex);
        return m_lastName;
    }

    // Called on the run's thread after each figure was written down.
    std::function<void(const RunProgress&)> onBytes;

private:
    void Add(std::string event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    RunProgress m_last;
    std::string m_lastName;
};

class RunFixture {
public:
    UpdateRun& TheRun() {
        if (!m_run) {
            RunSettings settings = RunSettings::Read(m_context);
            m_session = std::make_unique<net::Session>(settings.agent, settings.sessionOptions);
            m_run = std::make_unique<UpdateRun>(std::move(settings), m_queue, m_session.get(), m_abort, m_callbacks,
                                                m_log);
        }
        return *m_run;
    }

    // Queues an item as the check would (its place worked out from its name).
    bool Queue(const std::string& name, const std::string& key) {
        return m_queue.Append(name.c_str(), name.c_str(), key, "", ItemPlace::Of(name, "Quillarn"));
    }

    // The run writes its log beside the program, as the program's own runs do.
    void KeepLog() { m_log.Open(m_folder.Path() + "Quillarn.log"); }
    std::string LogText() const { return m_folder.Read("Quillarn.log"); }

    std::vector<std::string> QueuedNames() const {
        std::vector<std::string> names;
        for (const UpdateItem* item : m_queue.Items()) names.push_back(item->szName);
        return names;
    }

    ProgramFolder m_folder;
    AppContext m_context = m_folder.Context();
    UpdateQueue m_queue;
    AbortSignal m_abort;
    RecordingObserver m_observer;
    RunObserver m_callbacks = m_observer.Callbacks();
    RunLog m_log;
    std::unique_ptr<net::Session> m_session;
    std::unique_ptr<UpdateRun> m_run;
};

}  // namespace testsupport
